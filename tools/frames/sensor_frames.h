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

// Wakes once a sensor period, half a period after the sensor's frames turn over (counted from
// the start-up read), so that each read gets a frame of its own: the next wake-up is in the
// period after the one in which the last read ended, so a read that came late skips a frame
// rather than read one twice.
class SensorPace {
 public:
  SensorPace();  // the first wake-up half a period from now
  // Sleeps until the next wake-up; false, at once, when *stop is set (by a signal handler).
  bool wait(const volatile sig_atomic_t* stop);
  // The periods since the start up to and with the last wake-up's, skipped ones counted.
  long periods_passed() const { return periods_; }

 private:
  long long start_ns_ = 0;
  long periods_ = 0;
};
