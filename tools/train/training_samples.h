// The samples as handglow-train reads and splits them, and what it tells of them: the counts
// read, warnings about classes with little to learn from or to validate on, and the split of
// time or random with what each class holds on either side.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "gesture.h"
#include "sample_root.h"
#include "split.h"
#include "train_options.h"

// Fewer distinct silhouettes than this in a class, and the model has little to learn from.
inline constexpr int kFewDistinct = 10;

// "1 thread", "4 threads": the descriptions of the validation end with the seed and these.
std::string thread_count(int threads);

// The sessions read, with their samples per class on standard output and a warning for each
// class without samples.
SampleRoot read_roots(const std::vector<std::string>& paths);

// Every sample's index in root, in order.
std::vector<int> every_sample(const SampleRoot& root);

// Warnings about classes with little to learn from: few distinct silhouettes, a session's
// class that is one silhouette throughout, a class that is white throughout.
void warn_thin_classes(const SampleRoot& root, const std::vector<int>& numbers);

// Warnings about a class whose validation says little: none at all, or fewer than
// kFewDistinct distinct silhouettes in a class that has more.
void warn_thin_validation(const std::array<ClassSplit, kGestureClasses>& classes,
                          const TrainOptions& options);

// The split of time or random, with what each class holds on either side, the share validated
// and why it differs from --validation.
Split split_root(const SampleRoot& root, const std::vector<int>& numbers,
                 const TrainOptions& options);
