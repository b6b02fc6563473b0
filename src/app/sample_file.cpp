// Each sample goes to a temporary file that is renamed into place once it is whole.
#include "sample_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kSuffixLength = 6;
constexpr int kNameAttempts = 100;

// The temporary file being written, so that a signal ending the process removes it rather than
// leave a half-written picture. The path is complete before the flag is set.
char temporary_path[256];
std::atomic<bool> temporary_in_use{false};
static_assert(std::atomic<bool>::is_always_lock_free);

// What the process, ended now, leaves unfinished, said on its way out.
std::atomic<const char*> ending_note{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

// Only async-signal-safe calls: a signal handler runs this too.
void remove_temporary_and_say_note() {
  if (temporary_in_use.load()) unlink(temporary_path);
  if (const char* note = ending_note.load()) {
    if (write(STDERR_FILENO, note, strlen(note)) < 0) {
      // nothing more can be said
    }
  }
}

extern "C" void remove_temporary_and_end(int signal_number) {
  remove_temporary_and_say_note();
  // The handler was installed with SA_RESETHAND: the signal now ends the process as it would
  // have, with the same status.
  raise(signal_number);
}

extern "C" void remove_temporary_at_exit() { remove_temporary_and_say_note(); }

// SIGINT, SIGTERM and SIGHUP end handglow as they end any program, and so does SIGPIPE once the
// reader of its standard output has gone (`handglow ... | head`); only while a sample is being
// written do they first remove its temporary file. A signal that was ignored stays ignored.
// Qt calls exit when the X server goes away (the session ended, an ssh -X link dropped): that
// end says what it cuts short too. A file size limit (ulimit -f) makes the write that reaches it
// fail, as a full disk does, instead of ending the process with SIGXFSZ mid-capture.
void guard_temporaries_against_an_early_end() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  atexit(remove_temporary_at_exit);
  signal(SIGXFSZ, SIG_IGN);
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    struct sigaction current {};
    if (sigaction(signal_number, nullptr, &current) != 0 || current.sa_handler != SIG_DFL) {
      continue;
    }
    struct sigaction guard {};
    guard.sa_handler = remove_temporary_and_end;
    guard.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigemptyset(&guard.sa_mask);
    sigaction(signal_number, &guard, nullptr);
  }
}

// Six letters or digits that differ from call to call and from process to process.
void random_suffix(char* out) {
  static const char kAlphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  static unsigned long long state = 0;
  if (state == 0) {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    state = static_cast<unsigned long long>(now.tv_nsec) ^
            (static_cast<unsigned long long>(getpid()) << 32) ^ 0x9e3779b97f4a7c15ULL;
  }
  for (int i = 0; i < kSuffixLength; ++i) {
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    out[i] = kAlphabet[(state >> 33) % (sizeof kAlphabet - 1)];
  }
  out[kSuffixLength] = '\0';
}

// Creates a new temporary file for name in dir: O_EXCL, so that it is never an existing entry,
// never followed through a symlink and never a FIFO that could block the open.
int create_temporary(const char* dir, const char* name) {
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char suffix[kSuffixLength + 1];
    random_suffix(suffix);
    snprintf(temporary_path, sizeof temporary_path, "%s/.%s%s%s", dir, name, kTemporaryTag,
             suffix);
    // Set before the open: a signal is mostly taken as a system call returns, here as soon as
    // the file exists. Should the name be taken already, that rare file is exposed only until
    // the flag is cleared.
    temporary_in_use.store(true);
    const int file = open(temporary_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          0666);
    if (file >= 0) return file;
    temporary_in_use.store(false);
    if (errno != EEXIST) return -1;
  }
  return -1;
}

bool write_all(int file, const unsigned char* bytes, size_t size) {
  size_t done = 0;
  while (done < size) {
    const ssize_t n = write(file, bytes + done, size - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

// Removes the temporary file after a failed step, keeping that step's errno.
void discard_temporary() {
  const int saved = errno;
  unlink(temporary_path);
  temporary_in_use.store(false);
  errno = saved;
}

// ".<digits>.jpg.tmp-" and six letters or digits: a name create_temporary gives.
bool is_temporary_name(const char* name) {
  if (name[0] != '.') return false;
  const char* tag = strstr(name, kTemporaryTag);
  if (tag == nullptr || strlen(tag + sizeof kTemporaryTag - 1) != kSuffixLength) return false;
  const char* p = name + 1;
  if (p == tag) return false;
  while (p < tag && *p >= '0' && *p <= '9') ++p;
  return p + 4 == tag && strncmp(p, ".jpg", 4) == 0;
}

// A file the user made read-only is kept, as opening it for writing would keep it; any other
// entry (a symlink, a FIFO, nothing yet) is replaced without being opened.
bool may_replace(const char* path) {
  struct stat info {};
  if (lstat(path, &info) != 0) return errno == ENOENT;
  return !S_ISREG(info.st_mode) || faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

}  // namespace

const char* special_file_kind(const char* path) {
  struct stat info {};
  if (lstat(path, &info) != 0) return nullptr;
  if (S_ISFIFO(info.st_mode)) return "a FIFO, not a regular file";
  if (S_ISSOCK(info.st_mode)) return "a socket, not a regular file";
  if (S_ISCHR(info.st_mode)) return "a character device, not a regular file";
  if (S_ISBLK(info.st_mode)) return "a block device, not a regular file";
  return nullptr;
}

// Installed with the first note, not the first write: samples that fail before any write (a
// read-only file, a FIFO in their place) would otherwise leave a signal nothing to say it with.
void set_ending_note(const char* note) {
  if (note != nullptr) guard_temporaries_against_an_early_end();
  ending_note.store(note);
}

bool replace_file(const char* dir, const char* name, const void* bytes, size_t size) {
  char final_path[sizeof temporary_path];
  snprintf(final_path, sizeof final_path, "%s/%s", dir, name);
  if (!may_replace(final_path)) return false;
  guard_temporaries_against_an_early_end();
  const int file = create_temporary(dir, name);
  if (file < 0) return false;
  // On disk before the name is given: after a power cut the name holds the whole new file or
  // the old one, never a file whose bytes had not been written yet (ext4 leaves one empty). A
  // file system that cannot sync (EINVAL) keeps its samples as it did before the sync.
  if (!write_all(file, static_cast<const unsigned char*>(bytes), size) ||
      (fdatasync(file) != 0 && errno != EINVAL)) {
    const int saved = errno;
    close(file);
    errno = saved;
    discard_temporary();
    return false;
  }
  if (close(file) != 0) {
    discard_temporary();
    return false;
  }
  if (rename(temporary_path, final_path) != 0) {
    discard_temporary();
    return false;
  }
  temporary_in_use.store(false);
  return true;
}

void remove_leftover_temporaries(const char* dir) {
  DIR* listing = opendir(dir);
  if (listing == nullptr) return;
  while (const dirent* entry = readdir(listing)) {
    if (!is_temporary_name(entry->d_name)) continue;
    struct stat info {};
    if (fstatat(dirfd(listing), entry->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(info.st_mode)) {
      unlinkat(dirfd(listing), entry->d_name, 0);
    }
  }
  closedir(listing);
}
