// handglow-sim: runs a program with an emulated AMG8833 on /dev/i2c-0 and a framebuffer on
// /dev/fb0, and exits with the program's status.
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "standard_descriptors.h"
#include "standard_output.h"
#include "board.h"
#include "options.h"
#include "virtual_display.h"

extern char** environ;

namespace {

constexpr int kBadUsage = 2;
constexpr int kCannotStart = 127;

volatile sig_atomic_t child_pid = 0;
volatile sig_atomic_t early_signal = 0;

// A signal meant for the simulator goes to the program it runs; the simulator then ends with
// the program's status. One that comes while the board and the X server are set up is kept for
// the program, so that what was started is stopped in order.
void forward_signal(int signal_number) {
  if (child_pid > 0) kill(child_pid, signal_number);
  else early_signal = signal_number;
}

// Whether SIGPIPE was ignored by whoever started the simulator. Once umockdev's testbed is set
// up it is ignored in this process (with or without the devices), and a program spawned would
// inherit that: one whose reader left would see EPIPE where on the board it ends by the signal.
bool pipe_ignored_at_start = false;

bool pipe_ignored_now() {
  struct sigaction now{};
  return sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_IGN;
}

// Starts the program with SIGPIPE, and descriptors 0 to 2 closed or open, as the simulator found
// them (the simulator's own /dev/null would hide a closed standard output from the program, and
// handglow-record - then wrote its frames there); posix_spawnp's error number, or 0.
int spawn_program(pid_t& pid, char* const* argv, char* const* envp) {
  posix_spawnattr_t attributes;
  if (const int error = posix_spawnattr_init(&attributes); error != 0) return error;
  posix_spawn_file_actions_t actions;
  if (const int error = posix_spawn_file_actions_init(&actions); error != 0) {
    posix_spawnattr_destroy(&attributes);
    return error;
  }
  sigset_t defaults;
  sigemptyset(&defaults);
  if (!pipe_ignored_at_start) sigaddset(&defaults, SIGPIPE);
  int error = posix_spawnattr_setsigdefault(&attributes, &defaults);
  if (error == 0) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  for (int fd = 0; fd <= 2 && error == 0; ++fd) {
    if (standard_descriptor_was_closed(fd)) error = posix_spawn_file_actions_addclose(&actions, fd);
  }
  if (error == 0) error = posix_spawnp(&pid, argv[0], &actions, &attributes, argv, envp);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  return error;
}

void forward_signals() {
  struct sigaction action{};
  action.sa_handler = forward_signal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    sigaction(signal_number, &action, nullptr);
  }
}

// The environment of the program: the testbed's directory and umockdev's preload first, and
// the display and runtime directory the simulator gives it, where it gives them.
std::vector<std::string> program_environment(const std::string& testbed_dir,
                                             const std::string& display,
                                             const std::string& runtime_dir) {
  std::vector<std::string> env;
  std::string preload = "libumockdev-preload.so.0";
  for (char** entry = environ; *entry; ++entry) {
    const std::string item(*entry);
    if (item.starts_with("UMOCKDEV_DIR=")) continue;
    if (!display.empty() && item.starts_with("DISPLAY=")) continue;
    if (!runtime_dir.empty() && item.starts_with("XDG_RUNTIME_DIR=")) continue;
    if (item.starts_with("LD_PRELOAD=")) {
      if (item.size() > 11) preload += ":" + item.substr(11);
      continue;
    }
    env.push_back(item);
  }
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  if (!runtime_dir.empty()) env.push_back("XDG_RUNTIME_DIR=" + runtime_dir);
  env.push_back("UMOCKDEV_DIR=" + testbed_dir);
  env.push_back("LD_PRELOAD=" + preload);
  return env;
}

std::vector<char*> pointers(std::vector<std::string>& items) {
  std::vector<char*> result;
  for (auto& item : items) result.push_back(item.data());
  result.push_back(nullptr);
  return result;
}

