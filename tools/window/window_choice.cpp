#include "window_choice.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr int kWarmQuarters = 10;   // a warm object reads 2.5 degrees or more above its frame's room
constexpr int kRoomRank = 15;       // each frame's coolest quarter: 16 of its 64 pixels
constexpr double kRoomTopShare = 0.95;
// The hand the threshold must stay below: the hottest pixel that three warm frames of four
// reach. Below the median, so that a session whose hand reads only a few degrees above a warm
// room, or shows as a pixel or two, is not left white in half of its frames.
constexpr double kHandReachedShare = 0.25;
constexpr double kHandShare = 0.5;  // where between the room and the hand the threshold goes

double median(std::vector<int> values) {
  std::sort(values.begin(), values.end());
  const size_t n = values.size();
  return (values[(n - 1) / 2] + values[n / 2]) / 8.0;  // quarters to degrees
}

double share(std::vector<int> values, double fraction) {
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(fraction * values.size()));
  return celsius_of(values[at]);
}

std::string degrees(double celsius) {
  char text[32];
  snprintf(text, sizeof text, "%.2f", celsius);
  std::string s = text;
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s + " °C";
}

}  // namespace

std::optional<int> silhouette_threshold(TemperatureWindow window) {
  // Only the whole degrees the sensor reads, a render each: a wide window would take one per
  // degree, four billion for the widest. A window's end beyond them counts as the reading
  // nearest it (every reading lies above a window below the sensor's range).
  const auto reading = [](int c) { return std::clamp(c, kLowestQuarters / 4, kHighestQuarters / 4); };
  const int low = reading(std::min(window.low, window.high));
  const int high = reading(std::max(window.low, window.high));
  for (int c = low; c <= high; ++c) {
    RawFrame frame;
    frame.fill(4 * c);
    if (silhouette_of_frame(frame, window).at<unsigned char>(0, 0) == 0) return c;
  }
  return std::nullopt;
}

bool holds_warm_object(const RawFrame& frame) {
  RawFrame sorted = frame;
  std::sort(sorted.begin(), sorted.end());
  return sorted.back() - sorted[kRoomRank] >= kWarmQuarters;
}

WindowChoice choose_window(const std::vector<RawFrame>& frames) {
  WindowChoice choice{};
  choice.frames = static_cast<int>(frames.size());
  std::vector<int> rooms, hottest, background;
  for (const RawFrame& frame : frames) {
    RawFrame sorted = frame;
    std::sort(sorted.begin(), sorted.end());
    rooms.push_back(sorted[kRoomRank]);
    const bool warm = holds_warm_object(frame);
    // The room is what lies below half-way to the frame's warm object; all of a frame without.
    const int cut = warm ? (sorted[kRoomRank] + sorted.back()) / 2 : sorted.back() + 1;
    for (int q : sorted) {
      if (q < cut) background.push_back(q);
    }
    if (warm) hottest.push_back(sorted.back());
  }
  if (frames.empty()) throw NoWarmObject("no frames");
  choice.room = median(rooms);
  choice.room_top = share(background, kRoomTopShare);
  choice.warm_frames = static_cast<int>(hottest.size());
  if (hottest.empty()) {
    int top = kLowestQuarters;
    for (const RawFrame& frame : frames) top = std::max(top, *std::max_element(frame.begin(), frame.end()));
    throw NoWarmObject("no warm object: no frame's hottest pixel reads 2.5 °C above its room (room " +
                       degrees(choice.room) + ", hottest pixel of all " + degrees(celsius_of(top)) + ")");
  }
  choice.hand = median(hottest);
  choice.hand_reached = share(hottest, kHandReachedShare);
  // Half-way from the room to the hand, on a whole degree strictly above the room's warmest
  // pixels and at most the hand that most frames reach: the same share of the room-to-hand span
  // in any room, so that sessions of a cool and of a warm room cut alike silhouettes.
  const int lowest = static_cast<int>(std::floor(choice.room_top)) + 1;
  const int highest = static_cast<int>(std::floor(choice.hand_reached));
  if (lowest > highest) {
    throw NoWarmObject("no warm object that the silhouette can tell from the room: the hand reads " +
                       degrees(choice.hand_reached) + " in three frames of four, the room's warmest pixels " +
                       degrees(choice.room_top));
  }
  const int target = std::clamp(
      static_cast<int>(std::lround(choice.room + kHandShare * (choice.hand - choice.room))), lowest, highest);
  // A window from just below the room whose threshold, as the program renders it, is target;
  // the nearest low end to that, then the narrowest.
  const int preferred_low = static_cast<int>(std::floor(choice.room)) - 1;
  for (int offset = 0; offset <= 8; ++offset) {
    for (int low : {preferred_low - offset, preferred_low + offset}) {
      if (low >= target) continue;
      for (int high = target + 1; high <= target + 4 * (target - low) + 4; ++high) {
        const TemperatureWindow window{low, high};
        if (silhouette_threshold(window) == target) {
          choice.threshold = target;
          choice.window = window;
          return choice;
        }
      }
    }
  }
  throw NoWarmObject("no window puts the silhouette's threshold at " + degrees(target));
}

std::string explain(const WindowChoice& c) {
  return "room " + degrees(c.room) + " (its warmest pixels " + degrees(c.room_top) + "), hand " +
         degrees(c.hand) + " (the hottest pixel, median of the " + std::to_string(c.warm_frames) +
         " of " + std::to_string(c.frames) + " frames with a warm object)\n" + "window " +
         std::to_string(c.window.low) + " to " + std::to_string(c.window.high) +
         ": the silhouette is black from " + degrees(c.threshold) +
         " on, half-way from the room to the hand, above the room's warmest pixels and at most the "
         "hand of three frames in four (" + degrees(c.hand_reached) + ")\n";
}
