// What the two picture windows show, read back from the X server as a user sees them: each
// window's contents (ImageMagick's import of the window) against what a known frame must look
// like, worked out here from the frame itself, not by drawing it again.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <csignal>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "live.h"
#include "probe_models.h"

namespace {

using namespace std::chrono_literals;
using Blocks = std::array<const char*, 8>;  // '#' a hot sensor pixel, '.' a cold one

// The sensor's pixels at 31 and 24 degrees in the window 19..32: palette indices
// (31 - 19) * 509 / 13 = 469 and (24 - 19) * 509 / 13 = 195, that is red 255, green 510 - 469
// and red 195, green 255. The hot one is past the silhouette's threshold (black), the cold one
// not (white). Colours in OpenCV's blue, green, red order.
const cv::Vec3b kHot(0, 41, 255), kCold(0, 255, 195);
const cv::Vec3b kBlack(0, 0, 0), kWhite(255, 255, 255);
const cv::Vec3b kText(255, 0, 0);  // the class text, pure blue
constexpr int kFrameSide = 40;     // the picture's pixels, 5 for each sensor pixel

// The window's picture: each pixel its colour within a little of it, for the screen's scaling.
bool near(const cv::Vec3b& a, const cv::Vec3b& b) {
  for (int k = 0; k < 3; ++k) {
    if (std::abs(a[k] - b[k]) > 8) return false;
  }
  return true;
}

std::string scene_line(const Blocks& blocks) {
  std::string line;
  for (const char* row : blocks) {
    for (int c = 0; c < 8; ++c) line += row[c] == '#' ? "31 " : "24 ";
  }
  return line + "\n";
}

// A window's contents as the X server holds them; empty when it cannot be read.
cv::Mat window_contents(const XServer& x, const ScratchDir& dir, const std::string& name) {
  const Finished found = run_command({"env", "DISPLAY=" + x.display(), "xdotool", "search",
                                      "--onlyvisible", "--name", "^" + name + "$"});
  const std::string id = found.out.substr(0, found.out.find('\n'));
  if (found.status != 0 || id.empty()) return {};
  const std::string shot = dir.file(name + ".png");
  if (run_command({"env", "DISPLAY=" + x.display(), "import", "-window", id, shot}).status != 0) {
    return {};
  }
  return cv::imread(shot, cv::IMREAD_COLOR);
}

// Where the frame's picture lies in a window's contents: the bounding box of the largest
// connected area of the colours the frame can show (the window's own controls lie apart from
// it). Empty when none is there.
cv::Rect picture_in(const cv::Mat& contents, const std::vector<cv::Vec3b>& colours) {
  cv::Mat mask(contents.size(), CV_8UC1, cv::Scalar(0));
  for (int y = 0; y < contents.rows; ++y) {
    for (int x = 0; x < contents.cols; ++x) {
      for (const cv::Vec3b& c : colours) {
        if (near(contents.at<cv::Vec3b>(y, x), c)) mask.at<uchar>(y, x) = 255;
      }
    }
  }
  cv::Mat labels, stats, centroids;
  const int count = cv::connectedComponentsWithStats(mask, labels, stats, centroids);
  int largest = 0;
  for (int i = 1; i < count; ++i) {
    if (largest == 0 || stats.at<int>(i, cv::CC_STAT_AREA) > stats.at<int>(largest, cv::CC_STAT_AREA)) {
      largest = i;
    }
  }
  if (largest == 0) return {};
  return {stats.at<int>(largest, cv::CC_STAT_LEFT), stats.at<int>(largest, cv::CC_STAT_TOP),
          stats.at<int>(largest, cv::CC_STAT_WIDTH), stats.at<int>(largest, cv::CC_STAT_HEIGHT)};
}

struct Shown {
  cv::Mat contents;
  cv::Rect picture;
};

// The window's contents once a picture of at least the frame's own size is in it: a window
// that has just been placed may not have been painted yet.
Shown shown_in(const XServer& x, const ScratchDir& dir, const std::string& name,
               const std::vector<cv::Vec3b>& colours) {
  const auto deadline = std::chrono::steady_clock::now() + time_limit(30s);
  Shown shown;
  for (;;) {
    shown.contents = window_contents(x, dir, name);
    shown.picture = shown.contents.empty() ? cv::Rect() : picture_in(shown.contents, colours);
    if (shown.picture.width >= kFrameSide && shown.picture.height >= kFrameSide) return shown;
    if (std::chrono::steady_clock::now() > deadline) return shown;
    std::this_thread::sleep_for(100ms);
  }
}

// The screen's pixels of the frame's pixel rectangle area, less a pixel at each edge where
// neighbours may blend.
cv::Rect on_screen(const cv::Rect& picture, const cv::Rect& area) {
  const auto at = [](int origin, int side, int frame_pixel) {
    return origin + frame_pixel * side / kFrameSide;
  };
  const int left = at(picture.x, picture.width, area.x) + 1;
  const int top = at(picture.y, picture.height, area.y) + 1;
  const int right = at(picture.x, picture.width, area.x + area.width) - 1;
  const int bottom = at(picture.y, picture.height, area.y + area.height) - 1;
  return {left, top, std::max(right - left, 0), std::max(bottom - top, 0)};
}

// The class text's origin, its bottom-left corner, is the frame's pixel (20, 20): it is drawn
// right of column 19 and above row 22 (a stroke of 2 pixels reaches one past the origin).
const cv::Rect kTextArea(19, 0, kFrameSide - 19, 23);

// Every sensor pixel's block shows its colour: in the silhouette black for hot and white for
// cold, everywhere; in the frame the palette's colour, or in the text's area that or the text's.
void expect_blocks(const Shown& shown, const Blocks& blocks, bool silhouette, const char* name) {
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const bool hot = blocks[r][c] == '#';
      const cv::Vec3b colour = silhouette ? (hot ? kBlack : kWhite) : (hot ? kHot : kCold);
      const cv::Rect block(5 * c, 5 * r, 5, 5);
      const bool may_hold_text = !silhouette && (block & kTextArea).area() > 0;
      const cv::Rect screen = on_screen(shown.picture, block);
      int other = 0, own = 0;
      for (int y = screen.y; y < screen.y + screen.height; ++y) {
        for (int x = screen.x; x < screen.x + screen.width; ++x) {
          const cv::Vec3b pixel = shown.contents.at<cv::Vec3b>(y, x);
          if (near(pixel, colour)) ++own;
          else if (!(may_hold_text && near(pixel, kText))) ++other;
        }
      }
      EXPECT_EQ(other, 0) << name << ": sensor pixel (" << r << ", " << c << ") should be "
                          << (hot ? "hot" : "cold");
      EXPECT_GT(own, 0) << name << ": sensor pixel (" << r << ", " << c << ") shows not its colour";
    }
  }
}

