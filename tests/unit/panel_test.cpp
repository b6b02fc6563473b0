// The gesture panel's picture and state. Runs under handglow-sim, which gives it /dev/fb0.
#include "panel.h"

#include <gtest/gtest.h>

#include <array>
#include <opencv2/imgproc.hpp>
#include <string>

namespace {

const cv::Vec3b kWhite(255, 255, 255);
const cv::Vec3b kColour[3] = {{255, 0, 0}, {0, 155, 0}, {0, 0, 255}};

// A bar as the picture shows it: the span of its colour along the bottom row and its top edge
// in its middle column; -1 where its column is empty.
struct Bar {
  int left = -1, right = -1, top = -1;
  bool operator==(const Bar&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Bar& bar) {
  return out << "{x " << bar.left << ".." << bar.right << ", top " << bar.top << "}";
}

Bar measure(int k) {
  Bar bar;
  for (int x = 100 * k + 45; x <= 100 * k + 105; ++x) {
    if (matrix_color.at<cv::Vec3b>(149, x) == kColour[k]) {
      if (bar.left < 0) bar.left = x;
      bar.right = x;
    }
  }
  for (int y = 0; y < 150; ++y) {
    if (matrix_color.at<cv::Vec3b>(y, 100 * k + 75) == kColour[k]) {
      bar.top = y;
      break;
    }
  }
  return bar;
}

Bar expected_bar(int k, int level, bool wide) {
  return wide ? Bar{100 * k + 50, 100 * k + 100, 50 * level} : Bar{100 * k + 60, 100 * k + 90, 50 * level};
}

void expect_background_white() {
  for (int y = 0; y < 150; ++y) {
    for (int x : {0, 49, 101, 149, 201, 249, 301, 349}) {
      ASSERT_EQ(matrix_color.at<cv::Vec3b>(y, x), kWhite) << x << "," << y;
    }
  }
}

TEST(PanelSetUp, ShowsThreeNarrowHalfHeightBars) {
  ASSERT_EQ(image_init(), 0);
  ASSERT_EQ(matrix_color.size(), cv::Size(350, 150));
  ASSERT_EQ(matrix_color.type(), CV_8UC3);
  for (int k = 0; k < 3; ++k) EXPECT_EQ(measure(k), (Bar{100 * k + 60, 100 * k + 90, 75})) << k;
  expect_background_white();
  EXPECT_EQ(curIndex, -1);

  // From the start state, 1 -> 0 selects bar 0: the picture's bars start at level 2 now.
  draw_image(1, 0);
  EXPECT_EQ(measure(0), expected_bar(0, 2, true));
  EXPECT_EQ(measure(1), expected_bar(1, 2, false));
  EXPECT_EQ(measure(2), expected_bar(2, 2, false));
}

struct Transition {
  int selected, l0, l1, l2;  // before
  int previous, next;
  int now_selected, n0, n1, n2;  // after
  bool redrawn;
};

class PanelTransition : public ::testing::TestWithParam<Transition> {};

TEST_P(PanelTransition, ChangesStateAndPicture) {
  const Transition& t = GetParam();
  curIndex = t.selected;
  index_0_high = t.l0;
  index_1_high = t.l1;
  index_2_high = t.l2;
  matrix_color = cv::Mat(150, 350, CV_8UC3, cv::Scalar(255, 255, 255));
  // Something in every column, to see that each update clears them.
  for (int k = 0; k < 3; ++k) {
    cv::rectangle(matrix_color, cv::Point(100 * k + 50, 0), cv::Point(100 * k + 100, 150),
                  cv::Scalar(k == 0 ? 255 : 0, k == 1 ? 155 : 0, k == 2 ? 255 : 0), cv::FILLED);
  }
  draw_image(t.previous, t.next);
  EXPECT_EQ(curIndex, t.now_selected);
  EXPECT_EQ((std::array{index_0_high, index_1_high, index_2_high}), (std::array{t.n0, t.n1, t.n2}));
  const int levels[3] = {t.n0, t.n1, t.n2};
  for (int k = 0; k < 3; ++k) {
    // Not redrawn: the cleared columns stay white in the picture, which is not shown.
    const Bar expected = t.redrawn ? expected_bar(k, levels[k], k == t.now_selected) : Bar{};
    EXPECT_EQ(measure(k), expected) << "bar " << k;
  }
  expect_background_white();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PanelTransition,
    ::testing::Values(
        // selection rules
        Transition{-1, 2, 2, 2, 1, 0, 0, 2, 2, 2, true},
        Transition{0, 2, 2, 2, 0, 1, 1, 2, 2, 2, true},
        Transition{0, 2, 2, 2, 2, 1, 1, 2, 2, 2, true},
        Transition{1, 2, 2, 2, 1, 2, 2, 2, 2, 2, true},
        Transition{0, 2, 2, 2, 1, 0, 0, 2, 2, 2, true},  // already selected: redrawn all the same
        // pairs that match no rule
        Transition{0, 2, 2, 2, 1, 1, 0, 2, 2, 2, false},
        Transition{0, 2, 2, 2, 3, 0, 0, 2, 2, 2, false},
        Transition{0, 2, 2, 2, 0, 2, 0, 2, 2, 2, false},
        Transition{0, 1, 1, 1, 4, 3, 0, 1, 1, 1, false},
        // level rules before any selection
        Transition{-1, 2, 2, 2, 5, 4, -1, 2, 2, 2, false},
        Transition{-1, 2, 2, 2, 4, 0, -1, 2, 2, 2, false},
        // 5 -> 4 grows whichever bar is selected, down to level 0
        Transition{0, 2, 2, 2, 5, 4, 0, 1, 2, 2, true},
        Transition{1, 2, 1, 2, 5, 4, 1, 2, 0, 2, true},
        Transition{2, 2, 2, 1, 5, 4, 2, 2, 2, 0, true},
        Transition{0, 0, 2, 2, 5, 4, 0, 0, 2, 2, true},
        // 4 -> k shrinks bar k when it is the selected one, up to level 2
        Transition{0, 1, 1, 1, 4, 0, 0, 2, 1, 1, true},
        Transition{0, 2, 1, 1, 4, 0, 0, 2, 1, 1, true},
        Transition{0, 1, 1, 1, 4, 1, 0, 1, 1, 1, false},
        Transition{1, 1, 1, 1, 4, 1, 1, 1, 2, 1, true},
        Transition{2, 1, 1, 0, 4, 2, 2, 1, 1, 1, true},
        Transition{2, 1, 1, 0, 4, 0, 2, 1, 1, 0, false}));

}  // namespace
