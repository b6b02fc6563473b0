// handglow-record's command line.
#pragma once

#include <string>
#include <vector>

#include "usage_error.h"

struct RecordOptions {
  std::string output;  // a path, or "-" for standard output
  long frames = 0;     // frames to write; 0 for no limit
  long periods = 0;    // sensor periods (0.1 s) to record for; 0 for no limit
  bool help = false;
};

using RecordUsageError = cli::UsageError;

// The --help text.
std::string record_usage();

// Throws RecordUsageError naming the offending argument (record_cli.cpp).
RecordOptions parse_record_options(const std::vector<std::string>& args);
