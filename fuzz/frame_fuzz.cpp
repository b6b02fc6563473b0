// Fuzzes the rendering of a sensor frame: 8 bytes of temperature window (any two different
// ints, as the command line accepts them), then the 128 bytes of a frame, rendered and turned
// into a silhouette as the frame loop does.
#include <cstdint>
#include <cstring>

#include "sensor.h"
#include "silhouette.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8 + 128) return 0;
  static bool palette = (color_init(), true);
  (void)palette;
  int32_t window[2];
  memcpy(window, data, sizeof window);
  if (window[0] == window[1]) return 0;  // refused by the command line
  tem_l = window[0];
  tem_h = window[1];
  render_frame(data + 8);
  static cv::Mat silhouette;
  make_silhouette(cv::Mat(40, 40, CV_8UC3, bgr_data, 120), silhouette);
  return 0;
}
