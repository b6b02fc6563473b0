// The gesture panel: the "gesture" window with three bars, blue, green and red, that confirmed
// gesture transitions select and raise or lower.
#pragma once

#include <opencv2/core.hpp>

// The selected bar, 0 to 2, or -1 before the first selection; the bars' levels, 0 to 2, a
// bar's top edge at y = 50 x level; the panel picture, 350x150.
extern int curIndex;
extern int index_0_high;
extern int index_1_high;
extern int index_2_high;
extern cv::Mat matrix_color;

// Opens the panel window at the screen's size, as /dev/fb0 gives it, with its first picture.
// 0 on success; -1 when the framebuffer cannot be opened or asked.
int image_init();
// Applies the transition from class previous to class next and redraws the panel.
void draw_image(int previous, int next);
