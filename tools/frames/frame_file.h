// Frame files: raw sensor frames as handglow-record writes them and handglow-sim, the trainer
// and handglow-window read them. One frame a line, 64 temperatures in degrees Celsius row by
// row from the top-left pixel, comma-separated, in the sensor's 0.25-degree steps; lines
// starting with '#' are comments.
#pragma once

#include <array>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "amg8833_registers.h"
#include "input_file.h"

// One frame in the sensor's quarter degrees.
using RawFrame = std::array<int, kSensorPixels>;

struct FrameLine {
  int line;  // where the frame was in its file, from 1
  RawFrame quarters;
};

// "PATH:LINE: WHY", or "PATH: WHY" about the file as a whole (line 0).
using FrameFileError = InputError;

// What a frame file may hold: a frame line is a few hundred bytes (64 values of up to 7
// characters), and 100000 frames are 2 h 46 min at the sensor's pace. Beyond them a file is
// refused before it costs more than some tens of megabytes.
constexpr size_t kMaxFrameLine = 4096;
constexpr int kMaxFrames = 100000;
constexpr size_t kMaxFrameFileBytes = kMaxFrames * size_t{1024};

// Reads every frame of a file, or throws FrameFileError naming the first line it cannot use:
// a count of values other than 64, text that is not a number, a value the sensor's 12-bit
// register cannot hold (below -512 or above 511.75), a last line cut short (no newline and
// fewer than 64 values), a file without frames, a line or a file beyond the bounds above, and
// anything but a regular file (a directory, FIFO or device is never opened for reading), what
// is not text of lines (text_fault) and a spreadsheet's ';' or decimal commas, each named.
// Values between the 0.25 steps are rounded to the nearest; blanks around the values, CRLF
// line ends and blank-separated values (when a line has no comma) and a UTF-8 byte-order mark
// are accepted, and '#' starts a comment anywhere on a line.
std::vector<FrameLine> read_frame_file(const std::string& path);
// The same for text already read; name stands for the file in messages.
std::vector<FrameLine> parse_frame_text(std::string_view text, const std::string& name);

// Whether a file's first bytes are text rather than an image (JPEG or PNG, by their magic
// numbers): the trainer tells frame files from captured samples by this, not by the name.
// UTF-16 (by its byte-order mark) counts as text, so that the frame file's reader names it.
bool looks_like_text(std::string_view head);
// False for anything but a regular file, which is never opened.
bool is_frame_file(const std::string& path);

// One frame as a line of a frame file, without the newline: "22.25,22,21.75,...".
std::string format_frame(const RawFrame& quarters);

inline double celsius_of(int quarters) { return quarters / 4.0; }
