// Whether a sample file is whole: its bytes are the JPEG encoder's whole output for the
// silhouette expected. OpenCV decodes a JPEG cut short (to half its bytes, or two bytes short of
// its end marker) into a whole 40x40 picture with only a warning, so decoding tells nothing.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

inline ::testing::AssertionResult is_whole_sample(const std::string& path, const cv::Mat& expected) {
  std::ifstream in(path, std::ios::binary);
  const std::vector<uchar> bytes((std::istreambuf_iterator<char>(in)), {});
  std::vector<uchar> encoded;
  if (!cv::imencode(".jpg", expected, encoded)) return ::testing::AssertionFailure() << "cannot encode";
  if (bytes == encoded) return ::testing::AssertionSuccess();
  const bool marker = bytes.size() >= 2 && bytes[bytes.size() - 2] == 0xFF && bytes.back() == 0xD9;
  return ::testing::AssertionFailure()
         << path << ": " << bytes.size() << " bytes, " << (marker ? "with" : "without")
         << " the end marker, not the " << encoded.size() << " bytes of the expected picture";
}
