/*
 * Drives a program under the simulator from outside: it starts child processes, polls the files
 * their output goes to, and asks xdotool about the windows. An XServer has to exist before a
 * LiveProgram, which copies its display and runtime directory, and has to outlive it for the
 * windows to stay. The LiveProgram methods share pid_, which is positive until stop() or running()
 * has collected the child and -1 from then on. The waits poll against a deadline and report a
 * timeout to the caller.
 */
#include "live.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <thread>

namespace {

using namespace std::chrono_literals;

// Runs a short command with the display and returns its standard output.
std::string output_of(const std::vector<std::string>& command, const std::string& display) {
  ScratchDir dir;
  const pid_t pid = spawn_process(command, "", dir.file("out"), dir.file("err"), display);
  // The command has to end before its output file is read, or the text could be cut short. Its
  // exit status is not looked at: callers judge by the text alone.
  int status;
  waitpid(pid, &status, 0);
  return read_file(dir.file("out"));
}

}  // namespace

XServer::XServer(const std::string& screen) {
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) throw std::runtime_error("pipe failed");
  // -noreset: a server resets when its last client leaves, as each xdotool call does, and a
  // program connecting during the reset is turned away.
  pid_ = spawn_process({"Xvfb", "-displayfd", "3", "-screen", "0", screen, "-nolisten", "tcp",
                        "-noreset"},
               "", "/dev/null", "/dev/null", "", pipe_ends[1]);
  // The parent gives up its copy of the write end, so that the read below sees end of file if Xvfb
  // dies without writing. With the copy open it would wait forever.
  close(pipe_ends[1]);
  char number[16] = {};
  const ssize_t n = read(pipe_ends[0], number, sizeof number - 1);
  close(pipe_ends[0]);
  if (n <= 0) throw std::runtime_error("Xvfb did not start");
  // Drops the newline after the number: for "99\n", n is 3, one is taken off, and the display is
  // ":99".
  display_ = ":" + std::string(number, static_cast<size_t>(n) - (number[n - 1] == '\n'));
}

XServer::~XServer() {
  // The wait after the signal reaps the server, so none is left behind as a zombie between tests.
  kill(pid_, SIGTERM);
  waitpid(pid_, nullptr, 0);
}

LiveProgram::LiveProgram(const XServer& x, const ScratchDir& dir,
                         std::vector<std::string> sim_options, std::vector<std::string> args,
                         const std::string& wrapper)
    : display_(x.display()),
      runtime_dir_(x.runtime_dir()),
      out_path_(dir.file("program.out")), err_path_(dir.file("program.err")) {
  args.insert(args.begin(), handglow_bin());
  std::vector<std::string> command = sim_command(sim_options, args);
  if (!wrapper.empty()) {
    // The second "sh" becomes $0 of the inner shell, so that "$@" begins with the simulator's own
    // command and its arguments keep their quoting.
    command.insert(command.begin(), {"sh", "-c", wrapper + " \"$@\"", "sh"});
  }
  pid_ = spawn_process(command, dir.path(), out_path_, err_path_, display_, -1, runtime_dir_);
}

LiveProgram::~LiveProgram() {
  // After stop() or a running() that found the program ended, pid_ is -1 and nothing is signalled
  // here.
  if (pid_ > 0) stop(SIGKILL);
}

std::string LiveProgram::out() const { return read_file(out_path_); }
std::string LiveProgram::err() const { return read_file(err_path_); }

