// What every part of handglow-train shares: its name, which begins its messages, and the failure
// that ends a run, whose message main prints after the name.
#pragma once

#include <stdexcept>

inline const char* const kProgram = "handglow-train";

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};
