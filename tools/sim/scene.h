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

// Reads a grid file (64 numbers, 8 a line) or a sequence file (64 numbers a line, one frame a
// line). Blank lines and text after '#' are skipped. Throws std::runtime_error with the file,
// line and reason on anything else.
Scene read_grid_file(const std::string& path);
// The error of a scene file: "PATH:LINE: WHY", or "PATH: WHY" for the file as a whole (line 0).
[[noreturn]] void scene_file_error(const std::string& path, int line, const std::string& why);
Scene read_sequence_file(const std::string& path);
