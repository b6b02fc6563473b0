#include "near_training.h"

#include <set>

#include "network.h"

using namespace gesture_net;

NearTraining near_training(const std::vector<Sample>& samples, const std::vector<int>& indices,
                           int pixels) {
  constexpr int kValues = kGrid * kGrid * kChannels;
  std::set<std::vector<float>> distinct;
  std::vector<float> input(kSide * kSide * kChannels);
  for (int i : indices) {
    prepare_input(samples[i].silhouette, input.data());
    std::vector<float> pooled(kValues, 0.0f);
    for (int y = 0; y < kSide; ++y) {
      for (int x = 0; x < kSide; ++x) {
        for (int c = 0; c < kChannels; ++c) {
          pooled[((y / kBlock) * kGrid + x / kBlock) * kChannels + c] +=
              input[(y * kSide + x) * kChannels + c];
        }
      }
    }
    for (float& value : pooled) value /= kBlock * kBlock;
    distinct.insert(std::move(pooled));
  }
  NearTraining near;
  near.pixels = pixels;
  if (distinct.empty()) return near;
  near.silhouettes = torch::empty({static_cast<int64_t>(distinct.size()), kValues});
  int64_t row = 0;
  for (const std::vector<float>& pooled : distinct) {
    near.silhouettes[row++] = torch::tensor(pooled);
  }
  return near;
}

NearLayers near_layers(const NearTraining& near) {
  const double c = kNearSteepness / kChannels;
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
  return torch::sigmoid(own + std::get<0>(nearest.max(1, /*keepdim=*/true)));
}
