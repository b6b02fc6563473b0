#include "frame_stats.h"

#include <algorithm>

FrameSummary summarize(const RawFrame& quarters) {
  RawFrame sorted = quarters;
  std::sort(sorted.begin(), sorted.end());
  constexpr int kMiddle = kSensorPixels / 2;  // an even count: the mean of the middle two
  return {celsius_of(sorted.front()), (sorted[kMiddle - 1] + sorted[kMiddle]) / 8.0,
          celsius_of(sorted.back())};
}
