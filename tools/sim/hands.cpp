#include "hands.h"

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>

namespace {

struct Place {
  double x, y;  // the hand's centre, in sensor pixels: 0 to 8 across, 0 to 8 down
};

Place place_of(Pose pose) {
  switch (pose) {
    case Pose::left: return {1.7, 4.0};
    case Pose::centre: return {4.0, 4.0};
    case Pose::right: return {6.3, 4.0};
    case Pose::none: return {4.0, 11.5};  // out of view, below the sensor's field
    case Pose::raised: return {4.0, 1.7};
    case Pose::lowered: return {4.0, 6.3};
  }
  return {4.0, 11.5};
}

// A hand at gesture distance fills only part of a pixel's view: seen through the sensor it is
// an ellipse about 2.6 by 3.2 pixels whose fully covered pixels read near 29 degrees.
constexpr double kHalfWidth = 1.3;
constexpr double kHalfHeight = 1.6;
constexpr double kHandCelsius = 28.8;
// The room drifts between about 17 and 24 degrees, one sweep every kRoomPeriod frames.
constexpr double kRoomMiddle = 20.5;
constexpr double kRoomSwing = 3.5;
constexpr double kRoomPeriod = 400;
constexpr int kSubsamples = 8;  // per pixel and axis, for the covered share of each pixel

struct Hand {
  Place centre;
  double half_width, half_height, celsius;
};

// The share of pixel (px, py) that the hand covers.
double coverage(const Hand& hand, int px, int py) {
  int inside = 0;
  for (int sy = 0; sy < kSubsamples; ++sy) {
    for (int sx = 0; sx < kSubsamples; ++sx) {
      const double dx = (px + (sx + 0.5) / kSubsamples - hand.centre.x) / hand.half_width;
      const double dy = (py + (sy + 0.5) / kSubsamples - hand.centre.y) / hand.half_height;
      if (dx * dx + dy * dy <= 1.0) ++inside;
    }
  }
  return static_cast<double>(inside) / (kSubsamples * kSubsamples);
}

Frame render(Place centre, size_t n, uint64_t seed, const std::array<double, 64>& fixed_pattern,
             double room_phase) {
  std::seed_seq sequence{seed, static_cast<uint64_t>(n)};
  std::mt19937_64 random(sequence);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  const Hand hand{{centre.x + 0.3 * unit(random), centre.y + 0.3 * unit(random)},
                  kHalfWidth * (1 + 0.1 * unit(random)),
                  kHalfHeight * (1 + 0.1 * unit(random)),
                  kHandCelsius + 0.5 * unit(random)};
  const double room =
      kRoomMiddle + kRoomSwing * std::sin(2 * std::numbers::pi * (n / kRoomPeriod + room_phase));
  Frame frame;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const double share = coverage(hand, x, y);
      frame[8 * y + x] = room + share * (hand.celsius - room) + fixed_pattern[8 * y + x] +
                         0.5 * unit(random);
    }
  }
  return frame;
}

bool read_pose(const std::string& word, Pose* pose) {
  static const char* const names[] = {"left", "centre", "right", "none", "raised", "lowered"};
  for (int c = 0; c < 6; ++c) {
    if (word == names[c] || word == std::to_string(c)) {
      *pose = static_cast<Pose>(c);
      return true;
    }
  }
  return false;
}

bool read_count(const std::string& word, int* count) {
  size_t used = 0;
  try {
    *count = std::stoi(word, &used);
  } catch (const std::exception&) {
    return false;
  }
  return used == word.size() && *count >= 0;
}

}  // namespace

std::vector<HandStep> read_hand_script(const std::string& path) {
  std::ifstream in(path);
  if (!in) scene_file_error(path, 0, "cannot be read");
  std::vector<HandStep> steps;
  std::string text;
  for (int number = 1; std::getline(in, text); ++number) {
    std::istringstream words(text.substr(0, text.find('#')));
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.empty()) continue;
    HandStep step{Pose::none, 0, 3};
    if (fields.size() > 3) scene_file_error(path, number, "a step is POSE HOLD [MOVE]");
    if (!read_pose(fields[0], &step.pose)) {
      scene_file_error(path, number, "\"" + fields[0] + "\" is no pose (left, centre, right, none, raised, lowered)");
    }
    if (fields.size() < 2 || !read_count(fields[1], &step.hold) || step.hold == 0) {
      scene_file_error(path, number, "a step holds its pose for one frame or more");
    }
    if (fields.size() == 3 && !read_count(fields[2], &step.move)) {
      scene_file_error(path, number, "\"" + fields[2] + "\" is no count of frames");
    }
    steps.push_back(step);
  }
  if (in.bad()) scene_file_error(path, 0, "cannot be read");
  if (steps.empty()) scene_file_error(path, 0, "holds no step");
  return steps;
}

Scene hand_scene(const std::vector<HandStep>& steps, uint64_t seed) {
  std::mt19937_64 setup(seed);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  std::array<double, 64> fixed_pattern;  // each pixel's own small offset, for the whole run
  for (double& offset : fixed_pattern) offset = 0.2 * unit(setup);
  const double room_phase = 0.5 * (unit(setup) + 1.0);

  Scene scene;
  Place from = place_of(Pose::none);
  for (const HandStep& step : steps) {
    const Place to = place_of(step.pose);
    for (int i = 1; i <= step.move; ++i) {  // on the way, not yet there
      const double t = static_cast<double>(i) / (step.move + 1);
      const Place on_the_way{from.x + t * (to.x - from.x), from.y + t * (to.y - from.y)};
      scene.frames.push_back(render(on_the_way, scene.frames.size(), seed, fixed_pattern, room_phase));
    }
    for (int i = 0; i < step.hold; ++i) {
      scene.frames.push_back(render(to, scene.frames.size(), seed, fixed_pattern, room_phase));
    }
    from = to;
  }
  return scene;
}
