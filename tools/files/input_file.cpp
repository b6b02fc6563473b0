/*
 * Reads a bounded regular file, either as raw bytes or line by line, and turns what it cannot
 * accept into an InputError that gives the path and, for a fault in the text, the line.
 * RegularInput checks the path, opens it and holds the descriptor; its read() enforces the byte
 * limit. LineReader sits on top: next() looks for a newline in a buffer, has fill() fetch another
 * chunk when there is none, and passes each line through text_fault() before returning it.
 */
#include "input_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "printable.h"

// A line of 0 means the fault belongs to the whole file, and the message then has no number. The
// message holds the printable form of why, while why_ keeps the text as given.
InputError::InputError(const std::string& path, int line, const std::string& why)
    : std::runtime_error(printable(path) + (line > 0 ? ":" + std::to_string(line) : "") + ": " +
                         printable(why)),
      line_(line),
      why_(why) {}

std::string kind_of(mode_t mode) {
  if (S_ISREG(mode)) return "a regular file";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  if (S_ISLNK(mode)) return "a symbolic link";
  return "a special file";
}

// Returns "" for a regular file, also one reached through a symbolic link, since stat follows
// links. Otherwise the text either starts with "cannot" or is a noun phrase; the RegularInput
// constructor relies on that to decide whether to put "is " before it.
std::string not_regular_reason(const std::string& path) {
  struct stat status{};
  if (stat(path.c_str(), &status) != 0) {
    // Saved because the lstat below may overwrite errno.
    const int error = errno;
    struct stat link{};
    if (error == ELOOP) return "a symbolic link that loops";
    if (error == ENOENT && lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      return "a symbolic link to nothing";
    }
    return std::string("cannot be read: ") + strerror(error);
  }
  if (S_ISREG(status.st_mode)) return "";
  return kind_of(status.st_mode) + ", not a file";
}

RegularInput::RegularInput(const std::string& path, size_t max_bytes,
                           const std::string& what_it_holds)
    : path_(path), max_bytes_(max_bytes), what_it_holds_(what_it_holds) {
  // Looked at before it is opened: opening a device can have effects of its own.
  const std::string reason = not_regular_reason(path);
  if (!reason.empty()) throw InputError(path, 0, reason.starts_with("cannot") ? reason : "is " + reason);
  // The path may have come to name something else since the check: O_NONBLOCK keeps the open from
  // waiting on a FIFO, and O_NOCTTY keeps a terminal from becoming the controlling one. The fstat
  // then judges what was really opened.
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0) throw InputError(path, 0, std::string("cannot be read: ") + strerror(errno));
  struct stat status{};
  if (fstat(fd_, &status) != 0 || !S_ISREG(status.st_mode)) {
    const std::string kind = kind_of(status.st_mode);
    // A constructor that throws gets no destructor call, so the descriptor is closed here by hand.
    close(fd_);
    throw InputError(path, 0, "is " + kind + ", not a file");
  }
  size_ = static_cast<size_t>(status.st_size);
  if (size_ > max_bytes_) {
    close(fd_);
    throw InputError(path, 0, "is " + std::to_string(size_) + " bytes; " + what_it_holds_ +
                                  " is at most " + std::to_string(max_bytes_));
  }
}

RegularInput::~RegularInput() { close(fd_); }

// Keeps reading until size bytes are in or the file ends, so a count below size means the end.
// LineReader::fill() depends on this.
size_t RegularInput::read(char* into, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = ::read(fd_, into + done, size - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw InputError(path_, 0, std::string("cannot be read: ") + strerror(errno));
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  read_ += done;
  // A file that grows while it is read (or a kernel file of no stated size) is held to the
  // same bound.
  if (read_ > max_bytes_) {
    throw InputError(path_, 0, "holds more than " + std::to_string(max_bytes_) + " bytes; " +
                                   what_it_holds_ + " is at most that");
  }
  return done;
}

LineReader::LineReader(const std::string& path, size_t max_bytes, size_t max_line,
                       const std::string& what_it_holds)
    : path_(path), max_line_(max_line), input_(path, max_bytes, what_it_holds) {}

// Drops the consumed bytes and moves at_ to 0, so positions found in the buffer earlier no longer
// hold. A file of exactly 65536 bytes sets end_ only on the second call, which gets 0 bytes.
bool LineReader::fill() {
  if (end_) return false;
  buffer_.erase(0, at_);
  at_ = 0;
  const size_t old = buffer_.size();
  constexpr size_t kChunk = 64 * 1024;
  buffer_.resize(old + kChunk);
  const size_t got = input_.read(buffer_.data() + old, kChunk);
  buffer_.resize(old + got);
  if (got < kChunk) end_ = true;
  return got > 0;
}

std::string text_fault(std::string_view text, int number) {
  // Tested before the NUL check, as UTF-16 text is usually full of NUL bytes.
  if (number == 1 && (text.starts_with("\xFF\xFE") || text.starts_with("\xFE\xFF"))) {
    return "UTF-16 text, as Windows PowerShell's > and Notepad's \"Unicode\" write it: save it as "
           "UTF-8 (iconv -f UTF-16 -t UTF-8 FILE > NEW)";
  }
  if (text.find('\0') != std::string_view::npos) {
    // What a crash leaves where the file system had given the file its length but not its data.
    const std::string before = std::to_string(number - 1);
    return "NUL bytes where text should be, as a crash or an interrupted copy leaves at a file's "
           "end: " + (number == 1 ? std::string("no whole line comes before them")
                                  : "the " + before + " line(s) before them are whole (head -n " +
                                        before + " FILE > NEW keeps them)");
  }
  // Carriage returns end a line of CRLF (two of them when CRLF was made of CRLF again); one
  // with text after it is a line end of its own.
  const size_t last_text = text.find_last_not_of('\r');
  // For "ab\r\r" the last text is at 1 and "a" holds no CR, so it passes; for "ab\rcd" the part
  // before the last "d" holds one.
  if (last_text != std::string_view::npos &&
      text.substr(0, last_text).find('\r') != std::string_view::npos) {
    return "its lines end in a bare CR (a carriage return without a newline, as classic Mac OS "
           "wrote them): make them newlines (mac2unix FILE, of the dos2unix package)";
  }
  return "";
}

void LineReader::check(std::string_view text, int number) const {
  if (const std::string fault = text_fault(text, number); !fault.empty()) {
    throw InputError(path_, number, fault);
  }
}

bool LineReader::next(std::string& line, bool& whole) {
  for (;;) {
    const size_t newline = buffer_.find('\n', at_);
    const size_t length = (newline == std::string::npos ? buffer_.size() : newline) - at_;
    if (length > max_line_) {
      // Said for what makes a line so long when it is not text of lines at all.
      check(std::string_view(buffer_).substr(at_, max_line_ + 1), number_ + 1);
      throw InputError(path_, number_ + 1, "the line is longer than " + std::to_string(max_line_) +
                                               " bytes");
    }
    // When fill() brings bytes, the loop searches again from at_; only when it brings none is the
    // rest taken as a last line without a newline.
    if (newline != std::string::npos || (!fill() && end_)) {
      if (newline == std::string::npos) {
        // A file that ends in a newline, or is empty, gives no extra empty line.
        if (at_ >= buffer_.size()) return false;
        line.assign(buffer_, at_, std::string::npos);
        at_ = buffer_.size();
        whole = false;
      } else {
        line.assign(buffer_, at_, newline - at_);
        at_ = newline + 1;
        whole = true;
      }
      ++number_;
      check(line, number_);
      return true;
    }
  }
}
