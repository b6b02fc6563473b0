// The pace of the display alone: the frame loop's window calls and cv::waitKeyEx(3) on fixed
// pictures, with nothing read or computed. handglow's pass rate is measured against it.
#include <opencv2/highgui.hpp>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "fitted_view.h"

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? atof(argv[1]) : 10;
  const cv::Mat silhouette(40, 40, CV_8UC1, cv::Scalar(255));
  const cv::Mat frame(40, 40, CV_8UC3, cv::Scalar(0, 255, 0));
  cv::Mat shown[2];
  const auto show = [&](const char* name, const cv::Mat& image, cv::Mat& out, int x) {
    cv::namedWindow(name, cv::WINDOW_NORMAL);
    cv::resizeWindow(name, 300, 300);
    imshow_fitted(name, image, out, 300, 300);
    cv::moveWindow(name, x, 100);
  };
  long passes = 0;
  const auto start = std::chrono::steady_clock::now();
  const auto settle = start + std::chrono::seconds(2);
  long counted = 0;
  std::chrono::steady_clock::time_point from;
  for (;;) {
    show("new_image", silhouette, shown[0], 50);
    show("ori_image", frame, shown[1], 500);
    cv::waitKeyEx(3);
    const auto now = std::chrono::steady_clock::now();
    if (++passes == 1 || now < settle) {
      from = now;
      continue;
    }
    ++counted;
    const double elapsed = std::chrono::duration<double>(now - from).count();
    if (elapsed >= seconds) {
      printf("%.1f\n", counted / elapsed);
      return 0;
    }
  }
}
