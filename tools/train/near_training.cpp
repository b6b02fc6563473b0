/*
 * Builds and applies a measure of how near a frame lies to the silhouettes of training.
 * near_training gathers the distinct pooled silhouettes, near_layers turns them into the weights
 * of two linear layers, and near_factor runs a batch through these to give each frame a factor
 * between 0 and 1.
 */
#include "near_training.h"

#include <algorithm>
#include <set>

#include "augment.h"
#include "network.h"
#include "trainer.h"

NearTraining near_training(const std::vector<Sample>& samples, const std::vector<int>& indices,
                           int pixels, int shift) {
  // In chunks: every sample's 4800 inputs at once take hundreds of megabytes for a large capture.
  constexpr size_t kChunk = 1024;
  // Keeps one copy of each silhouette, compared by exact values, and holds them sorted, so the
  // rows do not depend on the order of the samples.
  std::set<std::vector<float>> distinct;
  for (size_t first = 0; first < indices.size(); first += kChunk) {
    const std::vector<int> chunk(indices.begin() + static_cast<std::ptrdiff_t>(first),
                                 indices.begin() + static_cast<std::ptrdiff_t>(
                                                       std::min(indices.size(), first + kChunk)));
    const torch::Tensor inputs = inputs_of(samples, chunk);
    for (const torch::Tensor& seen : shift > 0 ? every_shift(inputs, shift) : std::vector{inputs}) {
      const torch::Tensor pooled = GestureNetImpl::sensor_pixels(seen).contiguous();
      const float* data = pooled.data_ptr<float>();
      const int64_t values = pooled.size(1);
      for (int64_t row = 0; row < pooled.size(0); ++row) {
        distinct.emplace(data + row * values, data + (row + 1) * values);
      }
    }
  }
  NearTraining near;
  near.pixels = pixels;
  // Without samples there is no first silhouette to take the row length from; the tensor stays
  // undefined.
  if (distinct.empty()) return near;
  near.silhouettes = torch::empty({static_cast<int64_t>(distinct.size()),
                                   static_cast<int64_t>(distinct.begin()->size())});
  int64_t row = 0;
  for (const std::vector<float>& pooled : distinct) {
    near.silhouettes[row++] = torch::tensor(pooled);
  }
  return near;
}

// Needs at least one silhouette. The two layers add up to kNearSteepness * (pixels + 0.5 -
// differing pixels): with pixels 2, a frame 2 pixels away gets +0.5 * kNearSteepness and one 3
// away -0.5 * kNearSteepness, on either side of the sigmoid's one half.
NearLayers near_layers(const NearTraining& near) {
  const double c = kNearSteepness / gesture_net::kChannels;
  const torch::Tensor& p = near.silhouettes;
  const int64_t values = p.size(1);
  return {
      .nearest_weights = (2 * c) * p,
      .nearest_bias = -c * p.square().sum(1),
      .own_weights = torch::full({1, values}, -c),
      .own_bias = torch::full({1}, kNearSteepness * (near.pixels + 0.5)),
  };
}

torch::Tensor near_factor(const NearTraining& near, const torch::Tensor& sensor_pixels) {
  // For values of 0 and 1 the squared distance is the count of differing values, the channels
  // alike: |x - p|^2 / channels = (|x|^2 - 2 x.p + |p|^2) / channels, with |x|^2 = the sum of x.
  const NearLayers layers = near_layers(near);
  const torch::Tensor nearest =
      torch::linear(sensor_pixels, layers.nearest_weights, layers.nearest_bias);
  const torch::Tensor own = torch::linear(sensor_pixels, layers.own_weights, layers.own_bias);
  // The largest value belongs to the nearest silhouette, since own is the same for all of them.
  // keepdim leaves one column per frame to match own; without it the sum would broadcast to a
  // square of frames by frames.
  return torch::sigmoid(own + std::get<0>(nearest.max(1, /*keepdim=*/true)));
}
