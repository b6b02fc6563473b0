// stage_instructions MODEL: render_frame and handle_data, each called three times between two
// markers, after a pair of markers with nothing between them, for counting the instructions of
// each call on an emulated ARM core (scripts/count-instructions reads qemu's trace of what ran).
// Each stage runs once before it is counted, so that no count holds a first call's binding of
// library functions.
#include <cstdio>
#include <opencv2/imgproc.hpp>

#include "gesture.h"
#include "sensor.h"
#include "sensor_frame.h"

// The markers: functions of their own, named in the trace, that the compiler keeps.
extern "C" __attribute__((noinline)) void count_start() { asm volatile("" ::: "memory"); }
extern "C" __attribute__((noinline)) void count_stop() { asm volatile("" ::: "memory"); }

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: stage_instructions MODEL\n", stderr);
    return 2;
  }
  if (model_init(argv[1]) != 0) return 1;
  color_init();
  unsigned char bytes[128];
  sensor_frame(bytes);
  render_frame(bytes);
  cv::Mat silhouette;
  cv::cvtColor(cv::Mat(kFrameWidth, kFrameWidth, CV_8UC3, bgr_data, kFrameWidth * 3), silhouette,
               cv::COLOR_BGR2GRAY);
  cv::threshold(silhouette, silhouette, 140.0, 255.0, cv::THRESH_BINARY);
  if (handle_data(silhouette) != 0) return 1;

  count_start();
  count_stop();
  for (int i = 0; i < 3; ++i) {
    count_start();
    render_frame(bytes);
    count_stop();
  }
  for (int i = 0; i < 3; ++i) {
    count_start();
    handle_data(silhouette);
    count_stop();
  }
  return 0;
}
