// Roots that hold one recording twice, as a copy of a session root does: each would be left
// out of a fold trained on the other, and its figure would read as another day's.
#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "sample_root.h"

// The words of a refusal when two of roots name one directory, by whatever path: "A and B are
// the same sample root: give each session once"; nothing when each is given once.
std::optional<std::string> root_given_twice(const std::vector<std::string>& roots);

// Throws SampleRootError naming the two roots when two sessions hold the same samples: the same
// classes, frames or silhouettes in the same order.
void refuse_repeated_sessions(const SampleRoot& root);

// Warns, on out, of each frame file of root whose frames are those of a file in another class
// directory: one recording filed under two gestures (copied into the wrong class) teaches the
// model that they look alike.
void warn_recordings_in_two_classes(const SampleRoot& root, const std::string& program,
                                    std::ostream& out);
