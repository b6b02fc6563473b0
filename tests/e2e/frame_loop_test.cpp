// The frame loop, its windows and sample capture, with the program on a real X server.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "live.h"
#include "whole_sample.h"

namespace {

using namespace std::chrono_literals;
using Pattern = std::array<const char*, 8>;  // '#' marks a hot pixel

// Hot pixels at 31 degrees, the rest at 24: in the window 19..32 the hot ones come out black.
std::string frame_line(const Pattern& pattern) {
  std::string line;
  for (const char* row : pattern) {
    for (int c = 0; c < 8; ++c) line += row[c] == '#' ? "31 " : "24 ";
  }
  return line;
}

cv::Mat silhouette_of(const Pattern& pattern) {
  cv::Mat image(40, 40, CV_8UC1, cv::Scalar(255));
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      if (pattern[r][c] == '#') image(cv::Rect(5 * c, 5 * r, 5, 5)).setTo(0);
    }
  }
  return image;
}

const Pattern kHand = {"........", "...##...", "..####..", "..####..",
                       "...##...", "...##...", "...##...", "........"};
const Pattern kLeft = {"........", "##......", "###.....", "###.....",
                       "##......", "##......", "........", "........"};

// Waits for the last file of a capture; the completion line comes one pass before it. A sample
// takes its name only once it is whole.
bool wait_for_file(const std::string& path, std::chrono::seconds timeout = 60s) {
  const auto deadline = std::chrono::steady_clock::now() + time_limit(timeout);
  while (access(path.c_str(), F_OK) != 0) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// Every sample 1000..0 in dir is a 40x40 one-channel JPEG showing the expected silhouette
// once the JPEG's ringing is cut at 128, and whole.
void expect_samples(const std::string& dir, const cv::Mat& expected) {
  for (int n = 1000; n >= 0; --n) {
    const std::string path = dir + "/" + std::to_string(n) + ".jpg";
    ASSERT_TRUE(is_whole_sample(path, expected));
    const cv::Mat sample = cv::imread(path, cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(sample.empty()) << path;
    ASSERT_EQ(sample.type(), CV_8UC1) << path;
    ASSERT_EQ(sample.size(), cv::Size(40, 40)) << path;
    cv::Mat cut;
    cv::threshold(sample, cut, 128, 255, cv::THRESH_BINARY);
    ASSERT_EQ(cv::countNonZero(cut != expected), 0) << path;
  }
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir),
                          std::filesystem::directory_iterator()),
            1001);
}

class FrameLoop : public ::testing::Test {
 protected:
  std::string scene(const std::vector<Pattern>& frames) {
    std::string text;
    for (const auto& frame : frames) text += frame_line(frame) + "\n";
    write_file(dir_.file("scene"), text);
    return "--sequence=" + dir_.file("scene");
  }
  std::string samples(const std::string& key) const { return dir_.file("thermal_image/" + key); }

  XServer x_;
  ScratchDir dir_;
};

TEST_F(FrameLoop, ShowsBothWindowsAndCapturesAKeysSamples) {
  LiveProgram program(x_, dir_, {scene({kHand})}, {"19", "32"});
  ASSERT_TRUE(program.wait_for_window("new_image"));
  ASSERT_TRUE(program.wait_for_window("ori_image"));
  EXPECT_TRUE(program.wait_for_geometry("new_image", {50, 100, 300, 300}));
  EXPECT_TRUE(program.wait_for_geometry("ori_image", {500, 100, 300, 300}));
  EXPECT_TRUE(std::filesystem::is_directory(dir_.file("thermal_image")));

  // Keys above 'g' start nothing: the key after them is the first to start a capture. (A
  // window that has just appeared may not take keys yet: type until the capture starts.)
  for (int tries = 0; tries < 20; ++tries) {
    program.type("h");
    program.type("z");
    program.type("a");
    if (program.wait_for_output("write to path = [./thermal_image/a]", 1, 1s)) break;
  }
  ASSERT_TRUE(program.wait_for_output("\n  write to path = [./thermal_image/a]  \n"));
  EXPECT_EQ(count_of(program.out(), "write to path"), 1u);
  EXPECT_FALSE(std::filesystem::exists(samples("h")));
  EXPECT_FALSE(std::filesystem::exists(samples("z")));
  program.type("b");  // ignored while capturing
  ASSERT_TRUE(program.wait_for_output("\n write image ok!!\n"));
  ASSERT_TRUE(wait_for_file(samples("a") + "/0.jpg"));
  expect_samples(samples("a"), silhouette_of(kHand));
  EXPECT_EQ(program.err().find("cannot"), std::string::npos) << program.err();

  // A second capture with the same key writes every file again; that it starts shows that
  // the keys typed before it, "b" among them, reached the window.
  const auto second_start = std::filesystem::file_time_type::clock::now();
  program.type("a");
  ASSERT_TRUE(program.wait_for_output("\n write image ok!!\n", 2));
  ASSERT_TRUE(program.wait_for_output("\n  write to path = [./thermal_image/a]  \n", 2));
  EXPECT_FALSE(std::filesystem::exists(samples("b")));
  EXPECT_EQ(count_of(program.out(), "write to path"), 2u) << program.out();
  // The completion line comes one pass before the last sample.
  const auto last = samples("a") + "/0.jpg";
  const auto deadline = std::chrono::steady_clock::now() + time_limit(60s);
  while (std::filesystem::last_write_time(last) < second_start) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << last << " not written again";
    std::this_thread::sleep_for(20ms);
  }
  for (int n = 1000; n >= 0; --n) {
    const auto path = samples("a") + "/" + std::to_string(n) + ".jpg";
    EXPECT_GE(std::filesystem::last_write_time(path), second_start) << path;
  }

  EXPECT_TRUE(program.running());
  EXPECT_EQ(program.stop(SIGINT), 128 + SIGINT);
}

