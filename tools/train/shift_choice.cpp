/*
 * Takes the centre of the black pixels of each chosen silhouette, averages the centres class by
 * class, and compares the class means pair by pair. The largest distance between two means then
 * decides whether training samples are shifted.
 */
#include "shift_choice.h"

#include <array>
#include <cmath>
#include <optional>

#include <opencv2/imgproc.hpp>

#include "gesture.h"

namespace {

constexpr double kBlock = 5;  // picture pixels a sensor pixel

// The centre of the hand (the black pixels) in sensor pixels, or nothing for a white picture.
std::optional<cv::Point2d> hand_centre(const cv::Mat& silhouette) {
  cv::Mat hand;
  cv::compare(silhouette, 128, hand, cv::CMP_LT);
  // The comparison leaves 255 under the hand and 0 elsewhere; the true flag counts any non-zero
  // pixel as 1, so m00 is the number of black pixels.
  const cv::Moments m = cv::moments(hand, true);
  if (m.m00 == 0) return std::nullopt;
  return cv::Point2d(m.m10 / m.m00 / kBlock, m.m01 / m.m00 / kBlock);
}

}  // namespace

ShiftChoice choose_shift(const std::vector<Sample>& samples, const std::vector<int>& indices) {
  std::array<cv::Point2d, kGestureClasses> sum{};
  std::array<int, kGestureClasses> count{};
  for (int i : indices) {
    const Sample& sample = samples[i];
    if (const auto centre = hand_centre(sample.silhouette)) {
      sum[sample.label] += *centre;
      ++count[sample.label];
    }
  }
  std::vector<cv::Point2d> centres;
  for (int label = 0; label < kGestureClasses; ++label) {
    if (count[label] > 0) centres.push_back(sum[label] / count[label]);
  }
  // With fewer than two centres this stays at -1, which also passes the test below and gives a
  // shift of 1. Means at (3,4) and (5,4) are 2 apart, over 1.5, and give 0.
  double farthest = -1;
  for (size_t a = 0; a < centres.size(); ++a) {
    for (size_t b = a + 1; b < centres.size(); ++b) {
      farthest = std::max(farthest, cv::norm(centres[a] - centres[b]));
    }
  }
  return {farthest <= kSamePlace ? 1 : 0, farthest};
}
