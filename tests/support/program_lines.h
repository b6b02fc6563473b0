// Lines that handglow prints, spelt out for the tests that expect them.
#pragma once

#include <algorithm>
#include <string>

// A confirmed gesture: the panel moved from class `from` to class `to`.
inline std::string transition_line(int from, int to) {
  return "\n #### " + std::to_string(from) + "--------------> " + std::to_string(to) + "  #### \n";
}

// What the program wrote on standard error, less the lines in which TensorFlow Lite's cpuinfo
// says what it cannot parse: the board's library under qemu-user finds no CPU lists in sysfs.
inline std::string without_cpuinfo_lines(const std::string& err) {
  std::string kept;
  for (size_t start = 0; start < err.size();) {
    const size_t end = std::min(err.find('\n', start), err.size() - 1) + 1;
    const std::string line = err.substr(start, end - start);
    if (!line.starts_with("Error in cpuinfo: ")) kept += line;
    start = end;
  }
  return kept;
}
