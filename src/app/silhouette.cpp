/*
 * Turns a BGR frame into a black-and-white mask: gray above 140 becomes 255, the rest 0.
 */
#include "silhouette.h"

#include <opencv2/imgproc.hpp>

namespace {

constexpr double kSilhouetteThreshold = 140.0;

}  // namespace

void make_silhouette(const cv::Mat& frame, cv::Mat& silhouette) {
  cv::cvtColor(frame, silhouette, cv::COLOR_BGR2GRAY);
  cv::threshold(silhouette, silhouette, kSilhouetteThreshold, 255.0, cv::THRESH_BINARY);
}
