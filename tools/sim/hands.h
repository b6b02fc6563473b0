// Simulated hands: frames of a hand held over the sensor, in one of six places or as one of
// four shapes, with its wrist and forearm, in a room with warm things in it, read through the
// sensor's own noise and offsets.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "scene.h"

// The places, numbered as the demo model's classes, then the shapes, held over the middle.
enum class Pose {
  left = 0, centre = 1, right = 2, none = 3, raised = 4, lowered = 5,
  open = 6, fist = 7, two = 8, point = 9,
};

// One step of a hand script: move to the pose over `move` frames, then hold it `hold` frames.
struct HandStep {
  Pose pose;
  int hold;
  int move;
};

// What the room, the hand and the sensor are like; a bench varies them.
struct HandConditions {
  double room = 17.0;           // the room's mean reading, degrees
  double drift = 1.0;           // its slow swing, up to this many degrees each way
  double hand = 28.5;           // what a pixel the palm fills reads, degrees
  double size = 6.0;            // the open hand's span in sensor pixels: about 2 far, 8 near
  double tilt = 12.0;           // each hold's own rotation, up to this many degrees each way
  double sway = 1.0;            // the movement during a hold, 1 the usual amount, 0 none
  int objects = 1;              // warm things in the background
  double warmth = 3.5;          // how much warmer than the room they read
  double noise = 0.16;          // the sensor's noise (standard deviation) at 10 frames a second
  double offsets = 0.3;         // each pixel's own offset, up to this many degrees each way
  // How the shapes are held, for sessions as varied as real ones (the defaults: as above).
  bool arm = true;              // the wrist and forearm enter from the bottom edge; false: the
                                // hand floats over the sensor alone
  double wrist = 0;             // without the arm: the wrist seen below the palm, this many
                                // spans long (a real hand held over the sensor shows it)
  double x = 4.0, y = 3.8;      // where the shapes are held, sensor pixels from the top-left
  double wander = 0.35;         // each hold's own place, up to this many pixels each way
  double rise = -1;             // the same up and down alone; below 0: as wander (real hands
                                // held on move more sideways than up and down)
  double depth = 0.06;          // each hold's own distance, up to this share of the span
  double heat = 0.3;            // each hold's own warmth, up to this many degrees each way
  double fingers = 0.8;         // how much cooler than the palm the fingers read, degrees
  double rim = 0;               // how much cooler the palm's edge reads than its centre
  double walk = 0;              // 0: each hold's place, rotation, distance and warmth drawn
                                // anew; above 0: moved from the last hold's by up to this
                                // share of their ranges, as one hand held on and on moves
  uint64_t board = 0;           // the seed of the pixels' offsets, so that sessions share a
                                // board; 0: the hands' seed
};

// Reads "NAME=VALUE,..." with the names of HandConditions' fields. Throws std::runtime_error
// naming what it cannot use.
HandConditions parse_hand_conditions(const std::string& text);

// The most frames a hand script may come to (its moves and holds), all rendered at the start:
// 512 MB of frames.
constexpr uint64_t kMaxHandFrames = 1000000;

// Reads a hand script: a step a line, "POSE HOLD [MOVE]", POSE a name (left, centre, right,
// none, raised, lowered, open, fist, two, point) or a place's class number 0 to 5, HOLD and
// MOVE counts of frames (MOVE 3 when not given). Blank lines and text after '#' are skipped.
// Throws std::runtime_error with the file, line and reason on anything else.
std::vector<HandStep> read_hand_script(const std::string& path);

// Renders the script's frames. The same steps, seed and conditions give the same frames.
Scene hand_scene(const std::vector<HandStep>& steps, uint64_t seed,
                 const HandConditions& conditions = {});
