// Silhouettes of nothing warm among a hand's samples: the first frames of a recording before the
// hand arrives, the last ones as it leaves. Trained on, they teach the pose's class a silhouette
// of no hand, and the class of no hand loses its sure answers to them.
#pragma once

#include <optional>
#include <ostream>

#include "sample_root.h"

// Leaves out the white samples of each session's class whose samples are mostly not white, and
// says so on out, a line for each such class of a session: "ROOT/CLASS: N of M samples show
// nothing warm ...". A class white throughout or mostly, as one of no hand is, keeps them.
void leave_out_blank_samples(SampleRoot& root, std::ostream& out);

// The class whose samples are white, four in five of them at least, as one of no hand is, if
// one is: a frame of nothing warm is that class, and a model must be sure of it.
std::optional<int> blank_class(const SampleRoot& root);
