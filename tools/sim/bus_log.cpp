/*
 * Writes lines to the log file under a mutex, flushing each one; after the first failure it drops
 * the later ones, and close() returns false.
 */
#include "bus_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

BusLog::BusLog(const std::string& path, bool times) : path_(path), times_(times) {
  // file_ stays null, so record() does nothing and close() returns true.
  if (path.empty()) return;
  file_ = fopen(path.c_str(), "w");
  if (!file_) throw std::runtime_error(path + ": " + strerror(errno));
}

BusLog::~BusLog() {
  if (file_) fclose(file_);
}

void BusLog::fail() {
  if (!failed_) {
    fprintf(stderr, "handglow-sim: --bus-log: %s: %s; the bus log stops here\n", path_.c_str(),
            strerror(errno));
  }
  failed_ = true;
}

void BusLog::record(const std::string& line) {
  std::lock_guard lock(mutex_);
  if (!file_ || failed_) return;
  // Flushed at once, so that a reader sees the traffic while the program still runs.
  if (times_) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    // Nanoseconds are cut to microseconds and zero-padded: 5000000 ns prints as .005000.
    if (fprintf(file_, "%ld.%06ld ", static_cast<long>(now.tv_sec), now.tv_nsec / 1000) < 0) return fail();
  }
  if (fprintf(file_, "%s\n", line.c_str()) < 0 || fflush(file_) != 0) fail();
}

bool BusLog::close() {
  std::lock_guard lock(mutex_);
  if (file_ && fclose(file_) != 0) fail();
  // Keeps the destructor from closing the file a second time, even after a failed fclose.
  file_ = nullptr;
  return !failed_;
}
