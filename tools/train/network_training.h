// Training the networks of one split: the --members networks, each from its own seed, with
// the shift, augmentation, targets and frame variation of the options, described as the first
// trains.
#pragma once

#include <vector>

#include "network.h"
#include "sample_root.h"
#include "shift_choice.h"
#include "split.h"
#include "train_options.h"
#include "trainer.h"

// The shift a training of the samples train makes: --shift's, or by their classes' places.
ShiftChoice training_shift(const SampleRoot& root, const std::vector<int>& train,
                           const TrainOptions& options);

// The --members networks of one training, each from its own seed; the first's training (its
// curves and kept epoch) stands for them.
struct Members {
  std::vector<GestureNet> nets;
  Training first;
};

Members train_members(const SampleRoot& root, const Split& split, const TrainOptions& options);
