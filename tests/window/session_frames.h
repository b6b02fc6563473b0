// Simulated recording sessions in two rooms, after what recordings of real hands show: a cool
// room (17.5 to 21 degrees) with a hand of 25.5 to 29 floating in the upper half, and a warm one
// (23 to 26) with a hand of 29 to 32, nearer, larger and often cut by the top edge. No arm: the
// hand floats over the sensor. Pixels at the hand's edge read in between.
#pragma once

#include <array>
#include <vector>

#include "frame_file.h"

struct SessionFrame {
  RawFrame quarters;
  std::array<double, 64> covered;  // the hand's share of each pixel's view
};

enum class Room { cool, warm };

// count frames of one session; the same room, count and seed give the same frames.
std::vector<SessionFrame> session_frames(Room room, int count, unsigned seed);
