// Lines that handglow prints, spelt out for the tests that expect them.
#pragma once

#include <string>

// A confirmed gesture: the panel moved from class `from` to class `to`.
inline std::string transition_line(int from, int to) {
  return "\n #### " + std::to_string(from) + "--------------> " + std::to_string(to) + "  #### \n";
}
