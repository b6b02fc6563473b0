// handglow-window's rule on a session in a cool room and one in a warm room where the hand,
// only a few degrees warmer, fills much of the view: each gets a window of its own, and over it
// the hand is black and the room white.
#include <gtest/gtest.h>

#include <climits>

#include "frame_render.h"
#include "session_frames.h"
#include "window_choice.h"

namespace {

std::vector<RawFrame> quarters_of(const std::vector<SessionFrame>& frames) {
  std::vector<RawFrame> all;
  for (const SessionFrame& frame : frames) all.push_back(frame.quarters);
  return all;
}

TEST(WindowSessions, EachRoomGetsAWindowThatShowsItsHand) {
  const std::vector<SessionFrame> cool = session_frames(Room::cool, 300, 1);
  const std::vector<SessionFrame> warm = session_frames(Room::warm, 300, 2);
  const TemperatureWindow cool_window = choose_window(quarters_of(cool)).window;
  const TemperatureWindow warm_window = choose_window(quarters_of(warm)).window;
  EXPECT_LT(cool_window.low, cool_window.high);
  EXPECT_LT(warm_window.low, warm_window.high);
  EXPECT_GE(silhouette_threshold(warm_window).value_or(0) - silhouette_threshold(cool_window).value_or(0), 3)
      << cool_window.low << "," << cool_window.high << " and " << warm_window.low << "," << warm_window.high;
  for (const auto& [frames, window] : {std::pair{&cool, cool_window}, std::pair{&warm, warm_window}}) {
    for (size_t k = 0; k < frames->size(); ++k) {
      const SessionFrame& frame = (*frames)[k];
      const cv::Mat silhouette = silhouette_of_frame(frame.quarters, window);
      for (int n = 0; n < 64; ++n) {
        const bool black = silhouette.at<unsigned char>(5 * (n / 8), 5 * (n % 8)) == 0;
        if (frame.covered[n] >= 0.9) {
          ASSERT_TRUE(black) << "window " << window.low << "," << window.high << " frame " << k
                             << " pixel " << n << " reads " << frame.quarters[n] / 4.0 << ": hand left white";
        }
        if (frame.covered[n] == 0) {
          ASSERT_FALSE(black) << "window " << window.low << "," << window.high << " frame " << k
                              << " pixel " << n << " reads " << frame.quarters[n] / 4.0 << ": room made black";
        }
      }
    }
  }
}

// The threshold is the coolest whole degree the sensor reads that renders black over the
// window, or none when its warmest reading is white; asked of windows as wide as ints go, which
// once took a render per degree of theirs.
TEST(SilhouetteThreshold, IsTheCoolestReadingThatRendersBlack) {
  const auto black = [](int celsius, TemperatureWindow window) {
    RawFrame frame;
    frame.fill(std::clamp(4 * celsius, kLowestQuarters, kHighestQuarters));
    return silhouette_of_frame(frame, window).at<unsigned char>(0, 0) == 0;
  };
  const TemperatureWindow windows[] = {{18, 25}, {19, 32}, {-40, 0}, {-1000, 1000}, {0, 10000000},
                                       {-2000000000, 2000000000}, {INT_MIN, INT_MAX}, {2000, 3000},
                                       {-3000, -2000}, {500, 600}};
  for (const TemperatureWindow window : windows) {
    SCOPED_TRACE(window_text(window));
    const std::optional<int> threshold = silhouette_threshold(window);
    if (!threshold) {
      EXPECT_FALSE(black(kHighestQuarters / 4, window));
      continue;
    }
    EXPECT_GE(*threshold, kLowestQuarters / 4);
    EXPECT_LE(*threshold, kHighestQuarters / 4);
    EXPECT_TRUE(black(*threshold, window));
    if (*threshold > kLowestQuarters / 4) {
      EXPECT_FALSE(black(*threshold - 1, window));
    }
  }
  EXPECT_EQ(silhouette_threshold({18, 25}), 24);
  EXPECT_EQ(silhouette_threshold({-3000, -2000}), kLowestQuarters / 4);  // every reading black
  EXPECT_EQ(silhouette_threshold({0, 10000000}), std::nullopt);
}

}  // namespace