bool wait_for_text(const std::string& path, const std::string& text, size_t count,
                   std::chrono::seconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + time_limit(timeout);
  // The whole file is counted afresh on each pass, so count is a total since the program started,
  // not since this call: a second capture's line is awaited with 2.
  while (count_of(read_file(path), text) < count) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

bool LiveProgram::wait_for_output(const std::string& text, size_t count,
                                  std::chrono::seconds timeout) const {
  return wait_for_text(out_path_, text, count, timeout);
}

bool LiveProgram::wait_for_error(const std::string& text, size_t count,
                                 std::chrono::seconds timeout) const {
  return wait_for_text(err_path_, text, count, timeout);
}

::testing::AssertionResult LiveProgram::wait_for_window(const std::string& name) const {
  const auto limit = time_limit(30s);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // Only a mapped window takes the focus that type() gives it: an emulated program's window
  // shows by name a while before it is mapped.
  while (output_of({"xdotool", "search", "--onlyvisible", "--name", "^" + name + "$"}, display_)
             .empty()) {
    if (std::chrono::steady_clock::now() > deadline) {
      // WNOWAIT: look without reaping, so that stop() still gets the status.
      siginfo_t info{};
      // With WNOHANG, waitid also returns 0 when the child has not ended, and leaves si_pid at 0.
      // Only si_pid tells the two apart.
      const bool gone = waitid(P_PID, static_cast<id_t>(pid_), &info,
                               WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid_;
      return ::testing::AssertionFailure()
             << "no window \"" << name << "\" after " << limit.count() << " s; the program "
             << (gone ? "has ended" : "still runs") << "\n--- its output:\n" << out()
             << "\n--- its errors:\n" << err();
    }
    std::this_thread::sleep_for(50ms);
  }
  return ::testing::AssertionSuccess();
}

Geometry LiveProgram::window_geometry(const std::string& name) const {
  const std::string text = output_of(
      {"xdotool", "search", "--name", "^" + name + "$", "getwindowgeometry", "--shell"}, display_);
  // The -1 values stand for a window that was not found. They equal no real size, so the polling
  // callers just try again.
  Geometry g{-1, -1, -1, -1};
  const size_t at = text.find("X=");
  if (at == std::string::npos) return g;
  sscanf(text.substr(at).c_str(), "X=%d\nY=%d\nWIDTH=%d\nHEIGHT=%d", &g.x, &g.y,
         &g.width, &g.height);
  return g;
}

::testing::AssertionResult LiveProgram::wait_for_geometry(const std::string& name,
                                                          const Geometry& expected) const {
  const auto limit = time_limit(30s);
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (Geometry g = window_geometry(name); g != expected; g = window_geometry(name)) {
    if (std::chrono::steady_clock::now() > deadline) {
      return ::testing::AssertionFailure()
             << "window \"" << name << "\" is at " << g.x << "," << g.y << " " << g.width << "x"
             << g.height << " after " << limit.count() << " s, not at " << expected.x << "," << expected.y << " "
             << expected.width << "x" << expected.height;
    }
    std::this_thread::sleep_for(50ms);
  }
  return ::testing::AssertionSuccess();
}

void LiveProgram::type(const std::string& key) const {
  // A key typed while the window is mapped but not yet where the loop puts it was lost about
  // every other time (seen with the board's program under qemu-user): wait for the place.
  const auto deadline = std::chrono::steady_clock::now() + time_limit(30s);
  // 500,100 is where the frame loop puts this window. Only the position is compared, not the size.
  for (Geometry g = window_geometry("ori_image"); g.x != 500 || g.y != 100;
       g = window_geometry("ori_image")) {
    if (std::chrono::steady_clock::now() > deadline) break;  // typed anyway; the test will tell
    std::this_thread::sleep_for(20ms);
  }
  // No window manager runs on the server: the focus has to be given by hand.
  output_of({"xdotool", "search", "--name", "^ori_image$", "windowfocus", "--sync", "key", key},
            display_);
}

namespace {

// The simulator's child, the program itself: the simulator goes on serving its bus.
pid_t child_of(pid_t parent) {
  for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
    // The line reads like "812 (a b) S 800 ...". The name in parentheses may itself hold spaces or
    // ')', so parsing starts after the last ')': state S, parent 800.
    const std::string stat = read_file(entry.path().string() + "/stat");
    const size_t end = stat.rfind(')');
    if (end == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (sscanf(stat.c_str() + end + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
      return static_cast<pid_t>(std::stoi(entry.path().filename().string()));
    }
  }
  return -1;
}

}  // namespace

bool LiveProgram::displace_window(const std::string& name, const Geometry& place) const {
  const pid_t program = child_of(pid_);
  // The check for a positive number comes first because kill() with -1 would stop every process
  // the test may signal.
  if (program <= 0 || kill(program, SIGSTOP) != 0) return false;
  output_of({"xdotool", "search", "--name", "^" + name + "$", "windowmove", std::to_string(place.x),
             std::to_string(place.y), "windowsize", std::to_string(place.width),
             std::to_string(place.height)},
            display_);
  // Measured before SIGCONT: once it runs again, the program's next pass puts the window back.
  const bool moved = window_geometry(name) == place;
  kill(program, SIGCONT);
  return moved;
}

// Blocks until the child ends, then gives its status as a shell would: a death by SIGTERM, 15,
// gives 143, a normal exit its own code. A child already collected gives -1.
int LiveProgram::stop(int signal_number) {
  if (pid_ <= 0) return -1;
  kill(pid_, signal_number);
  int status = 0;
  waitpid(pid_, &status, 0);
  // The number may be reused once the child is reaped, so it is forgotten here, and no later call
  // can signal a stranger.
  pid_ = -1;
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

bool LiveProgram::running() {
  if (pid_ <= 0) return false;
  // Zero means the child has not ended. Otherwise this call reaps it and its status is gone, so a
  // stop() after it returns -1.
  if (waitpid(pid_, nullptr, WNOHANG) == 0) return true;
  pid_ = -1;
  return false;
}

// Counts matches that do not overlap: "aa" is found twice in "aaaa". The search moves on by the
// length of part, which therefore must not be empty.
size_t count_of(const std::string& text, const std::string& part) {
  size_t count = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) {
    ++count;
  }
  return count;
}
