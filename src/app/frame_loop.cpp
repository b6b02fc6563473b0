// The frame loop and its two windows, "new_image" (the silhouette) and "ori_image" (the
// false-colour frame with the latest gesture class).
#include "frame_loop.h"

#include <cstdio>
#include <cstring>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include "capture.h"
#include "fitted_view.h"
#include "command_line.h"
#include "gesture.h"
#include "sensor.h"
#include "silhouette.h"

namespace {

constexpr int kWindowSize = 300;

// The frame as last read, before the loop draws the class text into bgr_data: a failed read
// puts it back, so that the silhouette judged and captured then is the last frame's own, never
// one with the text burnt in.
unsigned char last_read[kFrameBytes];

// Shows an image in a window of the loop's size at its place, on every pass, so that a window
// the user moved or resized comes back.
void show(const char* name, const cv::Mat& image, cv::Mat& shown, int x, int y) {
  cv::namedWindow(name, cv::WINDOW_NORMAL);
  cv::resizeWindow(name, kWindowSize, kWindowSize);
  imshow_fitted(name, image, shown, kWindowSize, kWindowSize);
  cv::moveWindow(name, x, y);
}

}  // namespace

void frame_loop(int mode) {
  cv::Mat silhouette(kFrameWidth, kFrameWidth, CV_8UC3);
  cv::Mat frame;
  cv::Mat shown_silhouette;  // the pictures as shown, enlarged; made once, then reused
  cv::Mat shown_frame;
  char class_text[10];
  memcpy(last_read, bgr_data, sizeof last_read);  // the start-up frame
  for (;;) {
    // After a failed read the previous frame is shown again.
    const bool frame_read = Agm8833_Get_ImageData() == 0;
    if (frame_read) {
      memcpy(last_read, bgr_data, sizeof last_read);
    } else {
      memcpy(bgr_data, last_read, sizeof last_read);
    }
    frame = cv::Mat(kFrameWidth, kFrameWidth, CV_8UC3, bgr_data, kFrameWidth * 3);
    make_silhouette(frame, silhouette);
    if (mode == kRecognitionMode) {
      handle_data(silhouette);
    }
    show("new_image", silhouette, shown_silhouette, 50, 100);
    memset(class_text, 0, sizeof class_text);
    snprintf(class_text, sizeof class_text, "%d", index_2);
    cv::putText(frame, class_text, cv::Point(20, 20), cv::FONT_HERSHEY_COMPLEX, 1.0,
                cv::Scalar(255, 0, 0, 0), 2, cv::LINE_8, false);
    show("ori_image", frame, shown_frame, 500, 100);
    // The whole key code: its low byte alone would make arrows and F-keys characters.
    capture_step(cv::waitKeyEx(3), frame_read, silhouette);
  }
}
