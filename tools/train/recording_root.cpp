#include "recording_root.h"

#include <cstdio>
#include <opencv2/core.hpp>

#include "printable.h"
#include "window_choice.h"

namespace {

std::optional<WindowOption> recording_window;
std::vector<TemperatureWindow> root_windows;  // per root: each root's, in the order read

// Cuts off the line number that read_recording appended: "sr/0/a.csv:12" becomes "sr/0/a.csv". The
// search runs from the end, so colons earlier in the path stay.
std::string file_of(const Sample& sample) { return sample.path.substr(0, sample.path.rfind(':')); }

// Each frame file whose every frame comes out white: its hand never reaches the threshold; or
// a share of them between kSomeWhite and kMostlyWhite: a hand's pose whose hand left the view
// for a while, or, when most of those white frames still show a warm object, whose hand stayed
// below the threshold (a window too high for it: recording again would not help). (A recording
// of no hand with something warm passing by is white but for a few frames.)
void warn_about_white_files(const SampleRoot& root, const std::string& program, std::ostream& out) {
  constexpr double kSomeWhite = 0.2, kMostlyWhite = 0.8;
  const std::vector<Sample>& samples = root.samples;
  for (size_t i = 0; i < samples.size();) {
    if (!samples[i].frame) {
      ++i;
      continue;
    }
    const std::string file = file_of(samples[i]);
    const TemperatureWindow window = samples[i].window;
    int frames = 0, white = 0, white_warm = 0;
    for (; i < samples.size() && samples[i].frame && file_of(samples[i]) == file; ++i) {
      ++frames;
      if (!is_blank(samples[i].silhouette)) continue;
      ++white;
      white_warm += holds_warm_object(*samples[i].frame) ? 1 : 0;
    }
    const std::optional<int> threshold = silhouette_threshold(window);
    const std::string over =
        " white over the window " + window_text(window) +
        (threshold ? " (black from " + std::to_string(*threshold) + " °C)"
                   : " (black from no temperature the sensor reads, -512 to 511.75 °C)");
    if (white == frames) {
      // The window of the root's own recordings is already the one its hands suit.
      out << program << ": warning: " << printable(file) << ": every frame's silhouette is" << over
          << ": right for a recording of no hand; for a hand "
          << (recording_window->per_root
                  ? "it never rose above the room's window: record it again, nearer the sensor\n"
                  : "the window is too high (handglow-window chooses one, or --window=auto)\n");
    } else if (white > kSomeWhite * frames && white <= kMostlyWhite * frames) {
      out << program << ": warning: " << printable(file) << ": the silhouettes of " << white << " of "
          << frames << " frames are" << over;
      if (2 * white_warm <= white) {
        out << ": the hand was out of view for them; record it again\n";
      } else {
        out << ": " << white_warm << " of them show a warm object that stays below that: the hand "
            << (recording_window->per_root
                    ? "was in view but not warm enough for the room's window; record it again, "
                      "nearer the sensor\n"
                    : "was in view and the window is too high for this recording "
                      "(--window=auto gives each session its own)\n");
      }
    }
  }
}

}  // namespace

std::optional<WindowOption> parse_window_option(const std::string& text) {
  if (text == "auto") return WindowOption{true, {}};
  const auto window = parse_window(text);
  if (!window) return std::nullopt;
  return WindowOption{false, *window};
}

std::string window_option_fault(const std::string& text) {
  return "auto or L,H (two different whole degrees), not '" + text + "'";
}

// A window set anew starts over: the roots' windows chosen before were of another reading.
void set_recording_window(std::optional<TemperatureWindow> window) {
  recording_window = window ? std::optional(WindowOption{false, *window}) : std::nullopt;
  root_windows.clear();
}

void set_window_option(const std::optional<WindowOption>& option) {
  recording_window = option;
  root_windows.clear();
}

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
    throw SampleRootError(printable(file.string()) +
                          " holds raw frames: give the temperature window to render them "
                          "over with --window=L,H, or --window=auto");
  }
  for (const FrameLine& frame : frames) {
    Sample sample{file.string() + ":" + std::to_string(frame.line), label, cv::Mat()};
    sample.frame = frame.quarters;
    if (!recording_window->per_root) {
      sample.window = recording_window->window;
      sample.silhouette = silhouette_of_frame(frame.quarters, sample.window);
    }
    sample.written = (*written)++;
    root.samples.push_back(std::move(sample));
    ++root.per_class[label];
  }
}

void render_recordings(SampleRoot& root, const std::string& path, const std::string& program,
                       std::ostream& info, std::ostream& out) {
  if (!recording_window) return;
  std::vector<RawFrame> frames;
  for (const Sample& sample : root.samples) {
    if (sample.frame) frames.push_back(*sample.frame);
  }
  if (!recording_window->per_root) {
    warn_about_white_files(root, program, out);
    return;
  }
  if (frames.empty()) {
    throw SampleRootError(path + " holds no frame files: --window=auto chooses each root's "
                                 "window from its recordings; give captured images their "
                                 "window with --window=L,H");
  }
  WindowChoice choice;
  try {
    choice = choose_window(frames);
  } catch (const NoWarmObject& e) {
    throw SampleRootError(printable(path) + ": its recordings cannot give a window: " + e.what());
  }
  for (Sample& sample : root.samples) {
    if (!sample.frame) continue;
    sample.window = choice.window;
    sample.silhouette = silhouette_of_frame(*sample.frame, choice.window);
  }
  root_windows.push_back(choice.window);
  // The path stays out of the fixed buffer: a long one would cut the figures and the newline.
  char figures[128];
  snprintf(figures, sizeof figures, ": window %d,%d (black from %d °C; room %.1f °C, hand %.1f °C)\n",
           choice.window.low, choice.window.high, choice.threshold, choice.room, choice.hand);
  info << printable(path) << figures;
  warn_about_white_files(root, program, out);
}

// With a window per root, the windows 20,30 and 22,32 give "auto 20,30 22,32". The text covers the
// roots rendered so far, so it is complete only after the last one.
std::string recorded_windows() {
  if (!recording_window) return "";
  if (!recording_window->per_root) return window_text(recording_window->window);
  std::string text = "auto";
  for (const TemperatureWindow window : root_windows) text += " " + window_text(window);
  return text;
}

const std::vector<TemperatureWindow>& chosen_root_windows() { return root_windows; }
