#include "output_file.h"

#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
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

// The temporary names of the pending files, where a signal handler can read them without
// allocating: a name is written before its slot is marked taken.
// The model, its picture and a fold model for each session of a training that keeps them.
constexpr int kPendingSlots = 256;
char pending_names[kPendingSlots][PATH_MAX];
std::atomic<bool> pending_reserved[kPendingSlots];  // claimed by a PendingFile
std::atomic<bool> pending_taken[kPendingSlots];     // holding a name to remove

int remember_pending(const std::string& name) {
  if (name.size() >= PATH_MAX) return -1;
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    bool free = false;
    if (!pending_reserved[slot].compare_exchange_strong(free, true)) continue;
    memcpy(pending_names[slot], name.c_str(), name.size() + 1);
    pending_taken[slot].store(true);
    return slot;
  }
  return -1;
}

void forget_pending(int slot) {
  if (slot < 0) return;
  pending_taken[slot].store(false);
  pending_reserved[slot].store(false);
}

void remove_pending_and_end(int signal_number) {
  for (int slot = 0; slot < kPendingSlots; ++slot) {
    if (pending_taken[slot].load()) unlink(pending_names[slot]);
  }
  signal(signal_number, SIG_DFL);
  raise(signal_number);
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
  if (temporary_.empty()) refuse(path, strerror(errno));
  slot_ = remember_pending(temporary_);
}

PendingFile::~PendingFile() {
  if (!committed_) unlink(temporary_.c_str());
  forget_pending(slot_);
}

void PendingFile::commit() {
  // Looked at again: what is at the path may have changed since the start.
  const std::string why = output_refusal(path_);
  if (!why.empty()) refuse(path_, why);
  if (rename(temporary_.c_str(), path_.c_str()) != 0) refuse(path_, strerror(errno));
  committed_ = true;
  forget_pending(slot_);
  slot_ = -1;
}

bool remove_pending_files_on_signals() {
  // SIGPIPE: the reader of the report left (handglow-train ... | head).
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction now {};
    if (sigaction(signal_number, nullptr, &now) != 0) return false;
    if (now.sa_handler == SIG_IGN) continue;
    struct sigaction removing {};
    removing.sa_handler = remove_pending_and_end;
    // A second of them while the files go waits: the first ends the program by its status.
    sigemptyset(&removing.sa_mask);
    sigaddset(&removing.sa_mask, SIGINT);
    sigaddset(&removing.sa_mask, SIGTERM);
    sigaddset(&removing.sa_mask, SIGHUP);
    sigaddset(&removing.sa_mask, SIGPIPE);
    if (sigaction(signal_number, &removing, nullptr) != 0) return false;
  }
  return signal(SIGXFSZ, SIG_IGN) != SIG_ERR;
}
