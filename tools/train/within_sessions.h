// A run within sessions: one training on a split of the samples (--split=time or random, or a
// single session), the model and picture written with the figure of its own validation samples.
#pragma once

#include <vector>

#include "sample_root.h"
#include "train_options.h"

// The split, the training, the calibration on the validation samples' variations where there
// are frames to vary, the bound, then both files; 0 once they are written.
int run_within_sessions(const SampleRoot& root, const std::vector<int>& numbers,
                        const TrainOptions& options);
