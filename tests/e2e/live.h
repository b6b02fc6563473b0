// The program running on a real X server: a private Xvfb, the program under handglow-sim in a
// scratch directory, keys typed with xdotool, windows measured with xdotool.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "process.h"

// An Xvfb on a display it picks itself; stopped with the object.
class XServer {
 public:
  explicit XServer(const std::string& screen = "1024x768x24");
  ~XServer();
  XServer(const XServer&) = delete;
  XServer& operator=(const XServer&) = delete;

  const std::string& display() const { return display_; }
  // Qt wants a private runtime directory; a session would have one.
  const std::string& runtime_dir() const { return runtime_.path(); }

 private:
  ScratchDir runtime_;
  pid_t pid_ = -1;
  std::string display_;
};

struct Geometry {
  int x, y, width, height;
  bool operator==(const Geometry&) const = default;
};

class LiveProgram {
 public:
  // Starts `handglow-sim SIM_OPTIONS -- handglow ARGS` in dir with the server's display. With
  // a non-empty wrapper the whole line runs as `sh -c 'WRAPPER "$@"'`, for a mount namespace.
  LiveProgram(const XServer& x, const ScratchDir& dir, std::vector<std::string> sim_options,
              std::vector<std::string> args, const std::string& wrapper = "");
  ~LiveProgram();
  LiveProgram(const LiveProgram&) = delete;
  LiveProgram& operator=(const LiveProgram&) = delete;

  std::string out() const;
  std::string err() const;
  // Waits until standard output holds text count times; false after the timeout.
  bool wait_for_output(const std::string& text, size_t count = 1,
                       std::chrono::seconds timeout = std::chrono::seconds(60)) const;
  // The same for standard error.
  bool wait_for_error(const std::string& text, size_t count = 1,
                      std::chrono::seconds timeout = std::chrono::seconds(60)) const;
  // Waits until a window of that name shows; on failure says whether the program still runs
  // and what it printed.
  ::testing::AssertionResult wait_for_window(const std::string& name) const;
  Geometry window_geometry(const std::string& name) const;
  // Waits until the window of that name has the geometry expected: a window that has just
  // appeared may not have been moved and sized yet.
  ::testing::AssertionResult wait_for_geometry(const std::string& name,
                                               const Geometry& expected) const;
  // Focuses a window of the program and types a key, as xdotool names it ("a", "h", "space").
  void type(const std::string& key) const;
  // Moves and sizes the window of that name as a user would, with the program stopped
  // meanwhile (SIGSTOP, then SIGCONT) so that it cannot put the window back before it is seen
  // moved; false when the window did not take that place.
  bool displace_window(const std::string& name, const Geometry& place) const;
  // Sends a signal and returns the status the simulator ends with.
  int stop(int signal_number);
  bool running();
  pid_t pid() const { return pid_; }

 private:
  std::string display_;
  std::string runtime_dir_;
  std::string out_path_, err_path_;
  pid_t pid_ = -1;
};

// Waits until the file at path holds text count times; false after the timeout.
bool wait_for_text(const std::string& path, const std::string& text, size_t count,
                   std::chrono::seconds timeout);

size_t count_of(const std::string& text, const std::string& part);
