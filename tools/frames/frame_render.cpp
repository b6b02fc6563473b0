/*
 * Parses a temperature window and turns raw frames into pictures: the quarters are packed back
 * into sensor words for the program's renderer, and the silhouette is made from that rendered
 * picture.
 */
#include "frame_render.h"

#include <charconv>

#include "sensor.h"
#include "silhouette.h"

namespace {

bool whole_degrees(std::string_view text, int& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Text left over refuses the whole: "22.5" stops at the point, and a leading blank or plus fails
  // too.
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

}  // namespace

std::optional<TemperatureWindow> parse_window(const std::string& text) {
  const size_t comma = text.find(',');
  if (comma == std::string::npos) return std::nullopt;
  TemperatureWindow window{};
  // "20,30,40" fails, as its second part is "30,40"; "30,20" passes.
  if (!whole_degrees(std::string_view(text).substr(0, comma), window.low) ||
      !whole_degrees(std::string_view(text).substr(comma + 1), window.high) ||
      window.low == window.high) {
    return std::nullopt;
  }
  return window;
}

std::string window_text(TemperatureWindow window) {
  return std::to_string(window.low) + "," + std::to_string(window.high);
}

cv::Mat render_raw_frame(const RawFrame& quarters, TemperatureWindow window) {
  // A static's initializer runs once, so color_init() comes before the first rendering only.
  static const bool palette = (color_init(), true);
  (void)palette;
  // The frame as the sensor would send it: the words the program decodes.
  unsigned char received[kSensorFrameBytes];
  for (int n = 0; n < kSensorPixels; ++n) {
    const uint16_t word = pixel_word_of_quarters(quarters[n]);
    // Low byte first: 0x0123 goes out as 0x23, 0x01.
    received[2 * n] = word & 0xFF;
    received[2 * n + 1] = word >> 8;
  }
  cv::Mat frame(kFrameWidth, kFrameWidth, CV_8UC3);
  render_frame_into(received, window.low, window.high, frame.data);
  return frame;
}

cv::Mat silhouette_of_frame(const RawFrame& quarters, TemperatureWindow window) {
  cv::Mat silhouette;
  make_silhouette(render_raw_frame(quarters, window), silhouette);
  return silhouette;
}
