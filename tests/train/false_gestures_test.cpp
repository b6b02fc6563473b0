// The false gestures of steady holds as handglow's loop would show them: a frame of a
// recording is read many times over, a captured sample once.
#include "false_gestures.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr int kUnsure = -1;

struct Hold {
  bool recorded;            // frames of a recording, or captured samples
  std::vector<int> frames;  // the confident class of each, or kUnsure
};

FalseGestures count(const Hold& hold, int label) {
  std::vector<Sample> samples;
  std::vector<Decision> decisions;
  for (size_t k = 0; k < hold.frames.size(); ++k) {
    Sample sample{.path = "", .label = label, .silhouette = {}, .written = static_cast<int>(k)};
    if (hold.recorded) sample.frame = RawFrame{};
    samples.push_back(sample);
    const int c = hold.frames[k];
    decisions.push_back({c == kUnsure ? 0 : c, c == kUnsure ? 0.5f : 1.0f, c != kUnsure});
  }
  return count_false_gestures(samples, decisions);
}

TEST(FalseGestures, OneConfidentFrameOfARecordingIsAGestureButACapturedSampleIsNot) {
  const struct {
    Hold hold;
    int gestures;
  } cases[] = {
      // settles on 2; one frame of 4, read 18 times, confirms it, and the next 2 the return
      {{true, {2, 2, 4, 2, 2}}, 2},
      // the same as captured samples, one pass each: eight sightings are needed
      {{false, {2, 2, 4, 2, 2}}, 0},
      {{false, {2, 4, 4, 4, kUnsure, 4, 4, 4, 2, 4, 4}}, 1},
      // settled on a wrong class, the panel moves when the right one is confirmed
      {{true, {4, 4, 2, 2}}, 1},
      // two wrong classes in turn and the return, each frame a gesture of its own
      {{true, {2, 4, kUnsure, 5, 2}}, 3},
      // a recording only ever sure of one wrong class settles on it: the panel shows nothing
      {{true, {4, kUnsure, 4, 4}}, 0},
  };
  for (const auto& c : cases) {
    const FalseGestures found = count(c.hold, 2);
    EXPECT_EQ(found.count, c.gestures) << testing::PrintToString(c.hold.frames);
    EXPECT_EQ(found.passes, static_cast<int>(c.hold.frames.size()) * (c.hold.recorded ? 18 : 1));
  }
}

TEST(FalseGestures, TheLineGivesTheHoldsTimeAndTheRate) {
  EXPECT_EQ(false_gestures_line({3, 18 * 600}),
            "false gestures in steady holds: 3 in 60.0 s (30.0 in ten minutes)");
  EXPECT_EQ(false_gestures_line({0, 0}),
            "false gestures in steady holds: 0 in 0.0 s (0.0 in ten minutes)");
}

}  // namespace
