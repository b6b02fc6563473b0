// Variations of a recorded frame in the temperature domain, as another day would give it: the
// room and the hand warmer or cooler, the hand nearer or farther (its size, by resampling the
// field), moved and turned by less than a sensor pixel, so that edge pixels read the share of
// the hand they see; each pixel's own offset, the sensor's noise in its 0.25-degree steps, and
// the window moved by a degree. The silhouette is then the program's own rendering of it.
#pragma once

#include <cstdint>
#include <opencv2/core.hpp>

#include "frame_render.h"

struct FrameVariation {
  bool on = false;
  double room = 1.5;       // the room warmer or cooler by up to this, degrees
  double contrast = 0.2;   // the hand's warmth above the room scaled by up to this share
  double size = 0.2;       // the hand's size scaled by a factor of up to 1 + this either way
  double shift = 0.5;      // moved by up to this many sensor pixels each way
  double angle = 10;       // turned by up to this many degrees
  double offsets = 0.2;    // each pixel's own offset, up to this many degrees either way
  double noise = 0.16;     // the data sheet's noise at 10 frames a second, degrees
  int window = 1;          // each end of the window moved by up to this many degrees
};

// The size and place ranges for classes held at one place and told apart by shape: on simulated
// sessions like real ones, trained and calibrated on these, models were at most 4-7% confidently
// wrong on another recording of their room where they had been 16-19%, about as often sure and
// right; classes told apart by place lost a fifth of their sure answers, and keep
// FrameVariation's.
inline constexpr double kOnePlaceSize = 0.3;
inline constexpr double kOnePlacePlace = 0.75;

// Another day's hand alone: its size, place and angle, each pixel's offset and the noise; the
// room, the hand's warmth and the window as recorded (with a window per root those are the
// session's own already).
inline FrameVariation shape_variation() {
  FrameVariation shape;
  shape.room = shape.contrast = 0;
  shape.window = 0;
  return shape;
}

// A variation of frame drawn with the generator seeded by seed: the same frame, settings and
// seed give the same variation.
RawFrame vary_frame(const RawFrame& frame, const FrameVariation& variation, uint64_t seed);
// The window moved as the variation allows, never emptied or turned round.
TemperatureWindow vary_window(TemperatureWindow window, const FrameVariation& variation,
                              uint64_t seed);
// The silhouette of a variation of frame over a variation of window: the program's rendering.
cv::Mat varied_silhouette(const RawFrame& frame, TemperatureWindow window,
                          const FrameVariation& variation, uint64_t seed);
