// The keys of a capture of each pose of a hand script, where the script itself puts them: a
// capture without a reader working out frame numbers.
#pragma once

#include <vector>

#include "hands.h"
#include "keys.h"

// Frames a pose has been held before its key is typed: the hand has settled into it.
constexpr int kPoseKeySettle = 20;

// One key a step, counted in the scene's frames (KeysAt::frame): the pose's class key once the
// hand has held the pose kPoseKeySettle frames. A place's key is its class number, 0 (left)
// to 5 (lowered); a shape's is its number among the shapes, 0 (open) to 3 (point), as a model
// of the shapes numbers them. Throws std::invalid_argument for a script that mixes places and
// shapes (two poses would share a key) and for a hold too short to reach its key.
std::vector<KeyPress> pose_key_presses(const std::vector<HandStep>& steps);
