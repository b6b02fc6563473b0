// The silhouette of a rendered frame, as the frame loop shows, classifies and captures it.
#pragma once

#include <opencv2/core.hpp>

// Grey conversion of the 40x40 BGR frame, then 255 where the grey value is above 140 and 0
// elsewhere: the window's top fifth of colours (the warm part) comes out black.
void make_silhouette(const cv::Mat& frame, cv::Mat& silhouette);
