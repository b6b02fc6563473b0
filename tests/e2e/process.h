// Runs a command to its end and collects what it printed, for tests of whole programs.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

struct Finished {
  int status;  // exit status, or 128 + N after signal N
  std::string out;
  std::string err;
};

// Starts a command with standard input from /dev/null and its output in the files named, in
// dir (or here, when empty), with DISPLAY set to display (or unset) and XDG_RUNTIME_DIR to
// runtime_dir when given; extra_fd becomes its descriptor 3.
pid_t spawn_process(const std::vector<std::string>& command, const std::string& dir,
                    const std::string& out, const std::string& err, const std::string& display,
                    int extra_fd = -1, const std::string& runtime_dir = "");

// Runs a command to its end, in dir (or here, when empty).
Finished run_command(const std::vector<std::string>& command, const std::string& dir = "");

// A scratch directory that is removed with everything in it when the object goes.
class ScratchDir {
 public:
  ScratchDir();
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& text);

// What handglow prints when the sensor starts well.
inline const std::string kGoodStart =
    " agm8833 init\n"
    " open /dev/i2c-0 success !\n"
    " set slave address to 0x69 success!\n";

// The programs under test: this build's, unless the environment names others (a cross
// build's, say, each run through an emulator) in the variable given.
std::string program_path(const char* variable, const char* built);
// handglow (HANDGLOW_BIN) and handglow-sim (HANDGLOW_SIM_BIN).
const std::string& handglow_bin();
const std::string& sim_bin();
// Whether those are the board's 32-bit programs, run under qemu-user (HANDGLOW_BOARD_PROGRAMS
// set): each has the emulator's 4 GB address space of its own.
bool board_programs();
// A time limit of the tests, stretched by HANDGLOW_TEST_TIME_SCALE (a whole number, default 1)
// for programs that run slower, as under an emulator.
std::chrono::seconds time_limit(std::chrono::seconds native);
// handglow-sim OPTIONS -- COMMAND...
std::vector<std::string> sim_command(const std::vector<std::string>& sim_options,
                                     const std::vector<std::string>& command);

// handglow-sim OPTIONS -- handglow ARGS
Finished run_under_sim(const std::vector<std::string>& sim_options,
                       const std::vector<std::string>& program_args);
