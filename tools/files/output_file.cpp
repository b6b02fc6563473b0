/*
 * Decides whether a path can take an output and replaces what is there in one step. check_output()
 * is an early trial that leaves nothing behind; PendingFile reserves a temporary name in the same
 * directory, the caller writes to that name, and commit() renames it over the path.
 */
#include "output_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "input_file.h"
#include "printable.h"

namespace {

[[noreturn]] void refuse(const std::string& path, const std::string& why) {
  throw OutputRefused("cannot write " + printable(path) + ": " + why);
}

// A new file beside path, made with O_EXCL; its name, or "" with errno set.
std::string make_temporary(const std::string& path) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    const int file = open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (file >= 0) {
      close(file);
      return name;
    }
    // A taken name leads to the next number; another error, such as a missing directory, would
    // meet the next name too.
    if (errno != EEXIST) return "";
  }
  errno = EEXIST;
  return "";
}

}  // namespace

std::string output_refusal(const std::string& path) {
  if (path.empty()) return "an empty path";
  struct stat status{};
  if (stat(path.c_str(), &status) != 0) {
    if (errno == ENOENT) return "";  // a new name, or a link to nothing
    if (errno == ELOOP) return "a symbolic link that loops";
    return strerror(errno);
  }
  if (S_ISREG(status.st_mode)) return "";
  return kind_of(status.st_mode) + ", not a regular file";
}

void check_output(const std::string& path) {
  const std::string why = output_refusal(path);
  if (!why.empty()) refuse(path, why);
  const std::string probe = make_temporary(path);
  if (probe.empty()) refuse(path, strerror(errno));
  unlink(probe.c_str());
}

PendingFile::PendingFile(const std::string& path) : path_(path) {
  const std::string why = output_refusal(path);
  if (!why.empty()) refuse(path, why);
  temporary_ = make_temporary(path);
  // Throwing here skips the destructor, so it has no empty name to unlink.
  if (temporary_.empty()) refuse(path, strerror(errno));
}

PendingFile::~PendingFile() {
  if (!committed_) unlink(temporary_.c_str());
}

void PendingFile::commit() {
  // Looked at again: what is at the path may have changed since the start.
  const std::string why = output_refusal(path_);
  if (!why.empty()) refuse(path_, why);
  // Both names share a directory, so the rename stays on one file system. If it fails, committed_
  // is still false and the destructor removes the temporary file.
  if (rename(temporary_.c_str(), path_.c_str()) != 0) refuse(path_, strerror(errno));
  committed_ = true;
}
