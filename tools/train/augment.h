// Changes to training silhouettes that a hand could make in front of the sensor: shifts by
// whole sensor pixels, the hand nearer or farther, an outline a sensor pixel larger or smaller
// in places (another window, another room), and, where the classes allow it, mirroring.
#pragma once

#include <array>
#include <torch/torch.h>
#include <vector>

#include "gesture.h"

struct Augmentation {
  // All off unless asked for; handglow-train shifts by default where the classes allow it
  // (shift_choice.h), and zoom and outline changes cost more on unseen conditions than they
  // gave (docs/generalisation.md).
  int shift = 0;         // up to this many sensor pixels each way, never pushing out a finger
  double zoom = 0;       // the hand nearer or farther by up to this share of its size; 0 none
  double outline = 0;    // the chance that a sample's outline grows or shrinks in places
  bool mirror = false;   // mirror half the samples left to right
  std::array<int, kGestureClasses> mirrored_class{0, 1, 2, 3, 4, 5};  // a mirrored sample's class

  bool any() const { return shift > 0 || zoom > 0 || outline > 0 || mirror; }
};

// The inputs [N,40,40,3] moved by each of the shifts that an Augmentation of shift `most` draws
// from, (2 most + 1)^2 of them (no move among them), each as far as its picture has room.
std::vector<torch::Tensor> every_shift(const torch::Tensor& inputs, int most);

// Changes a batch of inputs [N,40,40,3], as silhouette_to_input gives them, and their labels
// [N] in place. Draws from libtorch's generator, so the seed fixes what it does.
void augment(torch::Tensor& inputs, torch::Tensor& labels, const Augmentation& augmentation);
