// Training the gesture network on prepared silhouettes.
#pragma once

#include <cstdint>
#include <vector>

#include "augment.h"
#include "epoch_choice.h"
#include "network.h"
#include "progress.h"
#include "sample_root.h"
#include "soft_targets.h"
#include "split.h"
#include "varied_inputs.h"

struct TrainSettings {
  int epochs;
  int batch;
  double learning_rate;
  double weight_decay;  // AdamW's, decoupled from the gradient
  uint64_t seed;  // the order of the training samples; libtorch's seed sets the weights
  Augmentation augmentation;
  EpochChoice choice;
  FrameVariation frames{};  // frame files varied in the temperature domain when on
  SoftTargets soft{};  // label smoothing and mixup
};

struct Training {
  std::vector<EpochStats> history;  // one entry per epoch
  int chosen_epoch;                 // whose weights the network holds now, from 1
};

// Inputs [n,40,40,3] of the samples named by indices, each prepared as the program prepares it.
torch::Tensor inputs_of(const std::vector<Sample>& samples, const std::vector<int>& indices);
torch::Tensor labels_of(const std::vector<Sample>& samples, const std::vector<int>& indices);

// AdamW on the cross-entropy of the logits, the training samples in a new seeded order and
// newly augmented every epoch; the validation samples are only scored. Without validation
// samples the last epoch is kept.
Training train(GestureNet& net, const std::vector<Sample>& samples, const Split& split,
               const TrainSettings& settings, Progress& progress);

// Softmax scores [n, classes] of inputs, without gradients, in chunks.
torch::Tensor scores_of(GestureNet& net, const torch::Tensor& inputs);
// The logits [n, classes] before that softmax.
torch::Tensor logits_of(GestureNet& net, const torch::Tensor& inputs);
// The mean of the members' softmax scores [n, classes]: what an ensemble's model gives.
torch::Tensor scores_of(std::vector<GestureNet>& members, const torch::Tensor& inputs);
