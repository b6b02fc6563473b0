// Showing a small picture in a larger window.
#pragma once

#include <opencv2/core.hpp>

// Shows image in the window name, enlarged to fit width x height with its proportions kept
// (nearest neighbour, so that blocks and edges stay sharp). Qt's highgui scales a picture down
// to its window but never up. shown holds the enlarged copy; it is reused from call to call.
void imshow_fitted(const char* name, const cv::Mat& image, cv::Mat& shown, int width, int height);
