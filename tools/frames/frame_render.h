// A raw frame as handglow would show it: rendered through the program's own palette and
// rendering over a temperature window, and turned into the program's own silhouette.
#pragma once

#include <opencv2/core.hpp>
#include <optional>
#include <string>

#include "frame_file.h"

// handglow's temp_L and temp_H: whole degrees, different from each other.
struct TemperatureWindow {
  int low;
  int high;
  bool operator==(const TemperatureWindow&) const = default;
};

// "L,H" as two different whole degrees, or nothing.
std::optional<TemperatureWindow> parse_window(const std::string& text);
// The window as parse_window reads it: "L,H".
std::string window_text(TemperatureWindow window);

// The 40x40 BGR frame and the 40x40 one-channel silhouette (0 or 255) of a raw frame.
cv::Mat render_raw_frame(const RawFrame& quarters, TemperatureWindow window);
cv::Mat silhouette_of_frame(const RawFrame& quarters, TemperatureWindow window);

// Whether a silhouette shows nothing warm: white throughout.
inline bool is_blank(const cv::Mat& silhouette) {
  return static_cast<size_t>(cv::countNonZero(silhouette)) == silhouette.total();
}
