// A line for every ioctl, write and read the program makes on the emulated devices, in order.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

class BusLog {
 public:
  // An empty path records nothing. Throws std::runtime_error when the file cannot be written.
  // With times, each line starts with the wall-clock time in seconds.
  BusLog(const std::string& path, bool times = false);
  bool times() const { return times_; }
  ~BusLog();
  BusLog(const BusLog&) = delete;
  BusLog& operator=(const BusLog&) = delete;

  // A line that cannot be written (a full disk) is said once on standard error; the log stops
  // there.
  void record(const std::string& line);
  // Closes the file, after which nothing is recorded: false when the log lost lines or could
  // not be closed whole.
  bool close();

 private:
  void fail();  // under mutex_

  std::mutex mutex_;
  std::string path_;
  FILE* file_ = nullptr;
  bool times_ = false;
  bool failed_ = false;
};
