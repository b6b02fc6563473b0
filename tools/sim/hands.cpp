#include "hands.h"

#include <charconv>
#include <cmath>
#include <iomanip>
#include <numbers>
#include <random>
#include <sstream>
#include <stdexcept>

#include "frame_file.h"
#include "hand_shapes.h"

namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRoomPeriod = 400;  // frames of one sweep of the room's drift
constexpr int kSubsamples = 10;      // per pixel and axis
// A pixel's view reaches a little into its neighbours' (the lens is no sharp square), so a
// hand's edge shows in two pixels, each reading in between.
constexpr double kSpread = 0.1;
// A pose's place is the middle of the hand, between the palm's centre and the fingertips.
constexpr double kMiddle = 0.15;

// Draws from the engine directly: the standard's distributions differ between libraries, and
// the same seed must give the same frames everywhere.
class Random {
 public:
  explicit Random(std::seed_seq& sequence) : engine_(sequence) {}
  explicit Random(uint64_t seed) : engine_(seed) {}
  double unit() { return static_cast<double>(engine_() >> 11) * 0x1.0p-53; }  // [0, 1)
  double either(double amount) { return amount * (2 * unit() - 1); }          // [-a, a)
  double gauss(double deviation) {  // Box-Muller
    const double radius = std::sqrt(-2 * std::log(1 - unit()));
    return deviation * radius * std::cos(2 * kPi * unit());
  }

 private:
  std::mt19937_64 engine_;
};

// Where a pose holds the hand, in sensor pixels (0 to 8 across and down), and which shape.
struct Place {
  double x, y;
  Shape shape;
};

Place place_of(Pose pose, const HandConditions& c) {
  switch (pose) {
    case Pose::left: return {1.7, 4.0, Shape::flat};
    case Pose::centre: return {4.0, 4.0, Shape::flat};
    case Pose::right: return {6.3, 4.0, Shape::flat};
    case Pose::none: return {4.0, 12.5, Shape::flat};  // out of view, below the sensor's field
    case Pose::raised: return {4.0, 1.7, Shape::flat};
    case Pose::lowered: return {4.0, 6.3, Shape::flat};
    case Pose::open: return {c.x, c.y, Shape::open};
    case Pose::fist: return {c.x, c.y, Shape::fist};
    case Pose::two: return {c.x, c.y, Shape::two};
    case Pose::point: return {c.x, c.y, Shape::point};
  }
  return {4.0, 12.5, Shape::flat};
}

// The hand as one frame sees it.
struct Placement {
  double x, y;       // the middle of the hand, sensor pixels
  double angle;      // radians clockwise; 0 has the fingers pointing up
  double span;       // the open hand's span, sensor pixels
  double celsius;    // the palm's reading
  Shape shape;
};

// How a hold differs from the pose's own place, rotation, distance and warmth: each from -1 to
// 1, a share of its range.
using HoldOffsets = std::array<double, 5>;

// Each hold's offsets: drawn anew, or with `walk` moved from the last hold's, turned back at
// the ends of their ranges.
HoldOffsets next_offsets(const HoldOffsets& last, bool first, double walk, Random& random) {
  HoldOffsets next;
  for (size_t k = 0; k < next.size(); ++k) {
    if (first || walk == 0) {
      next[k] = random.either(1);
      continue;
    }
    double v = last[k] + random.either(walk);
    while (v > 1 || v < -1) v = v > 1 ? 2 - v : -2 - v;
    next[k] = v;
  }
  return next;
}

// One hold of a pose: the arm comes from an elbow below and to the right of the frame, and
// every hold is a little different in place, rotation, distance and warmth.
Placement hold_of(Pose pose, const HandConditions& c, double hand_celsius, const HoldOffsets& d) {
  const Place place = place_of(pose, c);
  const double elbow_x = 4 + 0.5 * (place.x - 4) + 1.0, elbow_y = 14;
  Placement p;
  p.x = place.x + c.wander * d[0];
  p.y = place.y + (c.rise < 0 ? c.wander : c.rise) * d[1];
  p.angle = std::atan2(place.x - elbow_x, elbow_y - place.y) + c.tilt * d[2] * kPi / 180;
  p.span = c.size * (1 + c.depth * d[3]);
  p.celsius = hand_celsius + c.heat * d[4];
  p.shape = place.shape;
  return p;
}

