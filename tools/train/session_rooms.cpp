/*
 * Groups sessions into rooms by how close their temperature windows lie. session_windows reduces
 * the samples to a window per session, session_rooms numbers the rooms from those, and
 * alone_in_its_room queries the resulting list.
 */
#include "session_rooms.h"

#include <algorithm>
#include <cstdlib>

namespace {

bool one_room(const TemperatureWindow& a, const TemperatureWindow& b) {
  return one_room_windows(a.low, a.high, b.low, b.high);
}

}  // namespace

std::vector<std::optional<TemperatureWindow>> session_windows(const std::vector<Sample>& samples,
                                                              int sessions) {
  std::vector<std::optional<TemperatureWindow>> windows(static_cast<size_t>(sessions));
  // The last sample of a session decides, which is enough as its samples share one window.
  for (const Sample& sample : samples) windows[static_cast<size_t>(sample.session)] = sample.window;
  return windows;
}

std::vector<int> session_rooms(const std::vector<Sample>& samples, int sessions,
                               bool window_per_root) {
  if (!window_per_root) return {};
  if (std::any_of(samples.begin(), samples.end(), [](const Sample& s) { return !s.frame; })) {
    return {};
  }
  const auto windows = session_windows(samples, sessions);
  std::vector<int> rooms(static_cast<size_t>(sessions), -1);
  int count = 0;
  for (size_t s = 0; s < windows.size(); ++s) {
    if (!windows[s]) continue;  // a session with no samples has no room
    for (int room = 0; room < count && rooms[s] < 0; ++room) {
      bool fits = true;
      // Every member is compared, since closeness does not chain: A near B and B near C can leave
      // A and C too far apart.
      for (size_t t = 0; t < s; ++t) {
        if (rooms[t] == room && !one_room(*windows[s], *windows[t])) fits = false;
      }
      if (fits) rooms[s] = room;
    }
    if (rooms[s] < 0) rooms[s] = count++;
  }
  return rooms;
}

bool alone_in_its_room(const std::vector<int>& rooms, int session) {
  const auto at = static_cast<size_t>(session);
  // An empty list or a session without a room (-1) gives false.
  return at < rooms.size() && rooms[at] >= 0 &&
         std::count(rooms.begin(), rooms.end(), rooms[at]) == 1;
}
