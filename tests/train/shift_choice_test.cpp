// The shift is chosen from where the classes' hands are: never for classes told apart by place.
#include "shift_choice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>
#include <opencv2/imgproc.hpp>

namespace {

// A sample of a hand of 3 x 4 sensor pixels whose top left is at sensor pixel (x, y); a
// negative x gives a white picture.
Sample hand_at(int label, int x, int y) {
  cv::Mat picture(40, 40, CV_8UC1, cv::Scalar(255));
  if (x >= 0) picture(cv::Rect(5 * x, 5 * y, 15, 20)) = 0;
  return {"", label, picture};
}

TEST(ShiftChoice, ShiftsOnlyClassesHeldAtOnePlace) {
  const struct {
    const char* name;
    std::vector<Sample> samples;
    int shift;
    double distance;
  } cases[] = {
      {"left, centre and right", {hand_at(0, 0, 2), hand_at(1, 2, 2), hand_at(2, 5, 2)}, 0, 5},
      {"raised and lowered", {hand_at(4, 2, 0), hand_at(4, 2, 0), hand_at(5, 2, 4)}, 0, 4},
      {"shapes that sway about one place",
       {hand_at(0, 2, 2), hand_at(0, 3, 2), hand_at(1, 2, 3), hand_at(1, 3, 2)}, 1, 0.5},
      {"shapes held two pixels apart", {hand_at(0, 2, 2), hand_at(1, 4, 2)}, 1, 2},
      {"just beyond one place", {hand_at(0, 1, 2), hand_at(1, 4, 3)}, 0, std::sqrt(10.0)},
      {"a hand and no hand", {hand_at(0, 5, 4), hand_at(3, -1, 0)}, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> all(c.samples.size());
    std::iota(all.begin(), all.end(), 0);
    const ShiftChoice choice = choose_shift(c.samples, all);
    EXPECT_EQ(choice.shift, c.shift);
    EXPECT_NEAR(choice.distance, c.distance, 1e-9);
  }
}

TEST(ShiftChoice, LooksOnlyAtTheSamplesItIsGiven) {
  const std::vector<Sample> samples = {hand_at(0, 1, 2), hand_at(1, 1, 2), hand_at(1, 5, 2)};
  EXPECT_EQ(choose_shift(samples, {0, 1}).shift, 1);
  EXPECT_EQ(choose_shift(samples, {0, 2}).shift, 0);
}

}  // namespace
