// handglow-window's command line.
#pragma once

#include <string>
#include <vector>

#include "usage_error.h"

struct WindowOptions {
  std::vector<std::string> files;    // frame files, or none with --live
  long periods = 0;                  // sensor periods (0.1 s) of --live; 0 without it
  std::vector<std::string> command;  // run over the window, when given after "--"
  bool help = false;
};

// The --help text.
std::string window_usage();

// Throws cli::UsageError naming the offending argument.
WindowOptions parse_window_options(const std::vector<std::string>& args);
