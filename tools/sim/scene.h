// Where the emulated sensor's frames come from: a constant temperature, an 8x8 grid file or a
// sequence file of one frame a line, all in degrees Celsius.
#pragma once

#include <array>
#include <string>
#include <vector>

using Frame = std::array<double, 64>;  // row-major, pixel 0 top-left

struct Scene {
  std::vector<Frame> frames;
  bool repeat = false;  // after the last frame: start again, or hold the last one

  const Frame& frame(size_t n) const;
};

Scene constant_scene(double celsius);

// Reads a grid file (64 numbers, 8 a line). Blank lines and text after '#' are skipped. Throws
// std::runtime_error with the file, line and reason on anything else.
Scene read_grid_file(const std::string& path);
// The error of a scene file: "PATH:LINE: WHY", or "PATH: WHY" for the file as a whole (line 0).
[[noreturn]] void scene_file_error(const std::string& path, int line, const std::string& why);
// Reads a frame file (frame_file.h: one frame of 64 temperatures a line), each value rounded
// to the sensor's 0.25 steps. Throws std::runtime_error (FrameFileError) as read_frame_file.
Scene read_sequence_file(const std::string& path);
