// A command line that a tool cannot use.
#pragma once

#include <stdexcept>

namespace cli {

// what() names the option and, where there is one, the value it cannot use.
class UsageError : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

}  // namespace cli
