#include "hands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <numeric>
#include <string>
#include <vector>

namespace {

struct Hot {
  double peak;
  double x, y;  // the centre of the pixels within 0.8 degrees of the warmest: the palm, which
                // lies below the middle of the hand, a pose's place
  double coolest;
  int warm;     // pixels more than 3 degrees above the coolest
};

Hot hot_spot(const Frame& frame) {
  Hot hot{*std::max_element(frame.begin(), frame.end()), 0, 0,
          *std::min_element(frame.begin(), frame.end()), 0};
  double weight = 0;
  for (int n = 0; n < 64; ++n) {
    hot.warm += frame[n] > hot.coolest + 3;
    if (frame[n] > hot.peak - 0.8) {
      hot.x += n % 8 + 0.5;
      hot.y += n / 8 + 0.5;
      weight += 1;
    }
  }
  hot.x /= weight;
  hot.y /= weight;
  return hot;
}

TEST(Hands, PosesLieWhereTheirNamesSay) {
  const struct {
    Pose pose;
    double x, y;
  } poses[] = {{Pose::left, 1.7, 4.0},  {Pose::centre, 4.0, 4.0},  {Pose::right, 6.3, 4.0},
               {Pose::raised, 4.0, 1.7}, {Pose::lowered, 4.0, 6.3}, {Pose::open, 4.0, 3.8},
               {Pose::fist, 4.0, 3.8}};
  for (const auto& p : poses) {
    for (uint64_t seed : {7, 8, 9}) {
      for (const Frame& frame : hand_scene({{p.pose, 100, 0}}, seed).frames) {
        const Hot hot = hot_spot(frame);
        ASSERT_NEAR(hot.x, p.x, 1.5) << static_cast<int>(p.pose) << " seed " << seed;
        ASSERT_NEAR(hot.y, p.y + 0.5, 1.8) << static_cast<int>(p.pose) << " seed " << seed;
      }
    }
  }
}

TEST(Hands, LookLikeAHandOverTheRealSensor) {
  // The palm's pixels peak at 24.5 to 29 degrees in a room whose coolest pixel reads 15 to
  // 18; hand and arm cover much of the frame, and the pixels at their edge read in between.
  for (Pose pose : {Pose::centre, Pose::left, Pose::open, Pose::fist, Pose::point}) {
    for (uint64_t seed : {11, 12}) {
      const Scene scene = hand_scene({{pose, 120, 0}}, seed);
      for (const Frame& frame : scene.frames) {
        const Hot hot = hot_spot(frame);
        ASSERT_GT(hot.peak, 24.5);
        ASSERT_LT(hot.peak, 29.5);
        ASSERT_GT(hot.coolest, 15.0);
        ASSERT_LT(hot.coolest, 18.0);
        ASSERT_GE(hot.warm, 8) << static_cast<int>(pose);
        const int between = std::count_if(frame.begin(), frame.end(), [&](double t) {
          return t > hot.coolest + 2.5 && t < hot.peak - 2.5;
        });
        ASSERT_GE(between, 3) << static_cast<int>(pose);
      }
    }
  }
  // Near, the same hand covers more than far; an open hand more than a fist.
  auto warm_pixels = [](Pose pose, const char* conditions) {
    double warm = 0;
    for (uint64_t seed = 1; seed <= 10; ++seed) {
      for (const Frame& frame :
           hand_scene({{pose, 20, 0}}, seed, parse_hand_conditions(conditions)).frames) {
        warm += hot_spot(frame).warm;
      }
    }
    return warm / 200;
  };
  EXPECT_GT(warm_pixels(Pose::centre, "size=8"), warm_pixels(Pose::centre, "size=3") + 4);
  EXPECT_GT(warm_pixels(Pose::open, "size=7"), warm_pixels(Pose::fist, "size=7") + 2);
}

TEST(Hands, TheRoomAloneShowsTheSensorsNoiseAndTheWarmThingsInIt) {
  // No hand and no drift: each pixel varies by the sensor's noise around a level of its own.
  const HandConditions still = parse_hand_conditions("drift=0,objects=0");
  const Scene scene = hand_scene({{Pose::none, 400, 0}}, 3, still);
  double spread = 0;
  for (int n = 0; n < 64; ++n) {
    double sum = 0, squares = 0;
    for (const Frame& frame : scene.frames) {
      sum += frame[n];
      squares += frame[n] * frame[n];
    }
    const double mean = sum / 400;
    spread += std::sqrt(squares / 400 - mean * mean) / 64;
    ASSERT_NEAR(mean, still.room, 1.0);
  }
  EXPECT_NEAR(spread, 0.16, 0.03);
  // A warm thing in the room: some pixel reads well above the rest, and always the same one.
  const Scene warm = hand_scene({{Pose::none, 50, 0}}, 3, parse_hand_conditions("objects=1,warmth=8"));
  const auto warmest = [](const Frame& f) { return std::max_element(f.begin(), f.end()) - f.begin(); };
  for (const Frame& frame : warm.frames) {
    ASSERT_GT(hot_spot(frame).peak, hot_spot(frame).coolest + 3);
    ASSERT_EQ(warmest(frame), warmest(warm.frames[0]));
  }
}

TEST(Hands, AFloatingHandLeavesTheBottomRowToTheRoom) {
  // With its arm the hand reaches the bottom edge; without, held in the upper half as real
  // users hold it, no pixel of the bottom row warms, and the hand still covers a dozen pixels.
  auto bottom_warmth = [](const char* conditions, int* warm) {
    double warmest = -100;
    *warm = 0;
    const HandConditions c = parse_hand_conditions(conditions);
    for (Pose pose : {Pose::open, Pose::fist, Pose::two}) {
      for (const Frame& frame : hand_scene({{pose, 20, 0}}, 4, c).frames) {
        for (int n = 56; n < 64; ++n) warmest = std::max(warmest, frame[n] - c.room);
        *warm = std::max(*warm, hot_spot(frame).warm);
      }
    }
    return warmest;
  };
  int warm = 0;
  EXPECT_GT(bottom_warmth("size=7", &warm), 6);
  EXPECT_LT(bottom_warmth("arm=0,size=8,y=2.3,wander=0.8,room=19,hand=28", &warm), 2.5);
  EXPECT_GE(warm, 12);
}

TEST(Hands, AFloatingHandsWristShowsBelowItsPalmAndNoFurther) {
  // A real fist held over the sensor reads taller than its palm alone: the wrist, without the
  // forearm that would reach the bottom edge.
  auto lowest_warm_row = [](const char* conditions) {
    int lowest = 0;
    for (const Frame& frame :
         hand_scene({{Pose::fist, 20, 0}}, 6, parse_hand_conditions(conditions)).frames) {
      const double coolest = *std::min_element(frame.begin(), frame.end());
      for (int n = 0; n < 64; ++n) {
        if (frame[n] > coolest + 4) lowest = std::max(lowest, n / 8);
      }
    }
    return lowest;
  };
  const char* const fist = "arm=0,size=7,y=1,sway=0,wander=0,tilt=0,room=18,hand=28";
  const int palm = lowest_warm_row(fist);
  const int wrist = lowest_warm_row((std::string(fist) + ",wrist=0.2").c_str());
  EXPECT_GT(wrist, palm);
  EXPECT_LE(wrist, palm + 2);
  EXPECT_LT(wrist, 7);
}

TEST(Hands, APalmWarmestAtItsCentreShowsAFewHotPixelsAmongLukewarmOnes) {
  // A near hand in a warm room, as real ones read there: with the palm's edge 4 degrees below
  // its centre, far fewer pixels lie within a degree of the hottest than with an even palm.
  auto near_hottest = [](const char* conditions) {
    int count = 0;
    for (const Frame& frame :
         hand_scene({{Pose::open, 20, 0}}, 5, parse_hand_conditions(conditions)).frames) {
      const double peak = *std::max_element(frame.begin(), frame.end());
      count += std::count_if(frame.begin(), frame.end(), [&](double t) { return t > peak - 1; });
    }
    return count / 20.0;
  };
  const char* const near = "arm=0,size=12,y=1.5,room=24,hand=31";
  const double even = near_hottest(near);
  EXPECT_GT(even, 15);
  EXPECT_LT(near_hottest((std::string(near) + ",rim=4").c_str()), even / 2);
}

TEST(Hands, OneHandHeldOnMovesLittleFromHoldToHold) {
  // Drawn anew, two holds in a row lie as far apart as any two; walking, a hold lies near the
  // last one, while over many holds the hand still covers its whole range of places.
  auto steps_and_range = [](const char* conditions, double* range) {
    std::vector<HandStep> steps(300, HandStep{Pose::open, 1, 0});
    const Scene scene = hand_scene(steps, 9, parse_hand_conditions(conditions));
    double step = 0, low = 100, high = -100;
    for (size_t n = 0; n < scene.frames.size(); ++n) {
      const double x = hot_spot(scene.frames[n]).x;
      low = std::min(low, x);
      high = std::max(high, x);
      if (n > 0) step += std::abs(x - hot_spot(scene.frames[n - 1]).x) / (scene.frames.size() - 1);
    }
    *range = high - low;
    return step;
  };
  double drawn_range = 0, walked_range = 0;
  const char* const base = "arm=0,sway=0,noise=0,wander=1.5,tilt=0,depth=0,heat=0,y=3";
  const double drawn = steps_and_range(base, &drawn_range);
  const double walked = steps_and_range((std::string(base) + ",walk=0.2").c_str(), &walked_range);
  EXPECT_LT(walked, drawn / 3);
  EXPECT_GT(walked_range, drawn_range / 2);
}

TEST(HandConditions, ReadsNamedValuesAndRefusesTheRest) {
  const HandConditions c = parse_hand_conditions("room=15.5,hand=27,size=3,objects=2");
  EXPECT_EQ(c.room, 15.5);
  EXPECT_EQ(c.hand, 27);
  EXPECT_EQ(c.size, 3);
  EXPECT_EQ(c.objects, 2);
  EXPECT_EQ(c.noise, HandConditions().noise);
  const struct {
    const char* text;
    const char* reason;
  } bad[] = {
      {"room", "room=: a number from -20 to 60 expected"},
      {"size=0.5", "size=0.5: a number from 1 to 20 expected"},
      {"hand=29C", "hand=29C: a number from -20 to 80 expected"},
      {"arm=yes", "arm=yes: 0 or 1 expected"},
      {"depth=1", "depth=1: a number from 0 to 0.9 expected"},
      {"colour=red", "\"colour=red\" is none of room, drift, hand, size, tilt, sway, objects, "
                     "warmth, noise, offsets, arm, x, y, wander, depth, heat, rise, fingers, rim, "
                     "walk, wrist, board"},
      {"walk=2", "walk=2: a number from 0 to 1 expected"},
      {"", "NAME=VALUE,... expected, not nothing"},
      {"objects=1.5", "objects=1.5: a whole number from 0 to 10 expected"},
      {"board=0.5", "board=0.5: a whole number from 0 to 1000000000 expected"},
  };
  for (const auto& b : bad) {
    try {
      parse_hand_conditions(b.text);
      ADD_FAILURE() << "accepted " << b.text;
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), b.reason);
    }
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
  const auto steps = parse("# warm up\nnone 10\nleft 20 2\n4 5 0  # raised\npoint 7\n");
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0].pose, Pose::none);
  EXPECT_EQ(steps[0].move, 3);
  EXPECT_EQ(steps[1].hold, 20);
  EXPECT_EQ(steps[2].pose, Pose::raised);
  EXPECT_EQ(steps[2].move, 0);
  EXPECT_EQ(steps[3].pose, Pose::point);

  const struct {
    std::string text, reason;
  } bad[] = {
      {"wave 10\n", ":1: \"wave\" is no pose (left, centre, right, none, raised, lowered, open, "
       "fist, two, point)"},
      {"6 10\n", ":1: \"6\" is no pose (left, centre, right, none, raised, lowered, open, fist, "
       "two, point)"},
      {"left\n", ":1: a step holds its pose for one frame or more"},
      {"left 0\n", ":1: a step holds its pose for one frame or more"},
      {"left 10 -1\n", ":1: \"-1\" is no count of frames"},
      {"none 5\nleft 10 2 9\n", ":2: a step is POSE HOLD [MOVE]"},
      {"# nothing\n", ": holds no step"},
      {"left 2000000000\n", ":1: the script comes to more than 1000000 frames here, more than a "
       "day at the sensor's 10 a second"},
      {"left 500000\nright 499997 0\nnone 1 3\n", ":3: the script comes to more than 1000000 "
       "frames here, more than a day at the sensor's 10 a second"},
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