// The frame's pixels (in the frame's own coordinates) that show the text's colour.
cv::Rect text_extent(const Shown& shown, int& pixels) {
  int left = kFrameSide, top = kFrameSide, right = -1, bottom = -1;
  pixels = 0;
  const cv::Rect& p = shown.picture;
  for (int y = p.y; y < p.y + p.height; ++y) {
    for (int x = p.x; x < p.x + p.width; ++x) {
      if (!near(shown.contents.at<cv::Vec3b>(y, x), kText)) continue;
      ++pixels;
      const int fx = (x - p.x) * kFrameSide / p.width, fy = (y - p.y) * kFrameSide / p.height;
      left = std::min(left, fx);
      right = std::max(right, fx);
      top = std::min(top, fy);
      bottom = std::max(bottom, fy);
    }
  }
  return right < 0 ? cv::Rect() : cv::Rect(left, top, right - left + 1, bottom - top + 1);
}

// Both windows of a program showing one frame, checked: their size, the picture enlarged to fill
// them, each sensor pixel where it belongs in its colour; returns the class text's extent in
// "ori_image", in the frame's pixels.
cv::Rect check_windows(const XServer& x, const ScratchDir& dir, LiveProgram& program,
                       const Blocks& blocks) {
  const std::string bus = dir.file("bus.log");
  const std::pair<const char*, Geometry> places[] = {{"new_image", {50, 100, 300, 300}},
                                                     {"ori_image", {500, 100, 300, 300}}};
  for (const auto& [name, place] : places) {
    ::testing::AssertionResult placed = program.wait_for_window(name);
    if (placed) placed = program.wait_for_geometry(name, place);
    if (!placed) {
      ADD_FAILURE() << placed.message();
      return {};
    }
  }
  // Passes after the windows took their places, each showing its pictures anew.
  EXPECT_TRUE(wait_for_text(bus, "read 128 = 128", count_of(read_file(bus), "read 128 = 128") + 3, 60s));

  const Shown silhouette = shown_in(x, dir, "new_image", {kBlack, kWhite});
  const Shown frame = shown_in(x, dir, "ori_image", {kHot, kCold, kText});
  const std::pair<const char*, const Shown*> windows[] = {{"new_image", &silhouette},
                                                          {"ori_image", &frame}};
  for (const auto& [name, shown] : windows) {
    EXPECT_EQ(shown->contents.size(), cv::Size(300, 300)) << name << ": the window's size";
    // Enlarged to fill most of the window (the rest is the window's controls), square.
    EXPECT_GE(shown->picture.width, 200) << name << ": the picture is not enlarged";
    EXPECT_NEAR(shown->picture.width, shown->picture.height, 2) << name;
  }
  if (silhouette.picture.width < kFrameSide || frame.picture.width < kFrameSide) {
    ADD_FAILURE() << "no picture of the frame in the windows";
    return {};
  }
  expect_blocks(silhouette, blocks, true, "new_image");
  expect_blocks(frame, blocks, false, "ori_image");
  int text_pixels = 0;
  EXPECT_EQ(text_extent(silhouette, text_pixels), cv::Rect()) << "the class text is in the silhouette";
  const cv::Rect text = text_extent(frame, text_pixels);
  EXPECT_GT(text_pixels, 0) << "no class text in ori_image";
  EXPECT_EQ(text & kTextArea, text) << "the class text lies outside its place";
  return text;
}

