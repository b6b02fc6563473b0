// handglow-window: the temperature window for handglow, from recordings or the live sensor.
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <csignal>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "sensor.h"
#include "standard_descriptors.h"
#include "sensor_frames.h"
#include "window_choice.h"

namespace {

constexpr int kBadUsage = 2;
constexpr int kSensorFailed = 255;
constexpr int kCannotRun = 127;

const char* const kUsage =
    "usage: handglow-window FILE... [-- COMMAND [ARG...]]\n"
    "       handglow-window --live SECONDS [-- COMMAND [ARG...]]\n"
    "Estimates the room's and the hand's temperatures from frame files (handglow-record's), or\n"
    "from the sensor on /dev/i2c-0 for SECONDS, and prints the temperature window for handglow\n"
    "with its reasons; the last line is the window alone, \"temp_L temp_H\".\n"
    "  --live SECONDS   read the sensor for SECONDS (hold the hand over it meanwhile)\n"
    "  -- COMMAND ARG...\n"
    "                   then run COMMAND temp_L temp_H ARG... in its place, for example\n"
    "                   handglow-window --live 10 -- handglow hand.tflite; nothing is run\n"
    "                   when no window can be chosen (status 1)\n"
    "  --help           this text\n";

volatile sig_atomic_t stop_requested = 0;
void request_stop(int) { stop_requested = 1; }

[[noreturn]] void usage_error(const std::string& why) {
  std::cerr << "handglow-window: " << why << "\nsee handglow-window --help\n";
  exit(kBadUsage);
}

// The sensor's frames for a number of periods; the program's messages go to standard error,
// so that standard output holds the window only.
std::vector<RawFrame> live_frames(long periods) {
  fflush(stdout);
  const int out = dup(STDOUT_FILENO);
  if (out < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    perror("handglow-window: standard output");
    exit(1);
  }
  if (start_sensor() != 0) {
    fflush(stdout);
    exit(kSensorFailed);
  }
  struct sigaction action{};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  std::vector<RawFrame> frames;
  SensorPace pace;
  RawFrame frame;
  while (pace.periods_passed() < periods && pace.wait(&stop_requested)) {
    if (read_sensor_frame(frame)) frames.push_back(frame);
  }
  fflush(stdout);
  if (dup2(out, STDOUT_FILENO) < 0) exit(1);
  close(out);
  std::cerr << "handglow-window: " << frames.size() << " frames read\n";
  return frames;
}

long live_periods(const std::string& text) {
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  if (error != std::errc() || end != text.data() + text.size() || !(seconds >= 0.5) || seconds > 3600) {
    usage_error("--live: \"" + text + "\" is not a time of 0.5 to 3600 seconds");
  }
  return std::lround(seconds * 10);
}

// Replaces this process by command with the window put before its arguments: "COMMAND L H
// ARG...". Returns only when that fails, with the status of a command that cannot be run.
int run_with_window(const std::vector<std::string>& command, TemperatureWindow window) {
  std::vector<std::string> words = {command[0], std::to_string(window.low),
                                    std::to_string(window.high)};
  words.insert(words.end(), command.begin() + 1, command.end());
  std::vector<char*> args;
  for (std::string& word : words) args.push_back(word.data());
  args.push_back(nullptr);
  fflush(stdout);
  std::cout.flush();
  if (fd >= 0) close(fd);  // the sensor's link: the command opens its own
  execvp(args[0], args.data());
  std::cerr << "handglow-window: cannot run " << command[0] << ": " << strerror(errno) << "\n";
  return kCannotRun;
}

}  // namespace

int main(int argc, char** argv) {
  if (open_standard_descriptors() != 0) {
    perror("handglow-window: /dev/null");
    return 1;
  }
  std::vector<std::string> files;
  std::vector<std::string> command;
  long periods = 0;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      command.assign(argv + i + 1, argv + argc);
      if (command.empty()) usage_error("--: needs a COMMAND to run");
      break;
    }
    if (arg == "--help" || arg == "-h") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--live" || arg.starts_with("--live=")) {
      if (arg == "--live" && i + 1 == argc) usage_error("--live: needs SECONDS");
      periods = live_periods(arg == "--live" ? argv[++i] : arg.substr(7));
    } else if (arg.size() > 1 && arg[0] == '-') {
      usage_error("unknown option: " + arg);
    } else {
      files.push_back(arg);
    }
  }
  if (periods && !files.empty()) usage_error("give FILE... or --live, not both");
  if (!periods && files.empty()) usage_error("no FILE given");

  std::vector<RawFrame> frames;
  std::string source = "the sensor's frames";
  if (periods) {
    frames = live_frames(periods);
  } else {
    try {
      for (const std::string& file : files) {
        for (const FrameLine& line : read_frame_file(file)) frames.push_back(line.quarters);
      }
    } catch (const FrameFileError& e) {
      std::cerr << "handglow-window: " << e.what() << "\n";
      return 1;
    }
    source = files.size() == 1 ? files[0] : std::to_string(files.size()) + " recordings";
  }
  try {
    const WindowChoice choice = choose_window(frames);
    std::cout << explain(choice) << choice.window.low << " " << choice.window.high << "\n";
    if (!command.empty()) return run_with_window(command, choice.window);
  } catch (const NoWarmObject& e) {
    std::cerr << "handglow-window: " << source << ": " << e.what() << "\n";
    return 1;
  }
  return 0;
}
