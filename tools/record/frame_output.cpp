#include "frame_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "input_file.h"
#include "output_file.h"
#include "printable.h"
#include "standard_descriptors.h"

FrameOutput::FrameOutput(const std::string& path) : path_(path) {
  if (path == "-") {
    name_ = "standard output";
    // Opened on /dev/null at the start: the frames would go nowhere, and be counted as written.
    if (standard_descriptor_was_closed(STDOUT_FILENO)) refuse("it is closed");
    fd_ = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
    if (fd_ < 0 || dup2(STDERR_FILENO, STDOUT_FILENO) < 0) fail(errno);
  } else {
    name_ = printable(path);
    // A device, FIFO, socket or directory is refused before it is opened (opening a FIFO
    // waits for a reader, a device may act on it); "-" is the way to standard output.
    if (const std::string why = output_refusal(path); !why.empty()) refuse(why);
    // O_EXCL does not create through a symbolic link, and the open without it then said only
    // "No such file or directory" of a name that is there.
    if (const std::string why = not_regular_reason(path); why == "a symbolic link to nothing") {
      refuse(why + " (remove it, or give another name)");
    }
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    created_ = fd_ >= 0;
    if (fd_ < 0 && errno == EEXIST) {
      fd_ = open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    }
    if (fd_ < 0) fail(errno);
  }
  struct stat status{};
  if (fstat(fd_, &status) != 0) fail(errno);
  regular_ = S_ISREG(status.st_mode);
  // What took the name between the look and the open is refused all the same.
  if (path != "-" && !regular_) {
    close(fd_);
    fd_ = -1;
    refuse(kind_of(status.st_mode) + ", not a regular file");
  }
  // A recording of another pose or day cannot be made again: a file that holds anything stays
  // as it is, and only an empty one (a name made beforehand) is written.
  if (!created_ && regular_ && status.st_size > 0) {
    close(fd_);
    fd_ = -1;
    refuse("it exists and holds " + std::to_string(status.st_size) +
           " bytes (remove it first, or give another name)");
  }
  if (regular_ && fcntl(fd_, F_SETFL, 0) != 0) fail(errno);
}

FrameOutput::~FrameOutput() {
  if (fd_ >= 0) close(fd_);
}

void FrameOutput::fail(int error) const { refuse(std::strerror(error)); }

void FrameOutput::refuse(const std::string& why) const {
  throw OutputError("cannot write " + name_ + ": " + why +
                    (path_ != "-" && why.find("not a regular file") != std::string::npos
                         ? " (- writes to standard output)"
                         : ""));
}

void FrameOutput::begin(const std::string& header) {
  if (regular_ && ftruncate(fd_, 0) != 0) fail(errno);
  begun_ = true;
  write_line(header);
}

void FrameOutput::write_line(const std::string& line) {
  size_t done = 0;
  while (done < line.size()) {
    const ssize_t n = write(fd_, line.data() + done, line.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      const int error = n < 0 ? errno : ENOSPC;
      // A line cut short by a full disk comes off again: the file ends with a whole frame.
      if (regular_ && done > 0 && ftruncate(fd_, written_) == 0) lseek(fd_, written_, SEEK_SET);
      fail(error);
    }
    done += static_cast<size_t>(n);
  }
  written_ += static_cast<long long>(line.size());
}

void FrameOutput::finish() {
  const int fd = fd_;
  fd_ = -1;
  if (regular_ && fsync(fd) != 0) {
    const int error = errno;
    close(fd);
    fail(error);
  }
  if (close(fd) != 0 && errno != EINTR) fail(errno);
}

void FrameOutput::abandon() {
  if (created_ && !begun_) unlink(path_.c_str());
  created_ = false;
}
