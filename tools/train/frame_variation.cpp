#include "frame_variation.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>

namespace {

constexpr int kSide = 8;
constexpr int kRoomRank = 15;  // as handglow-window: each frame's coolest quarter is room
constexpr int kSubsamples = 4;  // each way within a pixel, for the share of its view

double uniform(std::mt19937_64& rng, double most) {
  return std::uniform_real_distribution<double>(-most, most)(rng);
}

}  // namespace

RawFrame vary_frame(const RawFrame& frame, const FrameVariation& v, uint64_t seed) {
  std::mt19937_64 rng(seed);
  RawFrame sorted = frame;
  std::sort(sorted.begin(), sorted.end());
  const double room = celsius_of(sorted[kRoomRank]);
  // The hand's centre: the pixels above the room, weighted by how much.
  double mass = 0, cx = 0, cy = 0;
  for (int n = 0; n < kSensorPixels; ++n) {
    const double excess = std::max(0.0, celsius_of(frame[n]) - room);
    mass += excess;
    cx += excess * (n % kSide + 0.5);
    cy += excess * (n / kSide + 0.5);
  }
  cx = mass > 0 ? cx / mass : kSide / 2.0;
  cy = mass > 0 ? cy / mass : kSide / 2.0;

  // Nearer and farther alike: a factor drawn evenly in its logarithm.
  const double scale = std::exp(uniform(rng, std::log1p(v.size)));
  const double turn = uniform(rng, v.angle) * std::numbers::pi / 180;
  const double dx = uniform(rng, v.shift), dy = uniform(rng, v.shift);
  const double warmer = uniform(rng, v.room), contrast = 1 + uniform(rng, v.contrast);
  const double c = std::cos(turn), s = std::sin(turn);
  std::normal_distribution<double> noise(0, v.noise);
  RawFrame varied;
  for (int n = 0; n < kSensorPixels; ++n) {
    // The pixel's view: the mean of the moved, turned and scaled field at points spread over
    // it, each reading the sensor pixel it falls in (the edge's pixel beyond the frame).
    double sum = 0;
    for (int k = 0; k < kSubsamples * kSubsamples; ++k) {
      const double px = n % kSide + (k % kSubsamples + 0.5) / kSubsamples - cx - dx;
      const double py = n / kSide + (k / kSubsamples + 0.5) / kSubsamples - cy - dy;
      const double sx = cx + (c * px + s * py) / scale, sy = cy + (-s * px + c * py) / scale;
      const int col = std::clamp(static_cast<int>(std::floor(sx)), 0, kSide - 1);
      const int row = std::clamp(static_cast<int>(std::floor(sy)), 0, kSide - 1);
      sum += celsius_of(frame[row * kSide + col]);
    }
    const double seen = sum / (kSubsamples * kSubsamples);
    const double t = room + warmer + (seen - room) * contrast + uniform(rng, v.offsets) + noise(rng);
    // The sensor's register: 0.25-degree steps within its range.
    varied[n] = std::clamp(static_cast<int>(std::lround(t * 4)), kLowestQuarters, kHighestQuarters);
  }
  return varied;
}

TemperatureWindow vary_window(TemperatureWindow window, const FrameVariation& v, uint64_t seed) {
  std::mt19937_64 rng(seed ^ 0x9e3779b97f4a7c15ULL);
  std::uniform_int_distribution<int> step(-v.window, v.window);
  const TemperatureWindow moved{window.low + step(rng), window.high + step(rng)};
  const bool same_way = (moved.low < moved.high) == (window.low < window.high);
  return moved.low != moved.high && same_way ? moved : window;
}

cv::Mat varied_silhouette(const RawFrame& frame, TemperatureWindow window,
                          const FrameVariation& variation, uint64_t seed) {
  return silhouette_of_frame(vary_frame(frame, variation, seed),
                             vary_window(window, variation, seed));
}
