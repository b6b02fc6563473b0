// Sample capture into "./thermal_image/<key>/<n>.jpg".
#include "capture.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <new>
#include <system_error>
#include <vector>

#include "sample_file.h"

const char* image_store_path = "./thermal_image";

// Holds the longest sample path: the root, "/", the key, "/", "1000.jpg" and the NUL.
char str[sizeof "./thermal_image" - 1 + 12];

namespace {

constexpr int kFirstSample = 1000;
constexpr int kSamplesPerCapture = kFirstSample + 1;
constexpr unsigned char kHighestCaptureKey = 0x67;  // 'g'
constexpr int kFirstNonCharacter = 0x100;  // codes from here on are keys such as arrows or F1

int capture_counter = -1;      // next file to write, 1000 down to 0; -1 when idle
unsigned char capture_key = 0;
char capture_dir[sizeof str];  // "<root>/<key>"
int failed_samples = 0;        // samples of this capture that were not written
int stale_samples = 0;         // samples written while the sensor did not answer
bool completion_printed = false;
// What a signal or an exit ending the capture leaves, said as it ends the process: two texts, so
// that the one a signal may be writing is never the one being composed.
char cut_notes[2][sizeof capture_dir + 320];
int cut_note = 0;

// The samples taken so far that failed or repeat a stale frame are said too: the summaries
// that would count them come only at the end of a whole capture.
void note_where_an_end_would_cut() {
  cut_note ^= 1;
  char* note = cut_notes[cut_note];
  const size_t size = sizeof cut_notes[cut_note];
  const int taken = kFirstSample - capture_counter;
  size_t length = 0;
  // Appends to the note: a text longer than it would be cut, never written past its end.
  const auto add = [&](int written) {
    if (written > 0) length = std::min(size - 1, length + static_cast<size_t>(written));
  };
  add(snprintf(note, size, "handglow: the capture into %s was cut short after %d of its %d samples",
               capture_dir, taken, kSamplesPerCapture));
  if (failed_samples > 0) {
    add(snprintf(note + length, size - length, "; %d of them were not written", failed_samples));
  }
  if (stale_samples > 0) {
    add(snprintf(note + length, size - length,
                 "; %d of them repeat the last frame read before the sensor stopped answering",
                 stale_samples));
  }
  snprintf(note + length, size - length,
           ": %d.jpg down to 0.jpg are missing or left from an earlier capture\n", capture_counter);
  set_ending_note(note);
}

bool is_link_to_nothing(const char* path) {
  struct stat link {}, target {};
  return lstat(path, &link) == 0 && S_ISLNK(link.st_mode) && stat(path, &target) != 0 &&
         errno == ENOENT;
}

// Why a directory could not be made at path, given errno: a symbolic link to nothing in its
// place or in a parent's reads as "File exists" otherwise, though nothing is there.
const char* directory_failure(const char* path, int error) {
  if (error != EEXIST) return strerror(error);
  if (is_link_to_nothing(path)) return "a symbolic link to nothing";
  static char reason[sizeof str + 40];
  char parent[sizeof str];
  snprintf(parent, sizeof parent, "%s", path);
  while (char* slash = strrchr(parent, '/')) {
    *slash = '\0';
    if (is_link_to_nothing(parent)) {
      snprintf(reason, sizeof reason, "%s is a symbolic link to nothing", parent);
      return reason;
    }
  }
  return strerror(error);
}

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
  stale_samples = 0;
  completion_printed = false;
  printf("\n  write to path = [%s/%c]  \n", image_store_path, key);
  snprintf(str, sizeof str, "%s/%c", image_store_path, key);
  DIR* dir = opendir(str);
  if (dir) {
    closedir(dir);
  } else if (!make_directories(str)) {
    fprintf(stderr, "handglow: cannot create %s: %s\n", str, directory_failure(str, errno));
  }
  snprintf(capture_dir, sizeof capture_dir, "%s", str);
  remove_leftover_temporaries(capture_dir);
  capture_counter = kFirstSample;
  note_where_an_end_would_cut();
}

// The silhouette as JPEG bytes with the library's default settings; false when the library
// cannot encode it (or runs out of memory doing so).
bool encode_sample(const cv::Mat& silhouette, std::vector<uchar>& jpeg) {
  try {
    return cv::imencode(".jpg", silhouette, jpeg) && !jpeg.empty();
  } catch (const cv::Exception&) {
    return false;
  } catch (const std::bad_alloc&) {
    return false;
  }
}

void report_failed_sample(const char* reason) {
  if (failed_samples++ == 0) fprintf(stderr, "handglow: cannot write %s: %s\n", str, reason);
}

// Encoding to memory and writing the bytes here, with every step checked, tells a full or
// read-only disk from success; the file only takes its name once it is whole. True when it did.
bool write_sample(const cv::Mat& silhouette) {
  static std::vector<uchar> jpeg;
  char name[sizeof "1000.jpg"];
  snprintf(name, sizeof name, "%d.jpg", capture_counter);
  snprintf(str, sizeof str, "%s/%c/%d.jpg", image_store_path, capture_key, capture_counter);
  // A FIFO, socket or device in a sample's place is kept: the rename would remove it.
  if (const char* kind = special_file_kind(str)) {
    report_failed_sample(kind);
    return false;
  }
  if (!encode_sample(silhouette, jpeg)) {
    report_failed_sample("the silhouette could not be encoded as a JPEG picture");
    return false;
  }
  if (!replace_file(capture_dir, name, jpeg.data(), jpeg.size())) {
    report_failed_sample(strerror(errno));
    return false;
  }
  return true;
}

void end_capture() {
  // The summary comes after the last file, so that it counts all of them.
  if (failed_samples > 0) {
    printf("\n write image failed: %d of %d samples not written to [%s/%c]%s\n", failed_samples,
           kSamplesPerCapture, image_store_path, capture_key,
           completion_printed ? "; the capture is incomplete despite \"write image ok!!\"" : "");
  }
  if (stale_samples > 0) {
    fprintf(stderr,
            "handglow: %d of %d samples in %s/%c repeat the last frame read before the sensor "
            "stopped answering\n",
            stale_samples, kSamplesPerCapture, image_store_path, capture_key);
  }
}

}  // namespace

void create_sample_root() {
  if (!make_directories(image_store_path)) {
    fprintf(stderr, "handglow: cannot create %s: %s\n", image_store_path,
            directory_failure(image_store_path, errno));
  }
}

void capture_step(int key, bool frame_read, const cv::Mat& silhouette) {
  if (capture_counter == -1) {
    // Keys that are not characters (arrows, F1, Hangul...) have codes from 0x100 up, whose low
    // byte would name a character's directory. Only a key whose directory is a name of its
    // own starts one: 0x00 cannot stand in a name, and "." and "/" would name the sample root
    // itself, where the files of every such capture would mix (and the trainer ignores them).
    if (key < 0 || key >= kFirstNonCharacter) return;
    const auto character = static_cast<unsigned char>(key);
    if (character > kHighestCaptureKey || character == 0x00 || character == '.' || character == '/') {
      return;
    }
    start_capture(character);
  }
  // A stale sample that was not written is not in the directory: only those that are count.
  if (write_sample(silhouette) && !frame_read) ++stale_samples;
  --capture_counter;
  if (capture_counter >= 0) {
    note_where_an_end_would_cut();
  } else {
    set_ending_note(nullptr);
  }
  if (capture_counter == 0 && failed_samples == 0) {
    puts("\n write image ok!!");
    completion_printed = true;
  }
  if (capture_counter == -1) end_capture();
}
