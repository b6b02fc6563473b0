// Sample roots as capture mode writes them: directories "0" to "5" of 40x40 one-channel JPEG
// silhouettes, one directory per class. A root is one capture session; several are merged
// class by class. Both handglow-train and handglow-eval read them here, and prepare every
// sample here, the way the program prepares a live silhouette.
#pragma once

#include <array>
#include <opencv2/core.hpp>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame_render.h"
#include "gesture.h"

struct Sample {
  std::string path;
  int label;
  cv::Mat silhouette;  // 40x40, one 8-bit channel, every value 0 or 255
  // The position in the order written within its session, 0 first: capture writes 1000.jpg
  // first and 0.jpg last, so 1000 - the file number; takes renamed under a prefix each
  // ("take1-1000.jpg") follow, in the order of their prefixes.
  // Frame files: the frame's place among the directory's frame files in name order.
  int written = 0;
  int session = 0;  // the root it came from, in the order the roots were given
  // Frame files: the raw frame, and the window its silhouette was rendered over.
  std::optional<RawFrame> frame = std::nullopt;
  TemperatureWindow window{};
};

struct SkippedFile {
  std::string path;
  std::string reason;
};

struct SampleRoot {
  std::vector<Sample> samples;  // by class, then by file number
  std::array<int, kGestureClasses> per_class{};
  std::vector<std::string> skipped_directories;  // in the root, not named 0 to 5
  std::vector<std::string> nested_directories;   // inside a class directory
  std::vector<SkippedFile> skipped_files;  // unreadable or damaged
  std::vector<std::string> empty_classes;  // class directories without a usable sample
  std::vector<std::string> sessions;       // the roots, by session number
};

// A root that cannot be used at all: missing, not a directory, unreadable, or without samples.
class SampleRootError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads every file of the class directories; anything else is skipped and listed, never fatal.
// Throws SampleRootError when root is missing, not a directory or cannot be listed.
SampleRoot read_sample_root(const std::string& path);

// Reads each root as one session (read_sample_root), names what was skipped on out, refuses a
// root without samples, and merges them: the samples by session, then class, then file.
SampleRoot read_sessions(const std::vector<std::string>& paths, const std::string& program,
                         std::ostream& out);

// Warnings about what read_sample_root skipped, one line each, prefixed by the program's name.
void report_skipped(const SampleRoot& root, const std::string& program, std::ostream& out);

// Throws SampleRootError when the root held no usable sample. Called after report_skipped, so
// that the files that were skipped are named first.
void require_samples(const SampleRoot& root, const std::string& path);

// "class 0: 40, class 1: 38, ...".
std::string class_counts(const SampleRoot& root);

// A 40x40 one-channel 8-bit picture as a silhouette: thresholded at 128, since JPEG's ringing
// leaves grey values near the edges that the live silhouette, exactly 0 or 255, never has.
cv::Mat to_silhouette(const cv::Mat& picture);

// The model's 4800 inputs for a silhouette: the program's own conversion, so that training,
// evaluation and recognition can never disagree.
inline void prepare_input(const cv::Mat& silhouette, float* input) {
  silhouette_to_input(silhouette, input);
}
