// --near=auto: whether the sessions call for the bound on a frame's distance to training.
// Leaving sessions out calibrates a model for the shifts its sessions show among themselves. When
// every session was recorded in one room (the windows handglow-window's rule chose for each from
// its own recordings alike), or there is only one, none of them shows another room, and a warmer
// room's smaller, cut-off silhouettes would meet a model sure of itself: there the bound makes
// it unsure of them instead of confidently wrong. That is a danger of shapes, told apart by
// size and outline, which a warmer room's silhouettes turn round: classes told apart by place
// kept their places in another room, and with two sessions or more of one room the bound took
// a third of their sure answers and no mistake (one session alone still made some there). A
// model of several rooms' sessions lost sure answers in each of its rooms to the bound and no
// mistake; captured images carry no temperatures to tell a room by.
#pragma once

#include <string>
#include <vector>

#include "sample_root.h"
#include "session_rooms.h"

// The bound --near=auto sets: within 2 sensor pixels of the silhouettes and their shifts, another
// room's confident mistakes stayed at 3.2% or less, and the next session in the room kept most
// of its sure answers.
inline constexpr int kAutoNearPixels = 2;

struct NearChoice {
  int pixels;          // the bound; below 0 none
  std::string reason;  // why, for the trainer's "near: auto: ..." line
};

// From the samples of the sessions (their session numbers 0 to sessions - 1) as read, whether
// each root was rendered over its own window (--window=auto), and whether the classes' hands
// are held at one place (shapes, as --shift=auto's rule or --shift tells it).
NearChoice choose_near(const std::vector<Sample>& samples, int sessions, bool window_per_root,
                       bool one_place);
