// Where the tools write their files (models, pictures, recordings): a regular file or a new
// name only. A device, FIFO, socket or directory at the path is refused before anything is
// done, and nothing is opened in a way that could wait for a reader.
#pragma once

#include <stdexcept>
#include <string>

class OutputRefused : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Why path cannot take an output: "a character device, not a regular file" and the like,
// with its symbolic links followed; "" for a regular file or a name not taken yet (a symbolic
// link to nothing included: a rename replaces the link itself).
std::string output_refusal(const std::string& path);

// Throws OutputRefused "cannot write PATH: WHY" (PATH escaped) unless path can take an output
// and its directory takes a new file there, tried by making one and removing it again.
void check_output(const std::string& path);

// A file written under a temporary name beside its path, "PATH.tmp-PID-N" (made with O_EXCL:
// never an existing entry), that takes the path's name only by commit(); until then the path
// keeps what it held, and the temporary file goes when the object does, or when a signal ends
// the program (remove_pending_files_on_signals).
class PendingFile {
 public:
  explicit PendingFile(const std::string& path);  // throws OutputRefused
  ~PendingFile();
  PendingFile(const PendingFile&) = delete;
  PendingFile& operator=(const PendingFile&) = delete;

  const std::string& temporary() const { return temporary_; }
  // Renames the temporary file to the path. Throws OutputRefused.
  void commit();

 private:
  std::string path_;
  std::string temporary_;
  bool committed_ = false;
  int slot_ = -1;  // where a signal finds the temporary name, -1 if nowhere
};

// Makes SIGINT, SIGTERM, SIGHUP and SIGPIPE remove the temporary files of the PendingFiles alive before
// they end the program as before (by that signal); a signal ignored now stays ignored. A file
// size limit (ulimit -f) then fails the write that reaches it rather than end the program with
// SIGXFSZ and the temporary files left. False, with errno set, if a handler could not be
// installed.
bool remove_pending_files_on_signals();