// A window that the user moves or resizes goes back to its place and size on the next pass.
TEST_F(FrameLoop, PutsTheWindowsBackOnEveryPass) {
  LiveProgram program(x_, dir_, {scene({kHand})}, {"19", "32"});
  ASSERT_TRUE(program.wait_for_window("ori_image"));
  const struct {
    const char* name;
    Geometry place;
  } windows[] = {{"new_image", {50, 100, 300, 300}}, {"ori_image", {500, 100, 300, 300}}};
  for (const auto& w : windows) ASSERT_TRUE(program.wait_for_geometry(w.name, w.place));
  for (int round = 0; round < 2; ++round) {
    for (const auto& w : windows) {
      ASSERT_TRUE(program.displace_window(w.name, {10 + 200 * round, 20, 150, 120})) << w.name;
      EXPECT_TRUE(program.wait_for_geometry(w.name, w.place));
    }
  }
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
}

TEST_F(FrameLoop, KeepsShowingTheLastFrameWhileTheSensorIsAway) {
  // Read 1 (start-up) gets the hand; reads 2 to 1600 fail; read 1601 on gets the left hand.
  const std::string bus = dir_.file("bus.log");
  LiveProgram program(x_, dir_, {scene({kHand, kLeft}), "--fail-pointer=2-1600", "--bus-log=" + bus},
                      {"19", "32"});
  const std::string failed = "i2c_read error ret=255 ";
  ASSERT_TRUE(program.wait_for_output(failed, 5));
  program.type("a");
  ASSERT_TRUE(wait_for_file(samples("a") + "/0.jpg"));
  // Every sample of that capture repeats the start-up frame, as read: the class text that the
  // loop draws into the shown frame is not in it. The capture's end says so.
  expect_samples(samples("a"), silhouette_of(kHand));
  ASSERT_TRUE(program.wait_for_error("handglow: 1001 of 1001 samples in ./thermal_image/a repeat "
                                     "the last frame read before the sensor stopped answering\n"))
      << program.err();

  // A key typed as the last failure is printed may reach that same pass, whose frame is still
  // the hand: wait for the first good read after them.
  ASSERT_TRUE(program.wait_for_output(failed, 1599));
  const auto deadline = std::chrono::steady_clock::now() + time_limit(60s);
  while (count_of(read_file(bus), "read 128 = 128") < 2) {
    ASSERT_LT(std::chrono::steady_clock::now(), deadline) << "no good read after the failures";
    std::this_thread::sleep_for(20ms);
  }
  program.type("b");
  ASSERT_TRUE(wait_for_file(samples("b") + "/0.jpg"));
  expect_samples(samples("b"), silhouette_of(kLeft));
  EXPECT_EQ(count_of(program.out(), failed), 1599u);
  EXPECT_EQ(count_of(program.err(), "repeat the last frame"), 1u) << program.err();
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
}

TEST_F(FrameLoop, CountsTheSamplesOfACaptureWhoseSensorDropsOut) {
  // Reads 501 to 620 fail (120 passes): all of them fall within the capture's 1001 passes when
  // it begins before them, as its start line, printed before the first failure, shows.
  LiveProgram program(x_, dir_, {scene({kHand}), "--repeat", "--fail-read=501-620"}, {"19", "32"});
  ASSERT_TRUE(program.wait_for_window("ori_image"));
  program.type("a");
  ASSERT_TRUE(program.wait_for_output("\n  write to path = [./thermal_image/a]  \n"));
  ASSERT_TRUE(program.wait_for_output("i2c_read error"));
  ASSERT_LT(program.out().find("write to path"), program.out().find("i2c_read error"))
      << "the key came only after the sensor's drop-out";
  ASSERT_TRUE(program.wait_for_error(" repeat the last frame read before the sensor stopped "
                                     "answering\n"));
  EXPECT_EQ(program.err(), "handglow: 120 of 1001 samples in ./thermal_image/a repeat the last "
                           "frame read before the sensor stopped answering\n");
  EXPECT_EQ(count_of(program.out(), "i2c_read error ret=255 "), 120u);
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
}

