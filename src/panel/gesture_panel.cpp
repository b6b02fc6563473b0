// The "gesture" window: three bars that gesture transitions select and raise or lower.
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <opencv2/highgui.hpp>
#include <opencv2/imgproc.hpp>

#include "display_check.h"
#include "fitted_view.h"
#include "panel.h"

// Keeps a small canvas with three coloured bars and shows it enlarged in a window sized from the
// framebuffer's screen. image_init must succeed first: it reads the screen size, allocates the
// canvas and opens the window. draw_image then takes a pair of previous and next gesture, lets
// apply_transition change the selection or a level, and repaints from these globals. They outlast
// the call, so what a transition does depends on the ones before it.
int curIndex = -1;
// A level counts steps of 50 rows down from the top, so a smaller number is a taller bar: level 2
// starts at row 100, level 0 fills the whole height.
int index_0_high = 2;
int index_1_high = 2;
int index_2_high = 2;
cv::Mat matrix_color;

namespace {

constexpr const char* kWindow = "gesture";
constexpr int kPanelWidth = 350;
constexpr int kPanelHeight = 150;
constexpr int kLevelStep = 50;
constexpr int kHighestLevel = 2;

const cv::Scalar kWhite(255, 255, 255);
const cv::Scalar kBarColour[3] = {{255, 0, 0}, {0, 155, 0}, {0, 0, 255}};

unsigned screen_width = 0;
unsigned screen_height = 0;
cv::Mat shown_panel;  // the panel as shown, enlarged to the screen

void fill(int x0, int y0, int x1, int y1, const cv::Scalar& colour) {
  cv::rectangle(matrix_color, cv::Point(x0, y0), cv::Point(x1, y1), colour, cv::FILLED,
                cv::LINE_8, 0);
}

int* level_of(int bar) {
  int* levels[3] = {&index_0_high, &index_1_high, &index_2_high};
  return levels[bar];
}

bool is_bar(int bar) { return bar >= 0 && bar <= 2; }

// Bar k: narrow from x = 100k + 60 to 100k + 90, wide from 100k + 50 to 100k + 100.
void draw_bar(int bar, bool wide) {
  const int left = 100 * bar + (wide ? 50 : 60);
  const int right = 100 * bar + (wide ? 100 : 90);
  fill(left, kLevelStep * *level_of(bar), right, kPanelHeight, kBarColour[bar]);
}

// Applies the rule of the transition; false when none matches or it changes nothing visible.
bool apply_transition(int previous, int next) {
  // The pair alone decides the selection, whatever bar was selected before; a direct 0 to 2
  // matches no rule.
  if (previous == 1 && (next == 0 || next == 2)) {
    curIndex = next;
    return true;
  }
  if ((previous == 0 || previous == 2) && next == 1) {
    curIndex = 1;
    return true;
  }
  if (previous == 5 && next == 4) {  // the selected bar grows
    if (!is_bar(curIndex)) return false;
    // From level 2 this gives 1, and the bar's top moves from row 100 to row 50. At level 0
    // nothing changes, yet the result is still true and the panel is drawn again.
    if (*level_of(curIndex) > 0) --*level_of(curIndex);
    return true;
  }
  if (previous == 4 && is_bar(next)) {  // the bar named shrinks, if it is the selected one
    if (curIndex != next) return false;
    if (*level_of(next) <= kHighestLevel - 1) ++*level_of(next);
    return true;
  }
  return false;
}

}  // namespace

int image_init() {
  const int fb = open("/dev/fb0", O_RDWR);
  if (fb < 0) {
    perror("open fb");
    return -1;
  }
  fb_var_screeninfo screen{};
  if (ioctl(fb, FBIOGET_VSCREENINFO, &screen) < 0) {
    perror("get var screen failed\n");
    close(fb);
    return -1;
  }
  close(fb);
  if (!windows_can_open()) return -1;  // the panel's window is the first to open
  screen_width = std::min<unsigned>(screen.xres, kLargestShownSide);
  screen_height = std::min<unsigned>(screen.yres, kLargestShownSide);
  if (screen_width != screen.xres || screen_height != screen.yres) {
    fprintf(stderr, "handglow: /dev/fb0 reports a %ux%u screen; the gesture window takes %ux%u\n",
            screen.xres, screen.yres, screen_width, screen_height);
  }

  matrix_color = cv::Mat(kPanelHeight, kPanelWidth, CV_8UC3, kWhite);
  for (int bar = 0; bar < 3; ++bar) {
    fill(100 * bar + 60, kPanelHeight / 2, 100 * bar + 90, kPanelHeight, kBarColour[bar]);
  }
  cv::namedWindow(kWindow, cv::WINDOW_NORMAL);
  cv::resizeWindow(kWindow, static_cast<int>(screen_width), static_cast<int>(screen_height));
  imshow_fitted(kWindow, matrix_color, shown_panel, static_cast<int>(screen_width),
                static_cast<int>(screen_height));
  cv::moveWindow(kWindow, 0, 0);
  return 0;
}

void draw_image(int previous, int next) {
  // The wipe comes before the rules, so a pair that matches none leaves the canvas without bars
  // and returns before the window is updated. It spans the wide bar's extent, so that a bar that
  // shrinks or loses the selection leaves no remains.
  for (int bar = 0; bar < 3; ++bar) {
    fill(100 * bar + 50, 0, 100 * bar + 100, kPanelHeight, kWhite);
  }
  if (!apply_transition(previous, next) || !is_bar(curIndex)) return;
  for (int bar = 0; bar < 3; ++bar) {
    if (bar != curIndex) draw_bar(bar, false);
  }
  draw_bar(curIndex, true);
  // OpenCV does nothing here while a window of this name is open, so it keeps the WINDOW_NORMAL
  // mode from image_init.
  cv::namedWindow(kWindow, cv::WINDOW_AUTOSIZE);
  imshow_fitted(kWindow, matrix_color, shown_panel, static_cast<int>(screen_width),
                static_cast<int>(screen_height));
  cv::moveWindow(kWindow, 0, 0);
}
