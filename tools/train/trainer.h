// Training the gesture network on prepared silhouettes.
#pragma once

#include <cstdint>
#include <vector>

#include "network.h"
#include "progress.h"
#include "sample_root.h"
#include "split.h"

struct TrainSettings {
  int epochs;
  int batch;
  double learning_rate;
  uint64_t seed;  // the order of the training samples; libtorch's seed sets the weights
};

// Inputs [n,40,40,3] of the samples named by indices, each prepared as the program prepares it.
torch::Tensor inputs_of(const std::vector<Sample>& samples, const std::vector<int>& indices);
torch::Tensor labels_of(const std::vector<Sample>& samples, const std::vector<int>& indices);

// Adam on the cross-entropy of the logits, the training samples in a new seeded order every
// epoch; the validation samples are only scored. One entry per epoch.
std::vector<EpochStats> train(GestureNet& net, const std::vector<Sample>& samples,
                              const Split& split, const TrainSettings& settings,
                              Progress& progress);

// Softmax scores [n, classes] of inputs, without gradients, in chunks.
torch::Tensor scores_of(GestureNet& net, const torch::Tensor& inputs);