TEST_F(FrameLoop, KeysThatAreNotCharactersStartNothing) {
  const std::string bus = dir_.file("bus.log");
  LiveProgram program(x_, dir_, {scene({kHand}), "--bus-log=" + bus}, {"19", "32"});
  ASSERT_TRUE(program.wait_for_window("ori_image"));
  // The window takes keys before them: a capture, to its end.
  for (int tries = 0; tries < 20; ++tries) {
    program.type("a");
    if (program.wait_for_output("write to path = [./thermal_image/a]", 1, 1s)) break;
  }
  ASSERT_TRUE(wait_for_file(samples("a") + "/0.jpg"));
  // Their codes' low bytes are 'P' to 'W', 'c', 'a', 'g', '0', '1', '4', 0x13 and 0x14, which
  // would all start a capture; F1, Delete and Shift's are above 'g' either way. Each is given
  // two frame reads, so that the keyboard poll of a pass of its own takes it.
  for (const char* key : {"Home", "Left", "Up", "Right", "Down", "Prior", "Next", "End",
                          "Insert", "Print", "Menu", "Eisu_toggle", "Hangul", "Hangul_Hanja",
                          "Pause", "Scroll_Lock", "F1", "Delete", "Shift_L"}) {
    program.type(key);
    const size_t reads = count_of(read_file(bus), "read 128 = 128");
    ASSERT_TRUE(wait_for_text(bus, "read 128 = 128", reads + 2, 60s)) << key;
  }
  // And after them: a character, 0x0d, starts the next capture.
  program.type("Return");
  ASSERT_TRUE(program.wait_for_output("\n write image ok!!\n", 2));
  EXPECT_EQ(program.out(), kGoodStart + "\n  write to path = [./thermal_image/a]  \n"
                                        "\n write image ok!!\n"
                                        "\n  write to path = [./thermal_image/\r]  \n"
                                        "\n write image ok!!\n");
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(dir_.file("thermal_image"))) {
    made.push_back(entry.path().filename().string());
  }
  std::sort(made.begin(), made.end());
  EXPECT_EQ(made, (std::vector<std::string>{"\r", "a"}));
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
}

// The sample root on a tmpfs of its own, in a mount namespace that ends with the program.
std::string on_tmpfs(const std::string& options) {
  return "exec unshare --mount --propagation private sh -c 'mount -t tmpfs -o " + options +
         " tmpfs thermal_image && exec \"$@\"' sh";
}

TEST_F(FrameLoop, ReportsAReadOnlySampleDirectoryAndGoesOn) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  std::filesystem::create_directory(dir_.file("thermal_image"));
  LiveProgram program(x_, dir_, {scene({kHand})}, {"19", "32"}, on_tmpfs("ro,size=64k"));
  ASSERT_TRUE(program.wait_for_window("ori_image"));
  program.type("a");
  ASSERT_TRUE(program.wait_for_output(
      "\n write image failed: 1001 of 1001 samples not written to [./thermal_image/a]\n"));
  EXPECT_EQ(program.err(),
            "handglow: cannot create ./thermal_image/a: Read-only file system\n"
            "handglow: cannot write ./thermal_image/a/1000.jpg: No such file or directory\n");
  EXPECT_EQ(count_of(program.out(), "write image ok"), 0u);

  program.type("c");  // the loop goes on, and each capture reports for itself
  ASSERT_TRUE(program.wait_for_output("samples not written to [./thermal_image/c]\n"));
  EXPECT_EQ(count_of(program.err(), "handglow: cannot"), 4u);
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
}

TEST_F(FrameLoop, ReportsAFullSampleDirectoryAndKeepsNoBrokenFile) {
  if (geteuid() != 0) GTEST_SKIP() << "mounting a tmpfs needs root";
  std::filesystem::create_directory(dir_.file("thermal_image"));
  LiveProgram program(x_, dir_, {scene({kHand})}, {"19", "32"}, on_tmpfs("size=64k"));
  ASSERT_TRUE(program.wait_for_window("ori_image"));
  program.type("a");
  ASSERT_TRUE(program.wait_for_output("samples not written to [./thermal_image/a]\n"));
  const std::string out = program.out();
  int missing = 0;
  ASSERT_EQ(sscanf(out.substr(out.find("write image failed: ")).c_str(),
                   "write image failed: %d of 1001", &missing),
            1);
  EXPECT_EQ(count_of(program.err(), "handglow: cannot write ./thermal_image/a/"), 1u);
  EXPECT_NE(program.err().find(": No space left on device\n"), std::string::npos) << program.err();
  EXPECT_EQ(count_of(out, "write image ok"), 0u);

  // The samples that were written are whole; the rest are not there at all. The tmpfs is seen
  // through the simulator's working directory, inside its mount namespace.
  int present = 0;
  const std::string inside = "/proc/" + std::to_string(program.pid()) + "/cwd/thermal_image/a";
  for (const auto& entry : std::filesystem::directory_iterator(inside)) {
    EXPECT_TRUE(is_whole_sample(entry.path().string(), silhouette_of(kHand)));
    ++present;
  }
  EXPECT_GT(present, 0);
  EXPECT_GT(missing, 0);
  EXPECT_EQ(present + missing, 1001);
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
}

}  // namespace
