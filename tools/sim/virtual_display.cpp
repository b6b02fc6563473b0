/*
 * Starts an Xvfb server as a child process and makes a private runtime directory, each tied to the
 * life of an object. The VirtualDisplay constructor spawns the server, then blocks on a pipe until
 * the display number arrives, so a constructed object already has a usable name. The destructors
 * stop and reap the server and delete the directory.
 */
#include "virtual_display.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "temporary_directory.h"

extern char** environ;

namespace {

constexpr int kStartTimeoutMs = 20000;

[[noreturn]] void fail(const std::string& why) { throw std::runtime_error("--xvfb: " + why); }

}  // namespace

VirtualDisplay::VirtualDisplay(unsigned width, unsigned height) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) fail(std::string("pipe: ") + strerror(errno));
  // Xvfb writes its display number to this descriptor once it accepts clients.
  constexpr int kDisplayFd = 3;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ends[1], kDisplayFd);
  const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
  // -noreset: the server would reset when its last client leaves (an xdotool call, say) and
  // turn away a program connecting meanwhile.
  std::vector<std::string> words{"Xvfb", "-displayfd", std::to_string(kDisplayFd), "-screen", "0",
                                 screen, "-nolisten", "tcp", "-noreset"};
  // These pointers lead into the strings of words, which must stay unchanged until the spawn.
  std::vector<char*> argv;
  for (auto& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the parent's copy of the write end closed, a server that exits early ends the pipe, and
  // the read below returns 0 instead of waiting out the timeout.
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    fail(std::string("cannot run Xvfb: ") + strerror(spawned));
  }
  std::string number;
  pollfd waiting{ends[0], POLLIN, 0};
  // The number may come in pieces, so only the newline ends it: "9" then "9\n" gives ":99". The
  // timeout applies to each poll, not to the whole wait.
  while (number.empty() || number.back() != '\n') {
    const int ready = poll(&waiting, 1, kStartTimeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    char buffer[16];
    const ssize_t n = ready > 0 ? read(ends[0], buffer, sizeof buffer) : 0;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    number.append(buffer, static_cast<size_t>(n));
  }
  close(ends[0]);
  if (number.empty() || number.back() != '\n') {
    // A constructor that throws gets no destructor call, so the child is stopped and reaped here.
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    fail("Xvfb did not start");
  }
  name_ = ":" + number.substr(0, number.size() - 1);
}

VirtualDisplay::~VirtualDisplay() {
  kill(pid_, SIGTERM);
  while (waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
  }
}

RuntimeDir::RuntimeDir() {
  const std::string dir = temporary_directory();
  std::string pattern = dir + "/handglow-sim-runtime-XXXXXX";
  if (!mkdtemp(pattern.data())) {
    throw std::runtime_error("cannot make a runtime directory in " + dir + ": " + strerror(errno));
  }
  path_ = pattern;
}

RuntimeDir::~RuntimeDir() {
  // The error_code overload reports a failed removal here instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}
