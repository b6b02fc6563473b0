#include "hands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <numeric>

namespace {

struct Hot {
  double peak;
  double x, y;  // the centre of the pixels warmer than the room by more than 3 degrees
  double coolest;
};

Hot hot_spot(const Frame& frame) {
  Hot hot{*std::max_element(frame.begin(), frame.end()), 0, 0,
          *std::min_element(frame.begin(), frame.end())};
  double weight = 0;
  for (int n = 0; n < 64; ++n) {
    if (frame[n] > hot.coolest + 4) {
      hot.x += n % 8 + 0.5;
      hot.y += n / 8 + 0.5;
      weight += 1;
    }
  }
  if (weight > 0) {
    hot.x /= weight;
    hot.y /= weight;
  }
  return hot;
}

TEST(Hands, PosesLieWhereTheirNamesSay) {
  const struct {
    Pose pose;
    double x, y;
  } poses[] = {{Pose::left, 1.7, 4.0},  {Pose::centre, 4.0, 4.0},  {Pose::right, 6.3, 4.0},
               {Pose::raised, 4.0, 1.7}, {Pose::lowered, 4.0, 6.3}};
  for (const auto& p : poses) {
    const Scene scene = hand_scene({{p.pose, 200, 0}}, 7);
    for (const Frame& frame : scene.frames) {
      const Hot hot = hot_spot(frame);
      ASSERT_NEAR(hot.x, p.x, 1.0) << static_cast<int>(p.pose);
      ASSERT_NEAR(hot.y, p.y, 1.0) << static_cast<int>(p.pose);
    }
  }
}

TEST(Hands, LookLikeAHandOverTheRealSensor) {
  // Partly covered pixels: the hand peaks near 28 to 29 degrees, the room stays 17 to 24.
  const Scene scene = hand_scene({{Pose::centre, 800, 0}}, 11);
  double lowest_peak = 100, highest_peak = 0, coolest = 100, warmest_room = 0;
  for (const Frame& frame : scene.frames) {
    const Hot hot = hot_spot(frame);
    lowest_peak = std::min(lowest_peak, hot.peak);
    highest_peak = std::max(highest_peak, hot.peak);
    coolest = std::min(coolest, hot.coolest);
    warmest_room = std::max(warmest_room, frame[0]);  // a corner: never under the hand
  }
  EXPECT_GT(lowest_peak, 27.0);
  EXPECT_LT(highest_peak, 30.0);
  EXPECT_GT(coolest, 16.0);
  EXPECT_LT(warmest_room, 25.0);
  // No hand: the room alone, every pixel within a degree of its neighbours' mean.
  for (const Frame& frame : hand_scene({{Pose::none, 50, 0}}, 11).frames) {
    const double mean = std::accumulate(frame.begin(), frame.end(), 0.0) / 64;
    for (double t : frame) ASSERT_NEAR(t, mean, 1.0);
  }
}

TEST(Hands, MoveBetweenPosesAndRepeatBySeed) {
  const std::vector<HandStep> steps = {{Pose::left, 5, 0}, {Pose::right, 5, 6}};
  const Scene scene = hand_scene(steps, 5);
  ASSERT_EQ(scene.frames.size(), 16u);
  double previous = 0;
  for (size_t n = 4; n <= 11; ++n) {  // the last left frame, the way, the first right frame
    const double x = hot_spot(scene.frames[n]).x;
    EXPECT_GT(x, previous - 0.6) << "frame " << n;  // noise aside, always to the right
    previous = x;
  }
  EXPECT_GT(hot_spot(scene.frames[11]).x, hot_spot(scene.frames[4]).x + 3);
  EXPECT_EQ(hand_scene(steps, 5).frames, scene.frames);
  EXPECT_NE(hand_scene(steps, 6).frames, scene.frames);
}

TEST(HandScript, ReadsStepsAndRefusesWhatItCannotUse) {
  char path[] = "/tmp/hands-XXXXXX";
  const int file = mkstemp(path);
  ASSERT_GE(file, 0);
  close(file);
  auto parse = [&](const std::string& text) {
    std::ofstream(path) << text;
    return read_hand_script(path);
  };
  const auto steps = parse("# warm up\nnone 10\nleft 20 2\n4 5 0  # raised\n");
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps[0].pose, Pose::none);
  EXPECT_EQ(steps[0].move, 3);
  EXPECT_EQ(steps[1].hold, 20);
  EXPECT_EQ(steps[2].pose, Pose::raised);
  EXPECT_EQ(steps[2].move, 0);

  const struct {
    std::string text, reason;
  } bad[] = {
      {"wave 10\n", ":1: \"wave\" is no pose (left, centre, right, none, raised, lowered)"},
      {"left\n", ":1: a step holds its pose for one frame or more"},
      {"left 0\n", ":1: a step holds its pose for one frame or more"},
      {"left 10 -1\n", ":1: \"-1\" is no count of frames"},
      {"none 5\nleft 10 2 9\n", ":2: a step is POSE HOLD [MOVE]"},
      {"# nothing\n", ": holds no step"},
  };
  for (const auto& b : bad) {
    try {
      parse(b.text);
      ADD_FAILURE() << "accepted " << b.text;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), path + b.reason);
    }
  }
  unlink(path);
}

}  // namespace
