/*
 * Fills one float tensor with a prepared input for each index, varying the samples that hold a
 * frame and taking the stored silhouette of the others.
 */
#include "varied_inputs.h"

namespace {

// splitmix64: independent streams from neighbouring numbers.
uint64_t mix(uint64_t x) {
  x += 0x9e3779b97f4a7c15ULL;
  x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ULL;
  x = (x ^ (x >> 27)) * 0x94d049bb133111ebULL;
  return x ^ (x >> 31);
}

}  // namespace

uint64_t epoch_seed(uint64_t seed, int epoch) { return mix(mix(seed) ^ static_cast<uint64_t>(epoch)); }

torch::Tensor varied_inputs_of(const std::vector<Sample>& samples, const std::vector<int>& indices,
                               const FrameVariation& variation, uint64_t seed) {
  torch::Tensor inputs = torch::empty({static_cast<int64_t>(indices.size()), 40, 40, 3});
  float* data = inputs.data_ptr<float>();
  for (size_t i = 0; i < indices.size(); ++i) {
    const Sample& sample = samples[indices[i]];
    float* input = data + i * kModelInputValues;
    if (sample.frame) {
      // Keyed by the sample's index, not its position i, so a new order keeps its variation.
      // Without the inner mix, seed 4 with index 1 and seed 5 with index 0 would both give 5.
      const uint64_t own = mix(seed ^ mix(static_cast<uint64_t>(indices[i])));
      prepare_input(varied_silhouette(*sample.frame, sample.window, variation, own), input);
    } else {
      prepare_input(sample.silhouette, input);
    }
  }
  return inputs;
}
