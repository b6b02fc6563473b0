// Gestures the panel would show while the hand does not change. Each class directory of a
// session is one hand held in one shape (a recording or a capture), its frames in the order
// they were written; played from the start through the program's own confirmation rule, every
// confirmed change to a class other than the held one is a false gesture.
#pragma once

#include <string>
#include <vector>

#include "decision.h"
#include "sample_root.h"

struct FalseGestures {
  int count = 0;   // confirmed changes to a wrong class
  int frames = 0;  // frames played
};

// decisions[i] is the program's decision on samples[i].
FalseGestures count_false_gestures(const std::vector<Sample>& samples,
                                   const std::vector<Decision>& decisions);

// "false gestures in steady holds: N in M frames (X in ten minutes at the sensor's 10 frames
// a second)".
std::string false_gestures_line(const FalseGestures& found);
