// handglow-sim's command line.
#pragma once

#include <string>
#include <vector>

#include "amg8833.h"
#include "board.h"
#include "keys.h"

struct Options {
  Scene scene;
  Pace pace = Pace::per_read;
  SensorFaults faults;
  bool i2c_present = true;
  FramebufferSetup framebuffer;
  std::string bus_log;
  bool bus_log_times = false;
  std::vector<KeyPress> keys;
  KeysAt keys_at = KeysAt::read;
  bool xvfb = false;
  std::vector<std::string> command;
  bool help = false;
};

// The --help text.
std::string sim_usage();

// Reads the options and the command after them (sim_cli.cpp). Throws std::invalid_argument with
// a message for the user on anything it cannot use, scene files included.
Options parse_options(int argc, char** argv);
