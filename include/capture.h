// Sample capture: a key press writes the next 1001 silhouettes as numbered JPEG files into a
// sub-directory of the sample root named after the key.
#pragma once

#include <opencv2/core.hpp>

// The sample root, relative to the working directory.
extern const char* image_store_path;

// Creates the sample root with any missing parents; a failure is reported, not fatal.
void create_sample_root();
// One pass of capture: starts a capture on a key byte up to 'g' when idle, and while capturing
// writes the silhouette as the next file, counting down from 1000 to 0.
void capture_step(unsigned char key, const cv::Mat& silhouette);
