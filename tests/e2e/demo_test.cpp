// The demo: the bundled model recognises a simulated hand walking through every rule of the
// gesture panel, frame by frame as the scene plays, and the panel ends as the rules say.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <csignal>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "live.h"
#include "process.h"
#include "program_lines.h"

namespace {

using namespace std::chrono_literals;

struct Bar {
  int left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
};

// The bars of the panel as the screen shows them, leaving out the two picture windows that
// lie on top of the panel.
std::array<Bar, 3> bars_on_screen(const cv::Mat& screen) {
  const cv::Vec3b colours[3] = {{255, 0, 0}, {0, 155, 0}, {0, 0, 255}};
  const cv::Rect covered[2] = {{50, 100, 301, 301}, {500, 100, 301, 301}};
  std::array<Bar, 3> bars;
  for (int y = 0; y < screen.rows; ++y) {
    for (int x = 0; x < screen.cols; ++x) {
      if (covered[0].contains({x, y}) || covered[1].contains({x, y})) continue;
      for (int k = 0; k < 3; ++k) {
        if (screen.at<cv::Vec3b>(y, x) != colours[k]) continue;
        Bar& b = bars[k];
        b.left = std::min(b.left, x);
        b.right = std::max(b.right, x);
        b.top = std::min(b.top, y);
        b.bottom = std::max(b.bottom, y);
      }
    }
  }
  return bars;
}

TEST(Demo, TheBundledModelWalksThroughEveryRule) {
  ScratchDir dir;
  XServer x("2400x1200x24");
  LiveProgram program(x, dir,
                      {"--hands=" + std::string(SOURCE_DIR) + "/scenes/demo.hands", "--seed=1",
                       "--fb-size=2400x1200", "--bus-log=" + dir.file("bus.log")},
                      {"18", "26", std::string(SOURCE_DIR) + "/models/hand.tflite"});
  const int steps[][2] = {{3, 5}, {5, 4}, {4, 1}, {1, 0}, {0, 1}, {1, 2}, {2, 1}, {1, 5},
                          {5, 4}, {4, 5}, {5, 4}, {4, 5}, {5, 4}, {4, 1}, {1, 0}, {0, 5},
                          {5, 4}, {4, 0}, {0, 1}, {1, 2}, {2, 5}, {5, 4}, {4, 2}, {2, 3}};
  std::string expected = kGoodStart + "in index:0,out index:";
  std::string lines;
  for (const auto& step : steps) lines += transition_line(step[0], step[1]);
  ASSERT_TRUE(program.wait_for_output(transition_line(2, 3))) << program.out();
  // Ten more frames judged without another line.
  const std::string bus_log = dir.file("bus.log"), read = "read 128 = 128\n";
  ASSERT_TRUE(wait_for_text(bus_log, read, count_of(read_file(bus_log), read) + 10, 60s));
  const std::string out = program.out();
  ASSERT_TRUE(out.starts_with(expected)) << out;
  EXPECT_EQ(out.substr(out.find('\n', expected.size()) + 1), lines);

  // Bar 2 is selected (wide); bars 0 and 2 are at level 2, bar 1 at level 1.
  const std::string shot = dir.file("screen.png");
  ASSERT_EQ(run_command({"env", "DISPLAY=" + x.display(), "import", "-window", "root", shot}).status, 0);
  const auto bars = bars_on_screen(cv::imread(shot));
  const double scale = (bars[2].right - bars[2].left + 1) / 51.0;  // the wide bar, 51 pixels
  const double narrow = (bars[1].right - bars[1].left + 1) / scale;
  EXPECT_NEAR(narrow, 31, 2);
  for (int k = 0; k < 3; ++k) {
    const double height = (bars[k].bottom - bars[k].top + 1) / scale;
    const int level = static_cast<int>(std::lround((151 - height) / 50));
    EXPECT_EQ(level, k == 1 ? 1 : 2) << "bar " << k << " is " << height << " high";
  }
  EXPECT_NEAR((bars[0].right - bars[0].left + 1) / scale, 31, 2);
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
}

}  // namespace
