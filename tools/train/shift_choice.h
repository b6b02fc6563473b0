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
// held at one place and told apart by shape. Shapes held over one place have their centres up
// to 2 pixels apart (a V of two fingers beside a fist, a hand that wanders), real ones up to
// 1.5; a set of places spans 4 pixels or more (left to right, raised to lowered). Between the
// two, shapes taken for places cost more than the reverse: unshifted, a model of shapes learns
// where each was held and is sure of it on another day (simulated: 15% confidently wrong where
// it was none once trained as shapes), while places taken for shapes are less often sure near
// the place between two of them. A set of two neighbouring places alone reads as shapes: --shift=0.
inline constexpr double kSamePlace = 3;

// Over the samples named by indices (the training samples), the mean hand centre of each class;
// a shift of 1 when no two lie more than kSamePlace apart, else none.
ShiftChoice choose_shift(const std::vector<Sample>& samples, const std::vector<int>& indices);
