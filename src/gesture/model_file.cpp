// Reading a model file into memory the program owns: a file mapped instead would end the
// program with SIGBUS once it is truncated or rewritten in place while the model runs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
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

bool read_all(int file, off_t size, std::string& bytes) {
  // On the board a file may be larger than the address space.
  if (size < 0 || static_cast<unsigned long long>(size) > bytes.max_size()) return false;
  try {
    bytes.resize(static_cast<size_t>(size));
  } catch (const std::bad_alloc&) {
    return false;
  }
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(file, bytes.data() + done, bytes.size() - done);
    if (n < 0) return false;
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
  if (stat(path, &status) != 0 || !regular_file(status, path)) return false;
  // Non-blocking in case the path was replaced by a FIFO since; fstat then says what it is.
  const int file = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (file < 0) return false;
  const bool read_whole = fstat(file, &status) == 0 && regular_file(status, path) &&
                          read_all(file, status.st_size, bytes);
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
  return model_from_bytes(bytes, reporter);
}
