// handglow-window: the temperature window for handglow, from recordings or the live sensor.
#include <sys/stat.h>
#include <unistd.h>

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
#include "standard_output.h"
#include "sensor_frames.h"
#include "window_choice.h"
#include "window_cli.h"

namespace {

constexpr int kBadUsage = 2;
constexpr int kSensorFailed = 255;
constexpr int kCannotRun = 127;

volatile sig_atomic_t stop_requested = 0;
volatile sig_atomic_t stop_signal = 0;
void request_stop(int signal_number) {
  stop_signal = signal_number;
  stop_requested = 1;
}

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
  fflush(stdout);
  // The hand's warmth, and the room's as a session records it, differ from gesture to gesture:
  // one gesture alone can give a window a degree or two off the one that the training
  // sessions, which showed every gesture, were rendered over.
  std::cerr << "handglow-window: reading the sensor for " << periods / 10.0
            << " s: show each of your gestures in turn, as when recording a session\n";
  struct sigaction action{};
  action.sa_handler = request_stop;
  sigemptyset(&action.sa_mask);
  // A signal its caller ignores (a shell's background job, nohup) stays ignored, here and in
  // the command run after.
  constexpr int kStopSignals[] = {SIGINT, SIGTERM};
  struct sigaction before[2]{};
  for (int k = 0; k < 2; ++k) {
    if (sigaction(kStopSignals[k], nullptr, &before[k]) != 0) {
      perror("handglow-window: sigaction");
      exit(1);
    }
    if (before[k].sa_handler != SIG_IGN) sigaction(kStopSignals[k], &action, nullptr);
  }
  std::vector<RawFrame> frames;
  SensorPace pace;
  RawFrame frame;
  size_t failed = 0;
  while (pace.periods_passed() < periods && pace.wait(&stop_requested)) {
    if (read_sensor_frame(frame)) {
      frames.push_back(frame);
    } else {
      ++failed;
    }
  }
  fflush(stdout);
  // Ctrl-C or TERM (systemd stopping the service) ends the program as it ends any other, with
  // nothing chosen and nothing run: the handler only cut the wait short.
  for (int k = 0; k < 2; ++k) sigaction(kStopSignals[k], &before[k], nullptr);
  if (stop_requested) raise(stop_signal);
  if (dup2(out, STDOUT_FILENO) < 0) exit(1);
  close(out);
  // A write that failed meanwhile went to standard error: it says nothing of the window's line.
  clearerr(stdout);
  // The program's message of a failed read ends no line: this one starts its own.
  std::cerr << (failed ? "\n" : "") << "handglow-window: " << frames.size() << " frames read\n";
  if (frames.empty()) {
    std::cerr << "handglow-window: the sensor answered none of its " << failed
              << " reads: no window can be chosen (check the sensor's wiring, and run it again)\n";
    exit(1);
  }
  // A sensor that fails most reads leaves a window of a moment, the hand perhaps only arriving.
  if (failed > frames.size()) {
    std::cerr << "handglow-window: warning: the sensor failed " << failed << " of its "
              << failed + frames.size() << " reads: the window rests on the " << frames.size()
              << " frames read alone (check the sensor's wiring, and run it again)\n";
  }
  return frames;
}

// Why execvp could not run name, as its errno, or 0: a path, or a name looked up on PATH as
// execvp looks it up. Found out before the sensor is read, so that a misspelt command (the boot
// unit's line) fails at once rather than after the live seconds, at every restart.
int unrunnable(const std::string& name) {
  const auto runnable = [](const std::string& path) {
    struct stat status{};
    if (stat(path.c_str(), &status) != 0) return errno;
    if (!S_ISREG(status.st_mode)) return EACCES;  // as execve says of a directory
    return access(path.c_str(), X_OK) == 0 ? 0 : errno;
  };
  if (name.empty()) return ENOENT;  // as execvp says: no name is no file, not the directories
  if (name.find('/') != std::string::npos) return runnable(name);
  const char* path = getenv("PATH");
  if (path == nullptr) return 0;  // execvp's own default path: left to it
  int error = ENOENT;
  for (const char* at = path;; ++at) {
    const char* end = strchrnul(at, ':');
    const std::string dir(at, end);
    const int found = runnable((dir.empty() ? "." : dir) + "/" + name);
    if (found == 0) return 0;
    if (found == EACCES) error = EACCES;  // execvp reports a file it may not run over none
    if (*end == '\0') return error;
    at = end;
  }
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

// One window for several recordings: a recording whose hand stays white over it in more than
// half of its frames with a warm object (a cooler room or hand than the others') is named, for
// handglow would not see that hand and a trainer would learn nothing of it.
void warn_about_whitened(const std::vector<std::string>& files, const std::vector<size_t>& ends,
                         const std::vector<RawFrame>& frames, TemperatureWindow window) {
  size_t first = 0;
  for (size_t f = 0; f < files.size(); first = ends[f++]) {
    int warm = 0, white = 0;
    for (size_t k = first; k < ends[f]; ++k) {
      if (!holds_warm_object(frames[k])) continue;
      ++warm;
      white += is_blank(silhouette_of_frame(frames[k], window)) ? 1 : 0;
    }
    if (2 * white <= warm) continue;
    std::cerr << "handglow-window: warning: " << files[f] << ": the hand stays white over "
              << window.low << " " << window.high << " in " << white << " of its " << warm
              << " frames with a warm object: a window too high for this recording; to train "
                 "on sessions of different rooms, give handglow-train --window=auto, each "
                 "session over its own\n";
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (open_standard_descriptors() != 0) {
    perror("handglow-window: /dev/null");
    return 1;
  }
  WindowOptions options;
  try {
    options = parse_window_options({argv + 1, argv + argc});
  } catch (const cli::UsageError& e) {
    usage_error(e.what());
  }
  if (options.help) {
    std::cout << window_usage();
    return standard_output_written("handglow-window") ? 0 : 1;
  }
  const std::vector<std::string>& files = options.files;
  if (!options.command.empty()) {
    if (const int error = unrunnable(options.command[0]); error != 0) {
      std::cerr << "handglow-window: cannot run " << options.command[0] << ": " << strerror(error)
                << "\n";
      return kCannotRun;
    }
  }

  std::vector<RawFrame> frames;
  std::vector<size_t> ends;  // where each file's frames end
  std::string source = "the sensor's frames";
  if (options.periods) {
    frames = live_frames(options.periods);
  } else {
    try {
      for (const std::string& file : files) {
        for (const FrameLine& line : read_frame_file(file)) frames.push_back(line.quarters);
        ends.push_back(frames.size());
      }
    } catch (const FrameFileError& e) {
      std::cerr << "handglow-window: " << e.what() << "\n";
      return 1;
    }
    source = files.size() == 1 ? files[0] : std::to_string(files.size()) + " recordings";
  }
  try {
    const WindowChoice choice = choose_window(frames);
    if (files.size() > 1) warn_about_whitened(files, ends, frames, choice.window);
    std::cout << explain(choice) << choice.window.low << " " << choice.window.high << "\n";
    if (!options.command.empty()) return run_with_window(options.command, choice.window);
  } catch (const NoWarmObject& e) {
    std::cerr << "handglow-window: " << source << ": " << e.what() << "\n";
    return 1;
  }
  // Its last line is what a caller reads the window from.
  return standard_output_written("handglow-window") ? 0 : 1;
}
