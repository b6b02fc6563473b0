// What a temperature is fitted on: the logits of held-out samples and, with
// --calibration=varied, of a variation of each frame file's frame as another day may bring it
// (another room, hand warmth, size, place and window), so that a shift the sessions at hand do
// not show still makes the model unsure rather than confidently wrong.
#pragma once

#include <torch/torch.h>

#include <cstdint>
#include <vector>

#include "frame_variation.h"
#include "network.h"
#include "sample_root.h"
#include "train_options.h"

// The variation of another day: the frame variation's full ranges, with the hand's size and
// place as --vary-size and --vary-place set them.
FrameVariation calibration_variation(const TrainOptions& options);

struct CalibrationSamples {
  torch::Tensor logits;     // [n, classes]
  std::vector<int> labels;  // n
  int varied = 0;           // of them, the variations of frames
};

// The logits of net on the samples named by held, followed, with --calibration=varied, by those
// of a variation of each that holds a frame (captured images have none); salt tells apart the
// variations of different folds.
CalibrationSamples calibration_samples(GestureNet& net, const std::vector<Sample>& samples,
                                       const std::vector<int>& held, const TrainOptions& options,
                                       uint64_t salt);
