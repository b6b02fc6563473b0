// Runs a command to its end and collects what it printed, for tests of whole programs.
#pragma once

#include <string>
#include <vector>

struct Finished {
  int status;  // exit status, or 128 + N after signal N
  std::string out;
  std::string err;
};

Finished run_command(const std::vector<std::string>& command);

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

// handglow-sim OPTIONS -- handglow ARGS
Finished run_under_sim(const std::vector<std::string>& sim_options,
                       const std::vector<std::string>& program_args);
