#include "capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr unsigned char kNoKey = 255;

// Each test works in a fresh directory, where "./thermal_image" is its own.
class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/capture-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  // Runs passes until the capture started by key has written its 1001 files; returns what
  // was printed on standard output.
  std::string capture(unsigned char key, const cv::Mat& silhouette) {
    ::testing::internal::CaptureStdout();
    capture_step(key, silhouette);
    for (int pass = 2; pass <= 1001; ++pass) capture_step(kNoKey, silhouette);
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  static cv::Mat grey(int level) { return cv::Mat(40, 40, CV_8UC1, cv::Scalar(level)); }

  fs::path dir_, previous_;
};

TEST_F(Capture, WritesThousandAndOneFilesCountingDown) {
  create_sample_root();
  const cv::Mat black = grey(0);
  ::testing::internal::CaptureStdout();
  capture_step('a', black);
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n  write to path = [./thermal_image/a]  \n");
  EXPECT_TRUE(fs::exists("thermal_image/a/1000.jpg"));

  ::testing::internal::CaptureStdout();
  for (int pass = 2; pass <= 999; ++pass) capture_step(pass % 2 ? 'b' : kNoKey, black);
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // keys are not looked at
  EXPECT_TRUE(fs::exists("thermal_image/a/2.jpg"));
  EXPECT_FALSE(fs::exists("thermal_image/a/1.jpg"));

  // The completion line comes with 1.jpg, one pass before the last file.
  ::testing::internal::CaptureStdout();
  capture_step(kNoKey, black);
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n write image ok!!\n");
  EXPECT_FALSE(fs::exists("thermal_image/a/0.jpg"));
  capture_step(kNoKey, black);
  EXPECT_TRUE(fs::exists("thermal_image/a/0.jpg"));
  EXPECT_FALSE(fs::exists("thermal_image/b"));
  EXPECT_EQ(std::distance(fs::directory_iterator("thermal_image/a"), fs::directory_iterator()),
            1001);

  // Idle again: no key, no file.
  capture_step(kNoKey, black);
  EXPECT_EQ(std::distance(fs::directory_iterator("thermal_image/a"), fs::directory_iterator()),
            1001);
}

TEST_F(Capture, KeysUpToLowerCaseGStartACapture) {
  for (unsigned char key : {'g', 'A', '0', ' ', '\r', '\x1b', '\x01'}) {
    const std::string out = capture(key, grey(255));
    EXPECT_EQ(out, "\n  write to path = [./thermal_image/" + std::string(1, key) +
                       "]  \n\n write image ok!!\n")
        << int{key};
    EXPECT_TRUE(fs::exists("thermal_image/" + std::string(1, key) + "/0.jpg")) << int{key};
  }
  // The sample root is made when it is missing, as in recognition mode.
  EXPECT_TRUE(fs::is_directory("thermal_image"));
}

TEST_F(Capture, OtherKeysStartNothing) {
  ::testing::internal::CaptureStdout();
  for (unsigned char key : {'h', 'z', '\x7f', '\x80', '\xfe', '\xff', '\0'}) capture_step(key, grey(0));
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists("thermal_image"));
}

TEST_F(Capture, ASecondCaptureOverwritesTheFirst) {
  capture('c', grey(0));
  const std::string out = capture('c', grey(255));
  EXPECT_EQ(out, "\n  write to path = [./thermal_image/c]  \n\n write image ok!!\n");
  for (int n : {1000, 500, 0}) {
    const cv::Mat sample = cv::imread("thermal_image/c/" + std::to_string(n) + ".jpg",
                                      cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(sample.empty());
    EXPECT_GT(cv::mean(sample)[0], 250) << n;
  }
}

TEST_F(Capture, ADotKeyWritesIntoTheSampleRoot) {
  capture('.', grey(0));
  EXPECT_TRUE(fs::exists("thermal_image/1000.jpg"));
  EXPECT_TRUE(fs::exists("thermal_image/0.jpg"));
}

TEST_F(Capture, UnwritableSamplesAreReportedOnceAndSummed) {
  fs::create_directory("thermal_image");
  std::ofstream("thermal_image/d") << "a file where the directory should be";
  ::testing::internal::CaptureStderr();
  const std::string out = capture('d', grey(0));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "\n  write to path = [./thermal_image/d]  \n"
            "\n write image failed: 1001 of 1001 samples not written to [./thermal_image/d]\n");
  EXPECT_EQ(err,
            "handglow: cannot create ./thermal_image/d: Not a directory\n"
            "handglow: cannot write ./thermal_image/d/1000.jpg: Not a directory\n");
  // The next capture starts afresh.
  EXPECT_EQ(capture('e', grey(0)), "\n  write to path = [./thermal_image/e]  \n\n write image ok!!\n");
}

TEST_F(Capture, ASampleRootThatCannotBeMadeIsReported) {
  std::ofstream("thermal_image") << "in the way";
  ::testing::internal::CaptureStderr();
  create_sample_root();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "handglow: cannot create ./thermal_image: Not a directory\n");
}

}  // namespace
