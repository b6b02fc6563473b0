// Training inputs in which every sample of a frame file is a new variation of its frame in
// the temperature domain (frame_variation.h); captured samples, which have no temperatures,
// stay as they are.
#pragma once

#include <torch/torch.h>

#include <cstdint>
#include <vector>

#include "frame_variation.h"
#include "sample_root.h"

// Inputs [n,40,40,3] of the samples named by indices; seed and each sample's index fix its
// variation, so that the threads and the order of work change nothing.
torch::Tensor varied_inputs_of(const std::vector<Sample>& samples, const std::vector<int>& indices,
                               const FrameVariation& variation, uint64_t seed);

// A seed of its own for each epoch of a training seeded with seed.
uint64_t epoch_seed(uint64_t seed, int epoch);
