// Gestures the panel would show while the hand does not change. Each class directory of a
// session is one hand held in one shape (a recording or a capture), its frames in the order
// they were written; played through the program's own confirmation rule from its start, as
// into a handglow started for that hold, whose first confident frame settles the panel without
// a gesture: every confirmed change after it is a gesture shown while the hand did not move,
// to a wrong class or back from one.
#pragma once

#include <string>
#include <vector>

#include "decision.h"
#include "sample_root.h"

// handglow's loop makes about 180 passes a second, on the board as on a PC, against the
// sensor's 10 frames: it sees each frame 18 times. So a frame of a recording is 18 sightings
// of its silhouette, and one confident frame of a wrong class is a false gesture by itself;
// a captured sample is one pass's silhouette, one sighting.
inline constexpr int kPassesPerFrame = 18;
inline constexpr double kPassesPerSecond = 10.0 * kPassesPerFrame;

struct FalseGestures {
  int count = 0;   // confirmed changes
  int passes = 0;  // the loop's passes played
};

// decisions[i] is the program's decision on samples[i].
FalseGestures count_false_gestures(const std::vector<Sample>& samples,
                                   const std::vector<Decision>& decisions);

// "false gestures in steady holds: N in S s (X in ten minutes)".
std::string false_gestures_line(const FalseGestures& found);
