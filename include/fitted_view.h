// Showing a small picture in a larger window.
#pragma once

#include <opencv2/core.hpp>

// The largest picture or window side handglow asks for: a 4K screen's width. A framebuffer may
// report any size up to 65535 each way, and a window or copy of that size takes gigabytes.
constexpr int kLargestShownSide = 4096;

// Shows image in the window name, enlarged to fit width x height with its proportions kept
// (nearest neighbour, so that blocks and edges stay sharp). Qt's highgui scales a picture down
// to its window but never up. The copy's longest side stays within 4096 pixels, whatever size
// is asked for. shown holds the enlarged copy; it is reused from call to call.
void imshow_fitted(const char* name, const cv::Mat& image, cv::Mat& shown, int width, int height);
