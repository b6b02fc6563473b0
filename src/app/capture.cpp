// Sample capture into "./thermal_image/<key>/<n>.jpg".
#include "capture.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <system_error>
#include <vector>

const char* image_store_path = "./thermal_image";

// Holds the longest sample path: the root, "/", the key, "/", "1000.jpg" and the NUL.
char str[sizeof "./thermal_image" - 1 + 12];

namespace {

constexpr int kFirstSample = 1000;
constexpr int kSamplesPerCapture = kFirstSample + 1;
constexpr unsigned char kHighestCaptureKey = 0x67;  // 'g'

int capture_counter = -1;      // next file to write, 1000 down to 0; -1 when idle
unsigned char capture_key = 0;
int failed_samples = 0;        // samples of this capture that were not written

// Creates a directory with its missing parents; false, with errno set, when that fails.
bool make_directories(const char* path) {
  std::error_code error;
  std::filesystem::create_directories(path, error);
  if (error) {
    errno = error.value();
    return false;
  }
  return true;
}

void start_capture(unsigned char key) {
  capture_key = key;
  failed_samples = 0;
  printf("\n  write to path = [%s/%c]  \n", image_store_path, key);
  snprintf(str, sizeof str, "%s/%c", image_store_path, key);
  DIR* dir = opendir(str);
  if (dir) {
    closedir(dir);
  } else if (!make_directories(str)) {
    fprintf(stderr, "handglow: cannot create %s: %s\n", str, strerror(errno));
  }
  capture_counter = kFirstSample;
}

// Writes the whole buffer to path; false, with errno set, when any step fails.
bool write_file(const char* path, const std::vector<uchar>& bytes) {
  const int file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (file < 0) return false;
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(file, bytes.data() + done, bytes.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int saved = errno;
      close(file);
      errno = saved;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return close(file) == 0;
}

// The silhouette as a JPEG file with the library's default settings. Encoding to memory and
// writing it here, with every step checked, tells a full or read-only disk from success.
void write_sample(const cv::Mat& silhouette) {
  static std::vector<uchar> jpeg;
  snprintf(str, sizeof str, "%s/%c/%d.jpg", image_store_path, capture_key, capture_counter);
  if (cv::imencode(".jpg", silhouette, jpeg) && write_file(str, jpeg)) return;
  const int reason = errno;
  unlink(str);  // no truncated sample is left behind to be mistaken for a good one
  if (failed_samples++ == 0) {
    fprintf(stderr, "handglow: cannot write %s: %s\n", str, strerror(reason));
  }
}

}  // namespace

void create_sample_root() {
  if (!make_directories(image_store_path)) {
    fprintf(stderr, "handglow: cannot create %s: %s\n", image_store_path, strerror(errno));
  }
}

void capture_step(unsigned char key, const cv::Mat& silhouette) {
  if (capture_counter == -1) {
    // 0x00 lies in the starting range but cannot name a directory.
    if (key > kHighestCaptureKey || key == 0x00) return;
    start_capture(key);
  }
  write_sample(silhouette);
  --capture_counter;
  if (capture_counter == 0 && failed_samples == 0) {
    puts("\n write image ok!!");
  }
  // The summary comes after the last file, so that it counts all of them.
  if (capture_counter == -1 && failed_samples > 0) {
    printf("\n write image failed: %d of %d samples not written to [%s/%c]\n", failed_samples,
           kSamplesPerCapture, image_store_path, capture_key);
  }
}