// umockdev's preload serves only the nodes the testbed has and passes every other path to the
// real /dev, so a node can be left out only where this machine has none of its own.
void check_absent(bool wanted_absent, const char* node, const char* option) {
  if (wanted_absent && access(node, F_OK) == 0) {
    throw std::runtime_error(std::string(option) + ": this machine has a " + node +
                             " of its own, which the emulation cannot hide");
  }
}

int run(Options& options, BusLog& log) {
  check_absent(!options.i2c_present, "/dev/i2c-0", "--no-i2c");
  check_absent(!options.framebuffer.present, "/dev/fb0", "--no-fb");
  const auto start = std::chrono::steady_clock::now();
  auto clock = [start] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  forward_signals();
  std::unique_ptr<Amg8833> sensor;
  if (options.i2c_present) {
    sensor = std::make_unique<Amg8833>(options.scene, options.pace, options.faults, clock);
  }
  // Qt wants a private runtime directory, which a desktop session has and a script may not.
  std::unique_ptr<RuntimeDir> runtime_dir;
  if (!getenv("XDG_RUNTIME_DIR")) runtime_dir = std::make_unique<RuntimeDir>();
  std::unique_ptr<VirtualDisplay> display;
  if (options.xvfb) {
    display = std::make_unique<VirtualDisplay>(options.framebuffer.width, options.framebuffer.height);
  }
  const char* outer_display = getenv("DISPLAY");
  const std::string program_display = display ? display->name() : outer_display ? outer_display : "";
  // Declared before the board, so that the board (umockdev's thread) is gone before it is.
  KeyTyper typer(options.keys, program_display, options.keys_at);
  Board board(sensor.get(), options.framebuffer, log);
  if (!options.keys.empty()) board.on_frame_read([&typer](uint64_t read, long frame) { typer.frame_read(read, frame); });

  auto env = program_environment(board.root_dir(), display ? display->name() : "",
                                 runtime_dir ? runtime_dir->path() : "");
  auto argv = pointers(options.command);
  auto envp = pointers(env);
  pid_t pid = 0;
  const int spawned = spawn_program(pid, argv.data(), envp.data());
  if (spawned != 0) {
    fprintf(stderr, "handglow-sim: cannot run %s: %s\n", argv[0], strerror(spawned));
    return kCannotStart;
  }
  child_pid = pid;
  if (early_signal) kill(pid, early_signal);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      perror("handglow-sim: waitpid");
      return 1;
    }
  }
  child_pid = 0;
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return WEXITSTATUS(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (open_standard_descriptors() != 0) {
    perror("handglow-sim: /dev/null");
    return 1;
  }
  pipe_ignored_at_start = pipe_ignored_now();
  Options options;
  try {
    options = parse_options(argc, argv);
  } catch (const std::invalid_argument& error) {
    fprintf(stderr, "handglow-sim: %s (see handglow-sim --help)\n", error.what());
    return kBadUsage;
  }
  if (options.help) {
    fputs(sim_usage().c_str(), stdout);
    return standard_output_written("handglow-sim") ? 0 : 1;
  }
  std::unique_ptr<BusLog> log;
  try {
    log = std::make_unique<BusLog>(options.bus_log, options.bus_log_times);
  } catch (const std::runtime_error& error) {
    fprintf(stderr, "handglow-sim: --bus-log: %s\n", error.what());
    return kBadUsage;
  }
  try {
    const int status = run(options, *log);
    // A bus log asked for and lost in part fails a run that would otherwise succeed.
    if (!log->close() && status == 0) return 1;
    return status;
  } catch (const std::runtime_error& error) {
    // Ctrl-C reaches the X server too, which then fails to start: the signal ends the run.
    if (early_signal) return 128 + early_signal;
    fprintf(stderr, "handglow-sim: %s\n", error.what());
    return 1;
  }
}