Placement between(const Placement& a, const Placement& b, double t) {
  auto mix = [t](double x, double y) { return x + t * (y - x); };
  return {mix(a.x, b.x), mix(a.y, b.y), mix(a.angle, b.angle), mix(a.span, b.span),
          mix(a.celsius, b.celsius), t < 0.5 ? a.shape : b.shape};
}

struct WarmThing {
  double x, y, radius, warmth;
};

// What stays the same for the whole run: the room's gradient and warm things, the pixels'
// offsets, and the phases of the drift and the sway.
struct Setting {
  HandConditions conditions;
  std::array<std::vector<HandPart>, 5> parts;  // each shape's, built as the conditions say
  double hand_celsius;
  double gradient_x, gradient_y;
  std::vector<WarmThing> things;
  std::array<double, 64> offsets;
  double room_phase;
  std::array<double, 6> sway_phase;
};

Setting setting_of(const HandConditions& c, Random& random) {
  Setting s{c, {}, c.hand + random.either(0.4), random.either(0.5), random.either(0.5), {}, {}, 0, {}};
  for (int shape = 0; shape < 5; ++shape) {
    s.parts[shape] = hand_parts(static_cast<Shape>(shape), {c.arm, c.fingers, c.rim, c.wrist});
  }
  for (int i = 0; i < c.objects; ++i) {
    s.things.push_back({0.5 + 7 * random.unit(), 0.5 + 7 * random.unit(),
                        0.3 + 0.5 * random.unit(), c.warmth * (0.6 + 0.8 * random.unit())});
  }
  for (double& offset : s.offsets) offset = random.either(c.offsets);
  if (c.board != 0) {  // another board's own offsets, the same in every session it records
    Random board(c.board);
    for (double& offset : s.offsets) offset = board.either(c.offsets);
  }
  s.room_phase = random.unit();
  for (double& phase : s.sway_phase) phase = 2 * kPi * random.unit();
  return s;
}

// The small movements of a hand held still: slow wander, a little turning, a little nearer
// and farther.
Placement swayed(Placement p, const Setting& s, double n) {
  const double a = s.conditions.sway;
  const auto& phase = s.sway_phase;
  auto wave = [n](double period, double at) { return std::sin(2 * kPi * n / period + at); };
  p.x += 0.2 * a * (wave(37, phase[0]) + 0.5 * wave(11, phase[1]));
  p.y += 0.2 * a * (wave(43, phase[2]) + 0.5 * wave(13, phase[3]));
  p.angle += a * 4 * kPi / 180 * wave(31, phase[4]);
  p.span *= 1 + 0.03 * a * wave(53, phase[5]);
  return p;
}

double background(const Setting& s, double room, double x, double y) {
  double t = room + s.gradient_x * (x - 4) / 4 + s.gradient_y * (y - 4) / 4;
  for (const WarmThing& thing : s.things) {
    const double dx = x - thing.x, dy = y - thing.y;
    if (dx * dx + dy * dy <= thing.radius * thing.radius) t += thing.warmth;
  }
  return t;
}

