#include "standard_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>

namespace {

// Why the writes to standard output failed. A write that failed before the flush leaves only
// the stream's error flag behind, so one more byte (a line end, on output already cut) is
// tried for the reason: a full disk or a device error answers it again.
std::string why_unwritten(bool flushed, int flush_error) {
  if (!flushed && flush_error != 0) return strerror(flush_error);
  if (write(STDOUT_FILENO, "\n", 1) < 0) return strerror(errno);
  return "a write to it failed";
}

}  // namespace

std::string standard_output_failure() {
  errno = 0;
  std::cout.flush();
  const bool flushed = fflush(stdout) == 0;
  const int flush_error = errno;
  if (flushed && !ferror(stdout) && std::cout.good()) return "";
  return why_unwritten(flushed, flush_error);
}

bool standard_output_written(std::string_view program) {
  const std::string why = standard_output_failure();
  if (why.empty()) return true;
  std::cerr << program << ": cannot write standard output: " << why << "\n";
  return false;
}
