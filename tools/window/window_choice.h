// Choosing handglow's temperature window from recorded frames: the room's and the hand's
// temperatures, and a window whose silhouette threshold falls between them.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame_file.h"
#include "frame_render.h"

struct WindowChoice {
  double room;       // the room's level: the median of each frame's coolest quarter
  double room_top;   // its warmest pixels: the 95th percentile of the pixels below the hand
  double hand;       // the median hottest pixel of the frames with a warm object
  double hand_reached;  // the hottest pixel that three in four of those frames reach
  int frames;        // frames read
  int warm_frames;   // frames with a warm object in them
  int threshold;     // the whole degree from which the chosen window's silhouette is black
  TemperatureWindow window;
};

// Recordings that hold no warm object, or one too close to the room to be told from it.
class NoWarmObject : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The whole degree from which handglow's silhouette over window is black: the program's own
// rendering and silhouette of frames of one temperature, asked; none if no degree of the
// window's range that the sensor reads (-512 to 511.75 °C) is.
std::optional<int> silhouette_threshold(TemperatureWindow window);

// Whether a frame shows a warm object: its hottest pixel 2.5 °C or more above the frame's room
// (its 16th coolest pixel: the hand and wrist may cover up to three quarters of it).
bool holds_warm_object(const RawFrame& frame);

// Estimates the room and the hand and chooses the window. Throws NoWarmObject.
WindowChoice choose_window(const std::vector<RawFrame>& frames);

// The reasoning, in two lines, each ending in a newline.
std::string explain(const WindowChoice& choice);
