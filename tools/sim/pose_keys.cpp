/*
 * Works out when to type the key of each step of a hand script, by adding up the steps' frames.
 */
#include "pose_keys.h"

#include <stdexcept>
#include <string>

namespace {

// Relies on the order of Pose: the places come before open, the shapes from open on.
bool is_shape(Pose pose) { return static_cast<int>(pose) >= static_cast<int>(Pose::open); }

int key_of(Pose pose) {
  const int number = static_cast<int>(pose);
  return is_shape(pose) ? number - static_cast<int>(Pose::open) : number;
}

}  // namespace

std::vector<KeyPress> pose_key_presses(const std::vector<HandStep>& steps) {
  std::vector<KeyPress> keys;
  uint64_t start = 0;  // the step's first frame
  for (size_t n = 0; n < steps.size(); ++n) {
    const HandStep& step = steps[n];
    if (is_shape(step.pose) != is_shape(steps.front().pose)) {
      throw std::invalid_argument(
          "--pose-keys: the script holds places and shapes, whose keys overlap (0 is left and "
          "open); capture them in scripts of their own");
    }
    // A hold of exactly 20 is refused too: the key would fall on the next step's first frame.
    if (step.hold <= kPoseKeySettle) {
      throw std::invalid_argument("--pose-keys: step " + std::to_string(n + 1) + " holds its pose " +
                                  std::to_string(step.hold) + " frames; its key is typed after " +
                                  std::to_string(kPoseKeySettle) + ", within the hold");
    }
    // Steps of move 10, hold 40 and move 5, hold 30 give keys at 30 and 75 (50 + 5 + 20).
    const uint64_t settled = start + static_cast<uint64_t>(step.move) + kPoseKeySettle;
    keys.push_back({std::to_string(key_of(step.pose)), settled});
    start += static_cast<uint64_t>(step.move + step.hold);
  }
  return keys;
}
