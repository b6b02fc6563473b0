// Raw frames from the AMG8833 through the program's own link (start-up, frame read and
// messages as handglow's), at the sensor's pace: a new frame every 100 ms.
#pragma once

#include <csignal>
#include <ctime>

#include "frame_file.h"

// The program's start-up: opens and configures the link and reads a first frame. 0 on
// success, -1 on failure (after the program's messages); a missing device ends the process
// with status 1, as it ends handglow.
int start_sensor();

// Reads one frame; false on a failed transfer, after the program's message.
bool read_sensor_frame(RawFrame& quarters);

// Wakes once a sensor period, half a period after the sensor's frames turn over, so that each
// read gets a frame of its own: a wake-up that comes too late skips a frame rather than read
// one twice.
class SensorPace {
 public:
  SensorPace();  // the first wake-up half a period from now
  // Sleeps until the next wake-up; false, at once, when *stop is set (by a signal handler).
  bool wait(const volatile sig_atomic_t* stop);
  long periods_passed() const { return periods_; }  // wake-ups so far, skipped ones counted

 private:
  timespec next_{};
  long periods_ = 0;
};
