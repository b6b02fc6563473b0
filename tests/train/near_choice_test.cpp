// --near=auto: the bound only for one session, and for shapes where every session was recorded
// in one room, told by the windows each session's own recordings chose; and the rooms so told.
#include "near_choice.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A frame file's sample of session over window; a captured image's without a window.
Sample recorded(int session, TemperatureWindow window) {
  // Path, label and silhouette stay blank, so a case's outcome can rest only on the session, the
  // window and whether there is a frame.
  Sample sample{"", 0, {}};
  sample.session = session;
  // A frame of zeros is enough: its presence marks the sample as a recording's, and the
  // temperatures compared are the window's.
  sample.frame = RawFrame{};
  sample.window = window;
  return sample;
}

Sample captured(int session) {
  Sample sample{"", 0, {}};
  sample.session = session;
  return sample;
}

// Windows are compared end by end and the larger difference counts: 18,25 and 21,22 differ by 3 at
// both ends and still pass as one room, while 18,25 and 18,29 share their low end but differ by 4
// at the high one, which lifts the bound.
TEST(NearChoice, BoundsOnlyOneRoomsSessions) {
  const struct {
    const char* name;
    std::vector<Sample> samples;
    int sessions;
    // True where each session's window was chosen from its own recordings; with false, even equal
    // windows prove nothing about the rooms.
    bool per_root;
    // The bound in sensor pixels, or -1 for none.
    int pixels;
    // Null where the case checks the bound alone and leaves the wording open.
    const char* reason;
    bool one_place = true;
  } cases[] = {
      {"two days in one room", {recorded(0, {18, 25}), recorded(1, {17, 24})}, 2, true, 2,
       "2 sensor pixels: every session's window (18,25 17,24) is one room's, so no session shows "
       "another room"},
      {"ends three degrees apart", {recorded(0, {18, 25}), recorded(1, {21, 22}), recorded(2, {19, 25})},
       3, true, 2, nullptr},
      {"a warmer room",
       {recorded(0, {18, 25}), recorded(1, {17, 24}), recorded(2, {23, 29})}, 3, true, -1,
       "no bound: the sessions' windows (18,25 17,24 23,29) differ by up to 6 °C: more than one "
       "room, each of which the model learns"},
      {"ends four degrees apart", {recorded(0, {18, 25}), recorded(1, {18, 29})}, 2, true, -1, nullptr},
      {"a single session", {recorded(0, {18, 25}), recorded(0, {18, 25})}, 1, true, 2,
       "2 sensor pixels: a single session (window 18,25) shows no other room"},
      {"places, a single session", {recorded(0, {18, 25})}, 1, true, 2, nullptr, false},
      {"places, two days in one room", {recorded(0, {18, 25}), recorded(1, {17, 24})}, 2, true, -1,
       "no bound: the sessions' windows (18,25 17,24) are one room's, but the classes are told "
       "apart by place, which another room's hands keep", false},
      {"one window for every root", {recorded(0, {18, 25}), recorded(1, {18, 25})}, 2, false, -1,
       "no bound: only a window of each session's own (--window=auto) tells their rooms apart"},
      {"captured images beside frame files", {recorded(0, {18, 25}), captured(1)}, 2, true, -1,
       "no bound: captured images carry no temperatures to tell the sessions' rooms by"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NearChoice choice = choose_near(c.samples, c.sessions, c.per_root, c.one_place);
    EXPECT_EQ(choice.pixels, c.pixels);
    if (c.reason) {
      EXPECT_EQ(choice.reason, c.reason);
    }
  }
}

// Rooms by windows: a session joins a room only if it lies within 3 °C of each of its sessions.
TEST(SessionRooms, JoinsARoomWithinThreeDegreesOfEachOfItsSessions) {
  const struct {
    const char* name;
    std::vector<Sample> samples;
    int sessions;
    bool per_root;
    // One room number for each session, counted from 0 in order of first appearance; empty when
    // the rooms cannot be told. With windows 17,24, 20,27 and 14,21 the third is 3 °C from the
    // first but 6 from the second, so it opens room 1.
    std::vector<int> rooms;
  } cases[] = {
      {"two days in one room and a warmer room",
       {recorded(0, {18, 25}), recorded(1, {23, 29}), recorded(2, {17, 24})}, 3, true, {0, 1, 0}},
      {"near one session of a room, not the other",
       {recorded(0, {17, 24}), recorded(1, {20, 27}), recorded(2, {14, 21})}, 3, true, {0, 0, 1}},
      {"one window for every root", {recorded(0, {18, 25}), recorded(1, {23, 29})}, 2, false, {}},
      {"captured images", {recorded(0, {18, 25}), captured(1)}, 2, true, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(session_rooms(c.samples, c.sessions, c.per_root), c.rooms);
  }
  // Session 1 is the only one in room 1, whereas session 2 shares room 0 with session 0.
  EXPECT_TRUE(alone_in_its_room({0, 1, 0}, 1));
  EXPECT_FALSE(alone_in_its_room({0, 1, 0}, 2));
  // Without rooms no session counts as alone, and the index must not be looked up in the empty
  // list.
  EXPECT_FALSE(alone_in_its_room({}, 0));
}

}  // namespace
