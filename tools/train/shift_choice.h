// Whether shifting training samples suits the classes: a shift must not carry a hand to where
// another class's hand is held, so it is chosen only when the classes are told apart by shape.
#pragma once

#include <vector>

#include "sample_root.h"

struct ShiftChoice {
  int shift;         // sensor pixels each way
  double distance;   // the farthest apart two classes' mean hand centres are, in sensor pixels;
                     // negative when fewer than two classes show a hand
};

// Classes whose mean hand centres all lie within this many sensor pixels of each other are
// held at one place and told apart by shape (an open hand's fingers alone move its centre by
// about a pixel); gestures told apart by place are held two pixels or more apart.
inline constexpr double kSamePlace = 1.5;

// Over the samples named by indices (the training samples), the mean hand centre of each class;
// a shift of 1 when no two lie more than kSamePlace apart, else none.
ShiftChoice choose_shift(const std::vector<Sample>& samples, const std::vector<int>& indices);