// Renders at kSubsamples x kSubsamples points a pixel, then averages each pixel's view.
Frame render(const Placement& hand, const Setting& s, size_t n, uint64_t seed) {
  std::seed_seq sequence{seed, static_cast<uint64_t>(n)};
  Random random(sequence);
  const HandConditions& c = s.conditions;
  const double room = c.room + c.drift * std::sin(2 * kPi * (n / kRoomPeriod + s.room_phase));
  const double palm = hand.celsius + random.either(0.1);
  const double across_x = std::cos(hand.angle) / hand.span, across_y = std::sin(hand.angle) / hand.span;
  const double up_x = std::sin(hand.angle) / hand.span, up_y = -std::cos(hand.angle) / hand.span;
  const std::vector<HandPart>& parts = s.parts[static_cast<int>(hand.shape)];
  constexpr double kStep = (1 + 2 * kSpread) / kSubsamples;
  Frame frame;
  for (int py = 0; py < 8; ++py) {
    for (int px = 0; px < 8; ++px) {
      double sum = 0;
      for (int sy = 0; sy < kSubsamples; ++sy) {
        const double y = py - kSpread + (sy + 0.5) * kStep;
        for (int sx = 0; sx < kSubsamples; ++sx) {
          const double x = px - kSpread + (sx + 0.5) * kStep;
          const double dx = x - hand.x, dy = y - hand.y;
          const double cooler = hand_point(parts, dx * across_x + dy * across_y, dx * up_x + dy * up_y + kMiddle);
          sum += cooler >= 0 ? palm - cooler : background(s, room, x, y);
        }
      }
      frame[8 * py + px] =
          sum / (kSubsamples * kSubsamples) + s.offsets[8 * py + px] + random.gauss(c.noise);
    }
  }
  return frame;
}

bool read_pose(const std::string& word, Pose* pose) {
  static const char* const names[] = {"left", "centre", "right", "none",  "raised",
                                      "lowered", "open", "fist",  "two",   "point"};
  for (int c = 0; c < 10; ++c) {
    if (word == names[c] || (c < 6 && word == std::to_string(c))) {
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

[[noreturn]] void out_of_range(const std::string& name, const std::string& text, const char* what,
                               double low, double high) {
  std::ostringstream why;
  why << std::setprecision(10) << name << "=" << text << ": " << what << " from " << low << " to "
      << high << " expected";
  throw std::runtime_error(why.str());
}

double read_value(const std::string& name, const std::string& text, double low, double high) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() ||
      !(value >= low && value <= high)) {
    out_of_range(name, text, "a number", low, high);
  }
  return value;
}

// A count: a fraction would be cut off without a word.
double read_whole(const std::string& name, const std::string& text, double low, double high) {
  const double value = read_value(name, text, low, high);
  if (value != std::floor(value)) out_of_range(name, text, "a whole number", low, high);
  return value;
}

bool read_switch(const std::string& name, const std::string& text) {
  if (text != "0" && text != "1") throw std::runtime_error(name + "=" + text + ": 0 or 1 expected");
  return text == "1";
}

}  // namespace

HandConditions parse_hand_conditions(const std::string& text) {
  HandConditions c;
  // Nothing given is no condition set: an empty variable's mistake, not the defaults asked for.
  if (text.empty()) throw std::runtime_error("NAME=VALUE,... expected, not nothing");
  std::istringstream items(text);
  for (std::string item; std::getline(items, item, ',');) {
    const size_t equals = item.find('=');
    const std::string name = item.substr(0, equals);
    const std::string value = equals == std::string::npos ? "" : item.substr(equals + 1);
    if (name == "room") c.room = read_value(name, value, -20, 60);
    else if (name == "drift") c.drift = read_value(name, value, 0, 20);
    else if (name == "hand") c.hand = read_value(name, value, -20, 80);
    else if (name == "size") c.size = read_value(name, value, 1, 20);
    else if (name == "tilt") c.tilt = read_value(name, value, 0, 90);
    else if (name == "sway") c.sway = read_value(name, value, 0, 5);
    else if (name == "objects") c.objects = static_cast<int>(read_whole(name, value, 0, 10));
    else if (name == "warmth") c.warmth = read_value(name, value, 0, 60);
    else if (name == "noise") c.noise = read_value(name, value, 0, 5);
    else if (name == "offsets") c.offsets = read_value(name, value, 0, 5);
    else if (name == "arm") c.arm = read_switch(name, value);
    else if (name == "x") c.x = read_value(name, value, -4, 12);
    else if (name == "y") c.y = read_value(name, value, -4, 12);
    else if (name == "wander") c.wander = read_value(name, value, 0, 8);
    else if (name == "depth") c.depth = read_value(name, value, 0, 0.9);
    else if (name == "heat") c.heat = read_value(name, value, 0, 20);
    else if (name == "fingers") c.fingers = read_value(name, value, 0, 20);
    else if (name == "rise") c.rise = read_value(name, value, 0, 8);
    else if (name == "rim") c.rim = read_value(name, value, 0, 20);
    else if (name == "walk") c.walk = read_value(name, value, 0, 1);
    else if (name == "wrist") c.wrist = read_value(name, value, 0, 1);
    else if (name == "board") c.board = static_cast<uint64_t>(read_whole(name, value, 0, 1e9));
    else {
      throw std::runtime_error("\"" + item + "\" is none of room, drift, hand, size, tilt, sway, "
                               "objects, warmth, noise, offsets, arm, x, y, wander, depth, heat, "
                               "rise, fingers, rim, walk, wrist, board");
    }
  }
  return c;
}

