// A bound on how far a frame may lie from the silhouettes that training saw. A model is sure
// only of what resembles what it learnt from: a frame that differs from every training
// silhouette in more than `pixels` sensor pixels has its logits scaled to nearly nothing, so
// that no class reaches a score of 0.9. Another room's silhouettes lie that far from a cooler
// room's, and a model of the cooler room is then unsure of them instead of confidently wrong.
#pragma once

#include <torch/torch.h>

#include <vector>

#include "sample_root.h"

// The steepness of the step at the bound: within it the logits are scaled by at least 0.99995,
// a sensor pixel beyond it by at most 0.00005.
inline constexpr double kNearSteepness = 20;

struct NearTraining {
  torch::Tensor silhouettes;  // [m, 192]: each distinct training silhouette's sensor pixels
  int pixels = -1;            // the most sensor pixels a frame may differ by; below 0: no bound
  bool on() const { return pixels >= 0 && silhouettes.defined(); }
};

// The distinct silhouettes of samples[indices], as the network's first average sees them
// (NHWC order), each also moved by every shift of up to `shift` sensor pixels that training's
// augmentation could make of it (the model learnt those too), and the bound.
NearTraining near_training(const std::vector<Sample>& samples, const std::vector<int>& indices,
                           int pixels, int shift);

// sensor_pixels: [N, 192], the first average flattened in NHWC order. The factor [N, 1] that
// multiplies the logits: the logistic of kNearSteepness times (pixels + 0.5 less the distance to
// the nearest training silhouette, in sensor pixels), computed as the model computes it.
torch::Tensor near_factor(const NearTraining& near, const torch::Tensor& sensor_pixels);

// The FULLY_CONNECTED weights and biases of that computation: the nearest silhouette's term
// (rows 2c * p, biases -c * |p|^2) and the frame's own (one row of -c, bias c * (pixels + 0.5)),
// c = kNearSteepness / the channels; the factor is the logistic of their sum's maximum.
struct NearLayers {
  torch::Tensor nearest_weights, nearest_bias, own_weights, own_bias;
};
NearLayers near_layers(const NearTraining& near);
