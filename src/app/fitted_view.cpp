/*
 * Scales the image by one factor for both axes into the caller's buffer, then passes that copy to
 * highgui.
 */
#include "fitted_view.h"

#include <algorithm>
#include <cmath>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

void imshow_fitted(const char* name, const cv::Mat& image, cv::Mat& shown, int width, int height) {
  const double fit = std::min({static_cast<double>(width) / image.cols,
                               static_cast<double>(height) / image.rows,
                               static_cast<double>(kLargestShownSide) / std::max(image.cols, image.rows)});
  // A 40x40 image for 300x300 gets 7.5; a fit below 1 becomes 1, so the copy keeps the image's
  // size.
  const double scale = std::max(1.0, fit);
  const cv::Size size(static_cast<int>(std::lround(image.cols * scale)),
                      static_cast<int>(std::lround(image.rows * scale)));
  cv::resize(image, shown, size, 0, 0, cv::INTER_NEAREST);
  cv::imshow(name, shown);
}