std::vector<HandStep> read_hand_script(const std::string& path) {
  // A step a line of a few words: a megabyte is some 100000 steps.
  LineReader in(path, 1 << 20, kMaxFrameLine, "a hand script");
  std::vector<HandStep> steps;
  uint64_t frames = 0;
  std::string text;
  bool whole = false;
  while (in.next(text, whole)) {
    const int number = in.number();
    std::istringstream words(text.substr(0, text.find('#')));
    std::vector<std::string> fields;
    for (std::string word; words >> word;) fields.push_back(word);
    if (fields.empty()) continue;
    HandStep step{Pose::none, 0, 3};
    if (fields.size() > 3) scene_file_error(path, number, "a step is POSE HOLD [MOVE]");
    if (!read_pose(fields[0], &step.pose)) {
      scene_file_error(path, number, "\"" + fields[0] + "\" is no pose (left, centre, right, none, "
                                     "raised, lowered, open, fist, two, point)");
    }
    if (fields.size() < 2 || !read_count(fields[1], &step.hold) || step.hold == 0) {
      scene_file_error(path, number, "a step holds its pose for one frame or more");
    }
    if (fields.size() == 3 && !read_count(fields[2], &step.move)) {
      scene_file_error(path, number, "\"" + fields[2] + "\" is no count of frames");
    }
    // Every frame is rendered before the program starts: a count mistyped by a few digits
    // would take hours and all the memory there is.
    frames += static_cast<uint64_t>(step.hold) + static_cast<uint64_t>(step.move);
    if (frames > kMaxHandFrames) {
      scene_file_error(path, number, "the script comes to more than " + std::to_string(kMaxHandFrames) +
                                         " frames here, more than a day at the sensor's 10 a second");
    }
    steps.push_back(step);
  }
  if (steps.empty()) scene_file_error(path, 0, "holds no step");
  return steps;
}

Scene hand_scene(const std::vector<HandStep>& steps, uint64_t seed,
                 const HandConditions& conditions) {
  Random setup(seed);
  const Setting setting = setting_of(conditions, setup);
  Scene scene;
  HoldOffsets offsets = next_offsets({}, true, conditions.walk, setup);
  Placement from = hold_of(Pose::none, conditions, setting.hand_celsius, offsets);
  bool first = true;  // the hand's first hold after it came into view
  auto add = [&](const Placement& p) {
    const size_t n = scene.frames.size();
    scene.frames.push_back(render(swayed(p, setting, static_cast<double>(n)), setting, n, seed));
  };
  for (const HandStep& step : steps) {
    offsets = next_offsets(offsets, first, conditions.walk, setup);
    first = false;
    const Placement to = hold_of(step.pose, conditions, setting.hand_celsius, offsets);
    for (int i = 1; i <= step.move; ++i) add(between(from, to, static_cast<double>(i) / (step.move + 1)));
    for (int i = 0; i < step.hold; ++i) add(to);
    from = to;
  }
  return scene;
}
