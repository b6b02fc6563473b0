// handglow-record's command line.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

struct RecordOptions {
  std::string output;  // a path, or "-" for standard output
  long frames = 0;     // frames to write; 0 for no limit
  long periods = 0;    // sensor periods (0.1 s) to record for; 0 for no limit
  bool help = false;
};

class RecordUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

extern const char* const kRecordUsage;

// Throws RecordUsageError naming the offending argument.
RecordOptions parse_record_options(const std::vector<std::string>& args);
