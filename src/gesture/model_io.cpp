// Conversions between pictures and the model's float tensors.
#include <cmath>
#include <opencv2/core.hpp>

#include "gesture.h"

namespace {
constexpr int kRows = 40;
// One row holds 40 pixels of 3 interleaved channels, so 120 values separate a pixel from the one
// below it.
constexpr int kRowValues = 40 * 3;
}  // namespace

void silhouette_to_input(const cv::Mat& silhouette, float* input) {
  // The loops below use fixed sizes and read single bytes, so any other picture is refused before
  // its first row is touched.
  CV_Assert(silhouette.rows == kRows && silhouette.cols == kRows && silhouette.type() == CV_8UC1);
  unsigned char samples[kModelInputValues];
  for (int y = 0; y < kRows; ++y) {
    const unsigned char* row = silhouette.ptr<unsigned char>(y);
    for (int x = 0; x < kRows; ++x) {
      unsigned char* pixel = samples + y * kRowValues + 3 * x;
      pixel[0] = pixel[1] = pixel[2] = row[x];
    }
  }
  ProcessInputWithFloatModel(samples, input);
}

void ProcessInputWithFloatModel(unsigned char* src, float* dst) {
  for (int y = 0; y < kRows; ++y) {
    for (int i = 0; i < kRowValues; ++i) {
      dst[y * kRowValues + i] = static_cast<float>(src[y * kRowValues + i]) / 255.0f;
    }
  }
}

cv::Mat ProcessOutputWithFloatModel(float* src) {
  cv::Mat image = cv::Mat::zeros(kRows, kRows, CV_8UC3);
  for (int i = 0; i < kModelInputValues; ++i) {
    // Flooring comes before the cast, which would otherwise round to nearest: 0.999 gives 254.7
    // and is stored as 254. Results outside 0 to 255 are clamped.
    image.data[i] = cv::saturate_cast<unsigned char>(std::floor(src[i] * 255.0f));
  }
  return image;
}
