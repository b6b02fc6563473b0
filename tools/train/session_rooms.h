// Which sessions were recorded in one room, told by the windows that handglow-window's rule chose
// for each from its own recordings (--window=auto): a warmer room's window lies higher.
#pragma once

#include <optional>
#include <vector>

#include "model_window.h"  // kOneRoomDegrees
#include "sample_root.h"

// The window each session's samples were rendered over (numbered 0 to sessions - 1), none for a
// session without samples.
std::vector<std::optional<TemperatureWindow>> session_windows(const std::vector<Sample>& samples,
                                                              int sessions);

// The room of each session (numbered 0 to sessions - 1), in the order the sessions first show a
// room: a session joins the first room whose every session's window lies within kOneRoomDegrees
// of its own at both ends. Empty when the rooms cannot be told: one window for every root
// (window_per_root false), or a session of captured images, which carry no temperatures.
std::vector<int> session_rooms(const std::vector<Sample>& samples, int sessions,
                               bool window_per_root);

// Whether session's room holds no other session of rooms (session_rooms' result).
bool alone_in_its_room(const std::vector<int>& rooms, int session);
