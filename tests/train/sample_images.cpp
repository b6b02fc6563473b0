/*
 * Draws labelled silhouettes and writes them one directory per class; a single generator runs
 * through all classes, so changing per_class also changes the later classes' pictures.
 */
#include "sample_images.h"

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <stdexcept>

cv::Mat blob_silhouette(int label, std::mt19937& rng) {
  // The label indexes this table directly, so it must be 0 to 5. Every blob stays inside the
  // picture: for label 5 the rightmost pixel is at 30 + 3 + 6 = 39.
  static const cv::Point kPlaces[] = {{10, 11}, {20, 11}, {30, 11}, {10, 29}, {20, 29}, {30, 29}};
  std::uniform_int_distribution<int> offset(-3, 3);
  const cv::Point centre = kPlaces[label] + cv::Point(offset(rng), offset(rng));
  cv::Mat silhouette(40, 40, CV_8UC1, cv::Scalar(255));
  if (label % 2 == 0) {
    cv::rectangle(silhouette, centre - cv::Point(5, 5), centre + cv::Point(5, 5), cv::Scalar(0),
                  cv::FILLED);
  } else {
    cv::circle(silhouette, centre, 6, cv::Scalar(0), cv::FILLED);
  }
  return silhouette;
}

void write_blob_root(const std::string& root, int per_class, int classes, unsigned seed) {
  std::mt19937 rng(seed);
  for (int label = 0; label < classes; ++label) {
    const std::string dir = root + "/" + std::to_string(label);
    std::filesystem::create_directories(dir);
    for (int i = 0; i < per_class; ++i) {
      // With per_class 30 the names run from 1000.jpg to 971.jpg, leaving low numbers such as
      // 7.jpg free for a test's own files.
      const std::string path = dir + "/" + std::to_string(1000 - i) + ".jpg";
      if (!cv::imwrite(path, blob_silhouette(label, rng))) {
        throw std::runtime_error("cannot write " + path);
      }
    }
  }
}

void write_garbage(const std::string& path, size_t size, unsigned seed) {
  std::mt19937 rng(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(rng() & 0xff);
  // The temporary stream closes at the end of this statement, so the bytes are flushed before the
  // caller goes on.
  std::ofstream(path, std::ios::binary) << bytes;
}
