// Sample capture: a key press writes the next 1001 silhouettes as numbered JPEG files into a
// sub-directory of the sample root named after the key.
#pragma once

#include <opencv2/core.hpp>

// The sample root, relative to the working directory.
extern const char* image_store_path;

// Creates the sample root with any missing parents; a failure is reported, not fatal.
void create_sample_root();
// One pass of capture. key is cv::waitKeyEx's whole code (-1 for none): when idle, a character
// from 0x01 up to 'g' starts a capture; while capturing, the silhouette is written as the next
// file, counting down from 1000 to 0. frame_read is false when this pass's sensor read failed,
// so that the silhouette repeats an earlier frame; the capture's end counts those samples.
void capture_step(int key, bool frame_read, const cv::Mat& silhouette);
