// handglow-eval's command line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "recording_root.h"
#include "usage_error.h"

struct EvalOptions {
  std::string model;
  std::vector<std::string> roots;
  std::optional<WindowOption> window;  // what frame files are rendered over
  bool help = false;
};

// The --help text.
std::string eval_usage();

// Throws cli::UsageError naming the offending argument.
EvalOptions parse_eval_options(const std::vector<std::string>& args);
