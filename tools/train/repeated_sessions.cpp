/*
 * Samples given twice are looked for in three ways: one root named twice, two sessions with equal
 * samples, and one recording filed under two classes. The first is judged from the paths alone and
 * returned as text, the second throws, and the third only prints a warning. Each sets later
 * entries against earlier ones, and the last two rely on the samples being in the order they were
 * read.
 */
#include "repeated_sessions.h"

#include <opencv2/core.hpp>
#include <span>
#include <vector>

#include "printable.h"
#include "same_place.h"

namespace {

// Raw frames decide when both samples have them, so copies rendered over different windows still
// match.
bool same_sample(const Sample& a, const Sample& b) {
  if (a.label != b.label || a.frame.has_value() != b.frame.has_value()) return false;
  if (a.frame) return *a.frame == *b.frame;
  // The sizes are compared first, as OpenCV cannot compare matrices of different sizes element by
  // element.
  return a.silhouette.size() == b.silhouette.size() && cv::countNonZero(a.silhouette != b.silhouette) == 0;
}

// Order counts: the same samples in another order do not match, while two empty runs do.
bool same_samples(std::span<const Sample> a, std::span<const Sample> b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (!same_sample(a[i], b[i])) return false;
  }
  return true;
}

}  // namespace

void refuse_repeated_sessions(const SampleRoot& root) {
  // The samples come by session (read_sessions): each session's are one run.
  std::vector<std::span<const Sample>> sessions(root.sessions.size());
  for (size_t start = 0; start < root.samples.size();) {
    const int session = root.samples[start].session;
    size_t end = start;
    while (end < root.samples.size() && root.samples[end].session == session) ++end;
    // Sessions 0, 0, 0, 1, 1 give one run of samples 0 to 2 and one of 3 to 4. If a session came
    // in two separate runs, the later would replace the earlier here.
    sessions[session] = std::span(root.samples).subspan(start, end - start);
    start = end;
  }
  for (size_t later = 1; later < sessions.size(); ++later) {
    for (size_t earlier = 0; earlier < later; ++earlier) {
      if (same_samples(sessions[earlier], sessions[later])) {
        throw SampleRootError(printable(root.sessions[later]) + " holds the same samples as " +
                              printable(root.sessions[earlier]) +
                              ": a copy of a session is that session again; give each session once");
      }
    }
  }
}

std::optional<std::string> root_given_twice(const std::vector<std::string>& roots) {
  for (size_t later = 1; later < roots.size(); ++later) {
    for (size_t earlier = 0; earlier < later; ++earlier) {
      if (same_place(roots[earlier], roots[later])) {
        return printable(roots[earlier]) + " and " + printable(roots[later]) +
               " are the same sample root: give each session once";
      }
    }
  }
  return std::nullopt;
}

void warn_recordings_in_two_classes(const SampleRoot& root, const std::string& program,
                                    std::ostream& out) {
  // A frame file's samples come together, in its order (read_class), each named FILE:LINE.
  const auto file_of = [](const std::string& path) {
    // "sr/0/a.csv:12" gives "sr/0/a.csv"; a path whose last colon is not followed by digits alone
    // stays whole.
    const size_t colon = path.rfind(':');
    if (colon == std::string::npos || colon + 1 == path.size()) return path;
    for (size_t i = colon + 1; i < path.size(); ++i) {
      if (path[i] < '0' || path[i] > '9') return path;
    }
    return path.substr(0, colon);
  };
  struct Recording {
    std::string path;
    int label;
    std::vector<const RawFrame*> frames;
  };
  std::vector<Recording> recordings;
  for (const Sample& sample : root.samples) {
    if (!sample.frame) continue;
    const std::string file = file_of(sample.path);
    if (recordings.empty() || recordings.back().path != file) recordings.push_back({file, sample.label, {}});
    // The pointers reach into root.samples, which must not change while recordings is in use.
    recordings.back().frames.push_back(&*sample.frame);
  }
  const auto same_frames = [](const Recording& a, const Recording& b) {
    if (a.frames.size() != b.frames.size()) return false;
    for (size_t i = 0; i < a.frames.size(); ++i) {
      if (!(*a.frames[i] == *b.frames[i])) return false;
    }
    return true;
  };
  for (size_t later = 1; later < recordings.size(); ++later) {
    for (size_t earlier = 0; earlier < later; ++earlier) {
      const Recording &a = recordings[earlier], &b = recordings[later];
      // A repeat within one class passes in silence. One recording under three classes gives three
      // warnings, one for each pair.
      if (a.label == b.label || !same_frames(a, b)) continue;
      out << program << ": warning: " << printable(b.path) << " holds the frames of "
          << printable(a.path) << ": one recording under classes " << a.label << " and " << b.label
          << " teaches the model that they look alike; keep it in its own class only\n";
    }
  }
}
