// A run leaving sessions out: each session scored by a model trained on the others, the figure
// to expect on another day, then the model written, trained on every session.
#pragma once

#include <vector>

#include "sample_root.h"
#include "split.h"
#include "train_options.h"

// Each session scored by a model trained on the others, the scores calibrated on what they
// held out, then the written model trained on every sample and calibrated alike (or, with
// --ensemble=folds, the mean of the fold models); 0 once the model and picture are written.
int run_leaving_sessions_out(const SampleRoot& root, const std::vector<int>& numbers,
                             const std::vector<Fold>& folds, const TrainOptions& options);