// A hand of a few hot pixels, none of them where the text goes and none mirrored or turned
// into another.
const Blocks kFewHot = {"........", ".#......", "........", "........",
                        "........", "......#.", "..#.....", "#......."};

// Capture mode: the class text reads "-1", of which only the minus sign falls within the
// frame (the "1" begins past its right edge): a bar a few rows high right of the origin.
TEST(WindowPictures, ShowTheSilhouetteAndTheFrameWithItsClassText) {
  XServer x;
  ScratchDir dir;
  write_file(dir.file("scene"), scene_line(kFewHot));
  LiveProgram program(x, dir, {"--sequence=" + dir.file("scene"), "--bus-log=" + dir.file("bus.log")},
                      {"19", "32"});
  const cv::Rect text = check_windows(x, dir, program, kFewHot);
  EXPECT_LE(text.height, 4) << "not a minus sign: rows " << text.y << " to " << text.y + text.height - 1;
  EXPECT_GE(text.width, 10) << "not a minus sign";
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
}

// Recognition mode: the lookup model's class 2 is a frame hot everywhere but the top row's
// block 2. Its first confident frame makes the text "2", a digit as high as the font's
// capitals, where capture mode showed a minus sign.
TEST(WindowPictures, ShowTheRecognisedClassInTheFrame) {
  const Blocks kClass2 = {"##.#####", "########", "########", "########",
                          "########", "########", "########", "########"};
  XServer x;
  ScratchDir dir;
  ASSERT_TRUE(class_model().write(dir.file("classes.tflite")));
  write_file(dir.file("scene"), scene_line(kClass2));
  // A screen 90 pixels high: the gesture panel, at (0, 0) and the screen's size, stays clear
  // of the picture windows, which a window over them would hide from the server's copy.
  LiveProgram program(x, dir,
                      {"--sequence=" + dir.file("scene"), "--bus-log=" + dir.file("bus.log"),
                       "--fb-size=800x90"},
                      {"19", "32", dir.file("classes.tflite")});
  ASSERT_TRUE(program.wait_for_geometry("gesture", {0, 0, 800, 90}));
  const cv::Rect text = check_windows(x, dir, program, kClass2);
  EXPECT_GE(text.height, 10) << "not a digit: rows " << text.y << " to " << text.y + text.height - 1;
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
}

}  // namespace
