/*
 * Chooses the bound by elimination: the cases are tried in order and the first that fits returns,
 * with a reason that quotes the windows where they were compared. Later cases rely on the earlier
 * ones having returned.
 */
#include "near_choice.h"

#include <algorithm>
#include <cstdlib>
#include <optional>

NearChoice choose_near(const std::vector<Sample>& samples, int sessions, bool window_per_root,
                       bool one_place) {
  if (!window_per_root) {
    return {-1, "no bound: only a window of each session's own (--window=auto) tells their rooms apart"};
  }
  const std::vector<int> rooms = session_rooms(samples, sessions, window_per_root);
  if (rooms.empty()) {
    return {-1, "no bound: captured images carry no temperatures to tell the sessions' rooms by"};
  }
  const auto windows = session_windows(samples, sessions);
  // Only for the message; the room numbers decide. Windows of 20 to 30 and 22 to 33 give 3, the
  // larger of the two ends' differences.
  int apart = 0;  // the farthest apart two sessions' low or high ends lie
  std::string listed;
  for (const auto& a : windows) {
    if (!a) continue;
    listed += (listed.empty() ? "" : " ") + window_text(*a);
    for (const auto& b : windows) {
      if (b) apart = std::max({apart, std::abs(a->low - b->low), std::abs(a->high - b->high)});
    }
  }
  // Rooms count from 0, so a number above 0 means a second room.
  if (std::any_of(rooms.begin(), rooms.end(), [](int room) { return room > 0; })) {
    return {-1, "no bound: the sessions' windows (" + listed + ") differ by up to " +
                    std::to_string(apart) + " °C: more than one room, each of which the model learns"};
  }
  const std::string bound = std::to_string(kAutoNearPixels) + " sensor pixels: ";
  // Tested before one_place, so a single session gets the bound even when its classes are told
  // apart by place.
  if (sessions == 1) {
    return {kAutoNearPixels, bound + "a single session (window " + listed + ") shows no other room"};
  }
  if (!one_place) {
    return {-1, "no bound: the sessions' windows (" + listed + ") are one room's, but the classes "
                "are told apart by place, which another room's hands keep"};
  }
  return {kAutoNearPixels, bound + "every session's window (" + listed +
                               ") is one room's, so no session shows another room"};
}
