/*
 * Starts programs with their output sent to files, and turns a finished one into an exit code and
 * its text. run_under_sim builds the command line with sim_command and hands it to run_command,
 * which starts it through spawn_process, waits, and reads both files back. A caller of
 * spawn_process itself gets a running child and has to wait for its pid. Program paths and the
 * time scale come from the environment.
 */
#include "process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

ScratchDir::ScratchDir() {
  // mkdtemp writes the name it chose over the Xs, so this must be a writable array.
  char pattern[] = "/tmp/handglow-test-XXXXXX";
  if (!mkdtemp(pattern)) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

ScratchDir::~ScratchDir() {
  // With an error code remove_all does not throw on a file system error; an exception leaving a
  // destructor would end the test program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// A file that cannot be opened reads as empty text, with no exception.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void write_file(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

pid_t spawn_process(const std::vector<std::string>& command, const std::string& dir,
            const std::string& out, const std::string& err, const std::string& display,
            int extra_fd, const std::string& runtime_dir) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (extra_fd >= 0) posix_spawn_file_actions_adddup2(&actions, extra_fd, 3);
  // File actions run in the order added: out and err are opened before this, so relative names for
  // them start from the caller's directory, not dir.
  if (!dir.empty()) posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    const std::string item(*e);
    // Dropped here so that the child never inherits them: it gets the values passed in, or none.
    if (item.starts_with("DISPLAY=") || item.starts_with("XDG_RUNTIME_DIR=")) continue;
    env.emplace_back(*e);
  }
  if (!display.empty()) env.push_back("DISPLAY=" + display);
  if (!runtime_dir.empty()) env.push_back("XDG_RUNTIME_DIR=" + runtime_dir);
  std::vector<char*> argv, envp;
  for (const auto& word : command) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  // These pointers go into env's strings, so env must not change from here until the spawn.
  for (auto& item : env) envp.push_back(item.data());
  envp.push_back(nullptr);
  pid_t pid;
  // Returns the error number itself instead of setting errno. A command[0] without a slash is
  // looked up in PATH.
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (failed) throw std::runtime_error("cannot run " + command[0]);
  return pid;
}

Finished run_command(const std::vector<std::string>& command, const std::string& dir) {
  ScratchDir output;
  const std::string out = output.file("out"), err = output.file("err");
  const char* display = getenv("DISPLAY");
  const pid_t pid = spawn_process(command, dir, out, err, display ? display : "");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  const int code = WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
  // Both files are read into the result before output goes and removes them.
  return {code, read_file(out), read_file(err)};
}

std::string program_path(const char* variable, const char* built) {
  const char* value = getenv(variable);
  return value && *value ? value : built;
}

const std::string& handglow_bin() {
  // Looked up at the first call and kept: a later change to the environment has no effect.
  static const std::string path = program_path("HANDGLOW_BIN", HANDGLOW_BIN);
  return path;
}

const std::string& sim_bin() {
  static const std::string path = program_path("HANDGLOW_SIM_BIN", HANDGLOW_SIM_BIN);
  return path;
}

bool board_programs() {
  const char* value = getenv("HANDGLOW_BOARD_PROGRAMS");
  // Any value that is not empty counts, even "0".
  return value && *value;
}

std::chrono::seconds time_limit(std::chrono::seconds native) {
  const char* value = getenv("HANDGLOW_TEST_TIME_SCALE");
  const long scale = value ? strtol(value, nullptr, 10) : 1;
  // Text that is no number gives 0 and is raised to 1, so limits never shrink; a scale of 10 makes
  // 60 s into 600 s.
  return native * std::max(scale, 1L);
}

std::vector<std::string> sim_command(const std::vector<std::string>& sim_options,
                                     const std::vector<std::string>& command) {
  std::vector<std::string> line{sim_bin()};
  line.insert(line.end(), sim_options.begin(), sim_options.end());
  line.push_back("--");
  line.insert(line.end(), command.begin(), command.end());
  return line;
}

Finished run_under_sim(const std::vector<std::string>& sim_options,
                       const std::vector<std::string>& program_args) {
  std::vector<std::string> program{handglow_bin()};
  program.insert(program.end(), program_args.begin(), program_args.end());
  return run_command(sim_command(sim_options, program));
}
