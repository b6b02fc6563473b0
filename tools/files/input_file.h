// Reading the tools' input files (frame files, grids, hand scripts, samples) within bounds: a
// regular file only, opened so that nothing waits (a FIFO or a device named by mistake is
// refused by its kind, never read), no larger than its kind of file can be, and read a line
// at a time with a bound on the line.
#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/stat.h>

// "PATH:LINE: WHY", or "PATH: WHY" about the file as a whole (line 0); PATH and WHY printed
// escaped.
class InputError : public std::runtime_error {
 public:
  InputError(const std::string& path, int line, const std::string& why);
  int line() const { return line_; }
  const std::string& why() const { return why_; }

 private:
  int line_;
  std::string why_;
};

// What a file type is, for messages: "a directory", "a FIFO", "a character device"...
std::string kind_of(mode_t mode);

// Why path (its symbolic links followed) is not a regular file: "a FIFO, not a file", "a
// symbolic link to nothing", "a symbolic link that loops", or why it cannot be looked at;
// "" for a regular file.
std::string not_regular_reason(const std::string& path);

// A regular file opened for reading (O_NONBLOCK, so that opening never waits) with its size.
// Throws InputError (line 0) for anything else, and for a file above max_bytes.
class RegularInput {
 public:
  RegularInput(const std::string& path, size_t max_bytes, const std::string& what_it_holds);
  ~RegularInput();
  RegularInput(const RegularInput&) = delete;
  RegularInput& operator=(const RegularInput&) = delete;

  int fd() const { return fd_; }
  size_t size() const { return size_; }
  // Reads up to size bytes; fewer only at the end. Throws InputError when a read fails or the
  // file grows past max_bytes.
  size_t read(char* into, size_t size);

 private:
  std::string path_;
  size_t max_bytes_;
  std::string what_it_holds_;
  int fd_ = -1;
  size_t size_ = 0;
  size_t read_ = 0;
};

// Why a line of a text file (number, from 1) is no text of lines: UTF-16 (the first line), NUL
// bytes (what a crash leaves) or a bare CR (classic Mac OS line ends), with what to do; "" for
// text. FILE and NEW in the advice stand for the file and a new one. The first line is the one
// of its file's first bytes (a byte-order mark).
std::string text_fault(std::string_view text, int number);

// A text file a line at a time, no line longer than max_line bytes, and text: a line that
// text_fault finds fault with is refused with that reason.
class LineReader {
 public:
  LineReader(const std::string& path, size_t max_bytes, size_t max_line,
             const std::string& what_it_holds);
  // The next line without its newline in line; false at the end of the file. whole tells
  // whether a newline ended it. Throws InputError for a line longer than max_line or one that
  // is not text.
  bool next(std::string& line, bool& whole);
  // The number of the line next() returned last, from 1.
  int number() const { return number_; }

 private:
  bool fill();
  void check(std::string_view text, int number) const;

  std::string path_;
  size_t max_line_;
  RegularInput input_;
  std::string buffer_;
  size_t at_ = 0;
  bool end_ = false;
  int number_ = 0;
};
