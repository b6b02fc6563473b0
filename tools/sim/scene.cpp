/*
 * Makes the scenes the sensor shows, from one temperature, a grid file or a sequence file, and
 * picks the frame for a given index. Grid files are read and checked here word by word, while
 * sequence files come through read_frame_file(). Errors found here go through scene_file_error(),
 * which throws with the path and line.
 */
#include "scene.h"

#include "frame_file.h"

#include <cmath>
#include <sstream>
#include <stdexcept>

namespace {

// What the sensor's 12-bit words can say: -512 to +511.75 degrees.
constexpr double kLowest = -512.0;
constexpr double kHighest = 511.75;
// Eight rows of eight values, with room for comments.
constexpr size_t kMaxGridBytes = 64 * 1024;

struct NumberedLine {
  int number;
  std::vector<double> values;
};

// The lines of a scene file that hold numbers, each with its line number.
std::vector<NumberedLine> read_numbers(const std::string& path) {
  LineReader in(path, kMaxGridBytes, kMaxFrameLine, "a grid file");
  std::vector<NumberedLine> lines;
  std::string text;
  bool whole = false;
  while (in.next(text, whole)) {
    const int number = in.number();
    text = text.substr(0, text.find('#'));
    std::istringstream words(text);
    NumberedLine line{number, {}};
    std::string word;
    while (words >> word) {
      size_t used = 0;
      double value = 0;
      try {
        value = std::stod(word, &used);
      } catch (const std::exception&) {
        // stod() throws when it finds no number or one out of range; a count of 0 makes the word
        // fail the next test.
        used = 0;
      }
      // stod() accepts a number with a tail, so "21.5C" uses 4 of 5 characters and is refused; it
      // also accepts "nan" and "inf".
      if (used != word.size() || !std::isfinite(value)) {
        scene_file_error(path, number, "\"" + word + "\" is not a temperature");
      }
      if (value < kLowest || value > kHighest) {
        scene_file_error(path, number, word + " lies outside the sensor's range of -512 to 511.75 degrees");
      }
      line.values.push_back(value);
    }
    // Blank and comment lines are dropped and do not count as grid rows.
    if (!line.values.empty()) lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace

void scene_file_error(const std::string& path, int line, const std::string& why) {
  throw std::runtime_error(path + (line > 0 ? ":" + std::to_string(line) : "") + ": " + why);
}

// With 3 frames, index 4 gives frame 1 when repeating and frame 2 when holding. Needs at least one
// frame.
const Frame& Scene::frame(size_t n) const {
  if (repeat) return frames[n % frames.size()];
  return frames[n < frames.size() ? n : frames.size() - 1];
}

Scene constant_scene(double celsius) {
  Frame frame;
  frame.fill(celsius);
  return Scene{{frame}};
}

Scene read_grid_file(const std::string& path) {
  const auto lines = read_numbers(path);
  Frame frame;
  size_t row = 0;
  for (const auto& line : lines) {
    if (line.values.size() != 8) {
      scene_file_error(path, line.number, "a grid row holds 8 temperatures, this one " +
                                  std::to_string(line.values.size()));
    }
    // Tested before the copy, which would otherwise write past the frame's end.
    if (row == 8) scene_file_error(path, line.number, "a grid has 8 rows; this is a ninth");
    std::copy(line.values.begin(), line.values.end(), frame.begin() + 8 * row);
    ++row;
  }
  if (row != 8) scene_file_error(path, 0, "a grid has 8 rows, this one " + std::to_string(row));
  return Scene{{frame}};
}

Scene read_sequence_file(const std::string& path) {
  Scene scene;
  for (const FrameLine& line : read_frame_file(path)) {
    Frame frame;
    for (size_t n = 0; n < frame.size(); ++n) frame[n] = celsius_of(line.quarters[n]);
    scene.frames.push_back(frame);
  }
  return scene;
}
