#include "recording_root.h"

namespace {

std::optional<TemperatureWindow> recording_window;

}  // namespace

void set_recording_window(std::optional<TemperatureWindow> window) { recording_window = window; }

bool is_recording(const std::filesystem::path& file) { return is_frame_file(file.string()); }

void read_recording(const std::filesystem::path& file, int label, SampleRoot& root, int* written) {
  std::vector<FrameLine> frames;
  try {
    frames = read_frame_file(file.string());
  } catch (const FrameFileError& e) {
    root.skipped_files.push_back(
        {file.string(), (e.line() > 0 ? "line " + std::to_string(e.line()) + ": " : "") + e.why()});
    return;
  }
  // Text that is no recording (a note left in a capture) needs no window to be skipped.
  if (!recording_window) {
    throw SampleRootError(file.string() +
                          " holds raw frames: give the temperature window to render them "
                          "over with --window=L,H");
  }
  for (const FrameLine& frame : frames) {
    Sample sample{file.string() + ":" + std::to_string(frame.line), label,
                  silhouette_of_frame(frame.quarters, *recording_window)};
    sample.written = (*written)++;
    root.samples.push_back(std::move(sample));
    ++root.per_class[label];
  }
}
