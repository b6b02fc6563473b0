// Training towards softer targets than one class at full certainty, so that a model trained on
// a few sessions is less sure of what it has not seen: label smoothing (a share of each
// target spread over every class) and mixup (each sample blended with another of the batch,
// its target blended alike).
#pragma once

#include <torch/torch.h>

struct SoftTargets {
  double label_smoothing = 0;  // the share of each target spread evenly over the classes
  double mixup = 0;            // Beta(a, a)'s a for the blend; 0 off

  bool any() const { return label_smoothing > 0 || mixup > 0; }
};

// Targets [N, classes] of labels [N]: one-hot, smoothed by the settings' share.
torch::Tensor target_rows(const torch::Tensor& labels, int64_t classes, double label_smoothing);

// Blends each input [N,...] and its target row [N, classes] with those of another sample of
// the batch, by a share drawn from Beta(a, a) for each, in place; the blend is the larger
// share's sample's, so that each sample stays mostly itself. Draws from libtorch's generator.
void mix_up(torch::Tensor& inputs, torch::Tensor& targets, double a);

