/*
 * Checks how a script of hand poses becomes timed key presses. A script runs through
 * read_hand_script and pose_key_presses, and its keys are compared with hold times that holds_of
 * works out independently from the same steps. The other tests use steps written in place, to pin
 * the key numbers, the frame of each press and the refusals, whose messages must match to the
 * letter. The last test goes through parse_options instead, as a command line would.
 */
#include "pose_keys.h"

#include "options.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// The frames at which each step's hold starts and ends.
struct Hold {
  uint64_t from, to;
};

// A step's move comes before its hold, so both are added up in that order. Steps {point, 50, 0}
// and {open, 50, 3} give holds from 0 to 50 and from 53 to 103; `to` is the first frame after the
// hold.
std::vector<Hold> holds_of(const std::vector<HandStep>& steps) {
  std::vector<Hold> holds;
  uint64_t start = 0;
  for (const HandStep& step : steps) {
    start += static_cast<uint64_t>(step.move);
    holds.push_back({start, start + static_cast<uint64_t>(step.hold)});
    start += static_cast<uint64_t>(step.hold);
  }
  return holds;
}

// The capture scenes as shipped: each pose's key is its class, typed once the hand has held
// it 20 frames, and the hold leaves room for the 1001 samples: one a frame at the read pace,
// 200 frames (20 s) at the wall pace.
TEST(PoseKeys, TheCaptureScenesTypeEachPoseItsClassWithinItsHold) {
  for (const auto& [scene, room] : {std::pair{"capture.hands", 1001u + 20u},
                                    std::pair{"capture-wall.hands", 60u + 20u}}) {
    SCOPED_TRACE(scene);
    const auto steps = read_hand_script(std::string(SOURCE_DIR) + "/scenes/" + scene);
    const auto keys = pose_key_presses(steps);
    const auto holds = holds_of(steps);
    // An ASSERT, since the loop below indexes by key and a wrong count would make its other checks
    // meaningless.
    ASSERT_EQ(keys.size(), 6u);
    for (size_t n = 0; n < keys.size(); ++n) {
      // The scene must list the poses in the order of the enum, as the key typed is the step's
      // index and has to equal the pose's class.
      EXPECT_EQ(steps[n].pose, static_cast<Pose>(n));
      EXPECT_EQ(keys[n].key, std::to_string(n));
      EXPECT_EQ(keys[n].read, holds[n].from + kPoseKeySettle);
      EXPECT_GE(holds[n].to, keys[n].read + room);
    }
  }
}

TEST(PoseKeys, AShapesKeyIsItsNumberAmongTheShapes) {
  const auto keys = pose_key_presses({{Pose::point, 50, 0}, {Pose::open, 50, 3}, {Pose::two, 50, 3}});
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].key, "3");
  EXPECT_EQ(keys[0].read, 20u);
  EXPECT_EQ(keys[1].key, "0");
  // The first hold of 50 frames, the move of 3, then 20 frames of settling: the key falls at frame
  // 73.
  EXPECT_EQ(keys[1].read, 50u + 3 + 20);
  EXPECT_EQ(keys[2].key, "2");
}

TEST(PoseKeys, RefusesWhatWouldMislabelOrMissASample) {
  const struct {
    std::vector<HandStep> steps;
    std::string message;
  } cases[] = {
      {{{Pose::left, 50, 3}, {Pose::open, 50, 3}},
       "--pose-keys: the script holds places and shapes, whose keys overlap (0 is left and open); "
       "capture them in scripts of their own"},
      {{{Pose::left, 50, 3}, {Pose::centre, 20, 3}},
       "--pose-keys: step 2 holds its pose 20 frames; its key is typed after 20, within the hold"},
  };
  // In the second case a hold of exactly 20 frames is refused: the key would come at the hold's
  // end, not within it.
  for (const auto& c : cases) {
    try {
      pose_key_presses(c.steps);
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

// The option's own refusals, before anything runs.
TEST(PoseKeys, TheOptionNeedsAScriptAndNoKeysOfItsOwn) {
  const std::string script = "--hands=" + std::string(SOURCE_DIR) + "/scenes/capture.hands";
  const struct {
    std::vector<std::string> words;
    std::string message;
  } cases[] = {
      {{"--pose-keys"}, "--pose-keys: the keys come from a --hands script"},
      {{script, "--pose-keys", "--keys=0@5"},
       "--pose-keys: the script gives the keys; --keys and --keys-at go without it"},
      {{"--keys-at=frame", script, "--pose-keys"},
       "--pose-keys: the script gives the keys; --keys and --keys-at go without it"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> words{"handglow-sim"};
    words.insert(words.end(), c.words.begin(), c.words.end());
    words.insert(words.end(), {"--", "true"});
    // The pointers lead into the strings of `words`, so that vector must be complete before this
    // loop and outlive the call; adding a word later could move the strings.
    std::vector<char*> argv;
    for (auto& word : words) argv.push_back(word.data());
    try {
      parse_options(static_cast<int>(argv.size()), argv.data());
      ADD_FAILURE() << "accepted: " << c.message;
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
}

}  // namespace
