/*
 * Builds each frame by laying an elliptical hand over a drifting room and rounding the mix to
 * quarter degrees. One generator, started from the seed, feeds every draw in sequence, so adding
 * or reordering draws changes the frames that a seed gives.
 */
#include "session_frames.h"

#include <algorithm>
#include <cmath>
#include <random>

std::vector<SessionFrame> session_frames(Room room, int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::normal_distribution<double> noise(0, 0.16);
  const bool warm = room == Room::warm;
  std::array<double, 64> offset;
  // Drawn once per session: a pixel's error stays the same in all its frames, unlike the noise.
  for (double& o : offset) o = 0.3 * unit(rng);
  std::vector<SessionFrame> frames;
  for (int k = 0; k < count; ++k) {
    // The room drifts over the session; the hand is held at a place that wanders.
    const double level = warm ? 24.5 + 0.6 * std::sin(k * 0.05) : 19 + 1.5 * std::sin(k * 0.04);
    const double hand = warm ? 30 + 1.5 * unit(rng) : 27.25 + 1.75 * unit(rng);
    const double cy = warm ? 0.8 + 0.7 * unit(rng) : 2.4 + 0.5 * unit(rng);
    const double cx = warm ? 3.2 + 1.6 * unit(rng) : 3.3 + 0.7 * unit(rng);
    const double half_width = warm ? 2.5 + 0.3 * unit(rng) : 1.8 + 0.3 * unit(rng);
    const double half_height = warm ? 2.9 + 0.3 * unit(rng) : 2.2 + 0.3 * unit(rng);
    SessionFrame frame{};
    for (int n = 0; n < 64; ++n) {
      const int px = n % 8, py = n / 8;
      int inside = 0;
      for (int s = 0; s < 64; ++s) {
        // Pixel centres lie on whole numbers, so the 8x8 sample points spread from px - 0.4375 to
        // px + 0.4375.
        const double dx = (px + (s % 8 + 0.5) / 8 - 0.5 - cx) / half_width;
        const double dy = (py + (s / 8 + 0.5) / 8 - 0.5 - cy) / half_height;
        inside += dx * dx + dy * dy <= 1;
      }
      frame.covered[n] = inside / 64.0;
      const double background = level + 0.5 * (px - 3.5) / 3.5 + offset[n];
      // A half-covered pixel with background 20 and hand 28 reads 24 before noise.
      const double t = background + frame.covered[n] * (hand - background) + noise(rng);
      frame.quarters[n] = static_cast<int>(std::lround(t * 4));
    }
    frames.push_back(frame);
  }
  return frames;
}
