// Simulated hands: frames of a hand held over the sensor in one of six poses, rendered at the
// sensor's own 8x8 resolution the way the real part sees it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene.h"

// The poses, numbered as the demo model's classes.
enum class Pose { left = 0, centre = 1, right = 2, none = 3, raised = 4, lowered = 5 };

// One step of a hand script: move to the pose over `move` frames, then hold it `hold` frames.
struct HandStep {
  Pose pose;
  int hold;
  int move;
};

// Reads a hand script: a step a line, "POSE HOLD [MOVE]", POSE a name (left, centre, right,
// none, raised, lowered) or its class number, HOLD and MOVE counts of frames (MOVE 3 when not
// given). Blank lines and text after '#' are skipped. Throws std::runtime_error with the file,
// line and reason on anything else.
std::vector<HandStep> read_hand_script(const std::string& path);

// Renders the script's frames. The same steps and seed give the same frames.
Scene hand_scene(const std::vector<HandStep>& steps, uint64_t seed);
