// A recording replayed into handglow's capture mode: every sample is the silhouette that the
// tools' rendering of the same frame (the trainer's and handglow-window's) gives.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <opencv2/imgcodecs.hpp>
#include <opencv2/imgproc.hpp>
#include <string>
#include <thread>
#include <vector>

#include "frame_render.h"
#include "live.h"
#include "recording.h"

namespace {

using namespace std::chrono_literals;

TEST(Replay, CapturesWhatTheToolsRender) {
  ScratchDir dir;
  write_file(dir.file("poses"), "centre 8 0\nleft 8 2\nraised 8 2\n");
  const Finished recorded =
      record_under_sim({"--hands=" + dir.file("poses"), "--seed=4"}, {"--frames=28", dir.file("rec")});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const auto frames = read_frame_file(dir.file("rec"));
  ASSERT_EQ(frames.size(), 28u);
  // Played back, the recording serves exactly the words the simulated hand served: recorded
  // again, it comes back from its second frame on (start-up read the first).
  const Finished again = record_under_sim({"--sequence=" + dir.file("rec")}, {"--frames=27", dir.file("again")});
  ASSERT_EQ(again.status, 0) << again.err;
  const auto replayed = read_frame_file(dir.file("again"));
  ASSERT_EQ(replayed.size(), 27u);
  for (size_t k = 0; k < replayed.size(); ++k) EXPECT_EQ(replayed[k].quarters, frames[k + 1].quarters) << k;

  const TemperatureWindow window{18, 26};
  std::vector<cv::Mat> expected;
  for (const FrameLine& frame : frames) expected.push_back(silhouette_of_frame(frame.quarters, window));

  XServer x;
  LiveProgram program(x, dir, {"--sequence=" + dir.file("rec"), "--repeat"}, {"18", "26"});
  ASSERT_TRUE(program.wait_for_window("new_image"));
  ASSERT_TRUE(program.wait_for_window("ori_image"));
  // A window that has just appeared may not take keys yet: type until the capture starts.
  for (int tries = 0; tries < 20; ++tries) {
    program.type("a");
    if (program.wait_for_output("write to path = [./thermal_image/a]", 1, 1s)) break;
  }
  ASSERT_TRUE(program.wait_for_output("\n write image ok!!\n")) << program.out() << program.err();
  const std::string last = dir.file("thermal_image/a/0.jpg");
  const auto deadline = std::chrono::steady_clock::now() + time_limit(30s);
  while (access(last.c_str(), R_OK) != 0 && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);  // the last sample is whole once it ends

  std::vector<cv::Mat> samples;
  for (int n = 1000; n >= 0; --n) {
    const cv::Mat sample = cv::imread(dir.file("thermal_image/a/" + std::to_string(n) + ".jpg"),
                                      cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(sample.empty()) << n;
    cv::Mat cut;  // JPEG's ringing off
    cv::threshold(sample, cut, 128, 255, cv::THRESH_BINARY);
    samples.push_back(cut);
  }
  // One pass a frame read, the recording played round: sample i is frame (start + i) mod 28.
  const auto same = [](const cv::Mat& a, const cv::Mat& b) { return cv::countNonZero(a != b) == 0; };
  bool found = false;
  for (size_t start = 0; start < expected.size() && !found; ++start) {
    size_t i = 0;
    while (i < samples.size() && same(samples[i], expected[(start + i) % expected.size()])) ++i;
    found = i == samples.size();
  }
  EXPECT_TRUE(found) << "the samples are not the rendered frames in their order";
  // The recording is not one picture over and over.
  EXPECT_FALSE(same(expected[0], expected[10]));
  EXPECT_FALSE(same(expected[10], expected[20]));
}

}  // namespace
