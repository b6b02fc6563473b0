// Reading a model file into memory the program owns: a file mapped instead would end the
// program with SIGBUS once it is truncated or rewritten in place while the model runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

#include "model_admission.h"

namespace {

// The line said before "Error open model" for a path that names no regular file.
bool regular_file(const struct stat& status, const char* path) {
  if (S_ISREG(status.st_mode)) return true;
  fprintf(stderr, "Error model: %s is %s\n", path,
          S_ISDIR(status.st_mode) ? "a directory" : "not a regular file");
  return false;
}

// The lines said before "Error open model" for a file that cannot be opened or read.
bool system_refusal(const char* path) {
  fprintf(stderr, "Error model: %s: %s\n", path, strerror(errno));
  return false;
}
bool too_large(const char* path) {
  fprintf(stderr, "Error model: %s is too large for this machine's memory\n", path);
  return false;
}

bool read_all(int file, off_t size, std::string& bytes, const char* path) {
  // On the board a file may be larger than the address space.
  if (size < 0 || static_cast<unsigned long long>(size) > bytes.max_size()) return too_large(path);
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return too_large(path);
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(file, bytes.data() + done, bytes.size() - done);
    if (n < 0) return system_refusal(path);
    if (n == 0) break;  // shorter than it was a moment ago: the verifier judges what is there
    done += static_cast<size_t>(n);
  }
  bytes.resize(done);
  return true;
}

}  // namespace

bool read_model_file(const char* path, std::string& bytes) {
  // Asked before opening: opening a FIFO for reading blocks until a writer comes.
  struct stat status;
  if (stat(path, &status) != 0) return system_refusal(path);
  if (!regular_file(status, path)) return false;
  // Non-blocking in case the path was replaced by a FIFO since; fstat then says what it is.
  const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return system_refusal(path);
  const bool read_whole = (fstat(file, &status) == 0 || system_refusal(path)) &&
                          regular_file(status, path) &&
                          read_all(file, status.st_size, bytes, path);
  close(file);
  return read_whole;
}

std::unique_ptr<tflite::FlatBufferModel> model_from_bytes(const std::string& bytes,
                                                          tflite::ErrorReporter* reporter) {
  // The verifying loader: the plain one crashes on a damaged file instead of refusing it.
  return tflite::FlatBufferModel::VerifyAndBuildFromBuffer(bytes.data(), bytes.size(), nullptr,
                                                           reporter);
}

std::unique_ptr<tflite::FlatBufferModel> load_model_file(const char* path, std::string& bytes,
                                                         tflite::ErrorReporter* reporter) {
  if (!read_model_file(path, bytes)) return nullptr;
  auto model = model_from_bytes(bytes, reporter);
  if (!model) {
    fprintf(stderr, "Error model: %s %s\n", path,
            bytes.empty() ? "is empty" : "is no TensorFlow Lite model (its flat buffer does not verify)");
  }
  return model;
}
