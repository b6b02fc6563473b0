// The training picture's loss axis: every gridline's label is its value.
#include "loss_axis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace {

TEST(LossAxis, RoundStepsAboveTheLargestLossWhoseLabelsAreTheirValues) {
  const struct {
    double largest, top;
    int decimals;
  } cases[] = {
      {0.1068, 0.12, 2},  // a two-session run: its labels were 0.11, 0.08, 0.06 and 0.03
      {0.5132, 0.6, 2},   // 0.15 a step
      {0.2286, 0.32, 2},
      {1.79, 2.0, 1},     // ln 6, an untrained network's loss
      {9.0, 10.0, 1},     // 2.5 a step
      {0.0041, 0.006, 4},  // 0.0015 a step
      {0.0, 1.0, 2},      // no finite loss
      {NAN, 1.0, 2},
  };
  for (const auto& c : cases) {
    const LossAxis axis = loss_axis(c.largest);
    EXPECT_NEAR(axis.top, c.top, 1e-12) << c.largest;
    EXPECT_EQ(axis.decimals, c.decimals) << c.largest;
    if (std::isfinite(c.largest)) {
      EXPECT_GT(axis.top, c.largest);
    }
    for (int i = 1; i <= 4; ++i) {
      char label[32];
      snprintf(label, sizeof label, "%.*f", axis.decimals, axis.top * i / 4);
      EXPECT_NEAR(std::strtod(label, nullptr), axis.top * i / 4, 1e-12)
          << c.largest << ": gridline " << i << " labelled " << label;
    }
  }
}

}  // namespace
