#include "bus_log.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <stdexcept>

BusLog::BusLog(const std::string& path, bool times) : times_(times) {
  if (path.empty()) return;
  file_ = fopen(path.c_str(), "w");
  if (!file_) throw std::runtime_error(path + ": " + strerror(errno));
}

BusLog::~BusLog() {
  if (file_) fclose(file_);
}

void BusLog::record(const std::string& line) {
  if (!file_) return;
  std::lock_guard lock(mutex_);
  // Flushed at once, so that a reader sees the traffic while the program still runs.
  if (times_) {
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    fprintf(file_, "%ld.%06ld ", static_cast<long>(now.tv_sec), now.tv_nsec / 1000);
  }
  fprintf(file_, "%s\n", line.c_str());
  fflush(file_);
}
