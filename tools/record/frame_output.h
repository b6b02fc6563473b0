// Where handglow-record writes: a file or standard output, a whole line per write, so that a
// recording ended at any moment holds whole frames only.
#pragma once

#include <stdexcept>
#include <string>

class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class FrameOutput {
 public:
  // Opens path for writing ("-": standard output, whose descriptor 1 then goes to standard
  // error, so that messages cannot mix with the frames) without touching what a file holds
  // yet; a path that is not a regular file or a new name (a device, FIFO, socket, directory)
  // is refused before it is opened, and so is a file that is not empty. Throws OutputError
  // "cannot write PATH: WHY".
  explicit FrameOutput(const std::string& path);
  ~FrameOutput();
  FrameOutput(const FrameOutput&) = delete;
  FrameOutput& operator=(const FrameOutput&) = delete;

  // Empties a file and writes the first lines. Throws OutputError.
  void begin(const std::string& header);
  // Writes one line whole, or leaves the output as it was before it and throws OutputError.
  void write_line(const std::string& line);
  // Puts everything written on disk and closes. Throws OutputError.
  void finish();
  // Before begin: removes a file that the constructor created.
  void abandon();

  const std::string& name() const { return name_; }

 private:
  [[noreturn]] void fail(int error) const;
  [[noreturn]] void refuse(const std::string& why) const;

  std::string path_;
  std::string name_;  // for messages: the path, or "standard output"
  int fd_ = -1;
  bool regular_ = false;
  bool created_ = false;
  bool begun_ = false;
  long long written_ = 0;  // bytes of whole lines
};
