// handglow-eval's judgement of each sample, with a lookup model whose scores are known exactly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "probe_models.h"
#include "process.h"

namespace {

// One sample of class `label`: black with its own switch pixel set to `grey`, which the
// threshold at 128 must make white before the model sees it.
struct Case {
  int label;
  unsigned char grey;
  Scores scores;
};

TEST(TrainEval, JudgesEachSampleAsTheProgramDoes) {
  const float just_over = std::nextafter(0.9f, 1.0f);  // 0.9f itself is below 0.9 as a double
  const std::vector<Case> cases = {
      {0, 129, {just_over, 0, 0, 0, 0, 0}},    // confident and right
      {1, 255, {0, 0.9f, 0, 0, 0, 0}},         // not confident
      {2, 255, {0, 0, 0.95f, 0.95f, 0, 0}},    // a tie keeps the lower class: right
      {3, 255, {0, 0, 0.95f, 0.95f, 0, 0}},    // the same tie: wrong
      {4, 200, {0, 0, 0, 0, 0.01f, 0.99f}},    // confidently wrong
      {5, 255, {0.2f, 0.1f, 0, 0, 0.2f, 0.5f}},  // right class, not confident
  };
  std::vector<Scores> table;
  std::vector<int> switches;
  for (size_t i = 0; i < cases.size(); ++i) {
    table.push_back(cases[i].scores);
    switches.push_back(static_cast<int>(41 * i));  // down the diagonal
  }
  ScratchDir dir;
  ASSERT_TRUE(lookup_model(table, switches).write(dir.file("lookup.tflite")));
  for (size_t i = 0; i < cases.size(); ++i) {
    const std::string class_dir = dir.file("root/" + std::to_string(cases[i].label));
    std::filesystem::create_directories(class_dir);
    cv::Mat picture(40, 40, CV_8UC1, cv::Scalar(0));
    picture.data[switches[i]] = cases[i].grey;
    ASSERT_TRUE(cv::imwrite(class_dir + "/0.png", picture));  // lossless: the grey values stay
  }

  const Finished eval =
      run_command({HANDGLOW_EVAL_BIN, dir.file("lookup.tflite"), dir.file("root")});
  ASSERT_EQ(eval.status, 0) << eval.err;
  const std::string expected =
      "class  samples  correct  accuracy\n"
      "    0        1        1    100.0%\n"
      "    1        1        0      0.0%\n"
      "    2        1        1    100.0%\n"
      "    3        1        0      0.0%\n"
      "    4        1        0      0.0%\n"
      "    5        1        0      0.0%\n"
      "confusion matrix (rows: true class, columns: predicted class):\n"
      "true\\predicted      0      1      2      3      4      5  not confident\n"
      "             0      1      0      0      0      0      0              0\n"
      "             1      0      0      0      0      0      0              1\n"
      "             2      0      0      1      0      0      0              0\n"
      "             3      0      0      1      0      0      0              0\n"
      "             4      0      0      0      0      0      1              0\n"
      "             5      0      0      0      0      0      0              1\n"
      "overall accuracy: 2 of 6 (33.3%); correct means the right class with a score of 0.9 or "
      "more\n"
      "confident and wrong: 2 of 6 (33.3%)\n";
  EXPECT_NE(eval.out.find(expected), std::string::npos) << eval.out;
}

// Each class directory is one steady hold, played in the order capture wrote it (1000.png
// first) through the program's confirmation rule from its start: every confirmed change is a
// false gesture, since the hand did not move.
TEST(TrainEval, CountsTheFalseGesturesOfSteadyHolds) {
  constexpr int kUnsure = 6;
  struct Hold {
    int label;
    std::vector<int> classes;  // the confident class of each frame, or kUnsure
  };
  const std::vector<Hold> holds = {
      // settles on 0; eight sightings of 3 confirm it although a 0 comes between: false
      {0, {0, 3, 3, 3, 0, 3, 3, 3, 3, 3}},
      // a hold starts afresh: eight 2s settle on 2 instead of confirming a change from 3
      {1, {2, 2, 2, 2, 2, 2, 2, 2, 4, 2}},
      // settles on a wrong class, then the right one is confirmed: the panel moves all the same
      {5, {1, 5, 5, 5, 5, 5, 5, 5, 5}},
      // unsure frames neither count nor break the series of 4: false
      {2, {2, 4, 4, 4, 4, kUnsure, kUnsure, kUnsure, 4, 4, 4, 4}},
  };
  std::vector<Scores> table;
  std::vector<int> switches;
  for (int c = 0; c < 6; ++c) table.push_back(one_hot(c));
  table.push_back({0.5f, 0.5f, 0, 0, 0, 0});
  for (size_t k = 0; k < table.size(); ++k) switches.push_back(static_cast<int>(41 * k));
  ScratchDir dir;
  ASSERT_TRUE(lookup_model(table, switches).write(dir.file("lookup.tflite")));
  int frames = 0;
  for (const Hold& hold : holds) {
    const std::string class_dir = dir.file("root/" + std::to_string(hold.label));
    std::filesystem::create_directories(class_dir);
    for (size_t k = 0; k < hold.classes.size(); ++k, ++frames) {
      cv::Mat picture(40, 40, CV_8UC1, cv::Scalar(0));
      picture.data[switches[hold.classes[k]]] = 255;
      ASSERT_TRUE(cv::imwrite(class_dir + "/" + std::to_string(1000 - k) + ".png", picture));
    }
  }

  const Finished eval =
      run_command({HANDGLOW_EVAL_BIN, dir.file("lookup.tflite"), dir.file("root")});
  ASSERT_EQ(eval.status, 0) << eval.err;
  // Captured samples, one pass of handglow's loop each: 41 passes are 0.23 s.
  ASSERT_EQ(frames, 41);
  EXPECT_NE(eval.out.find("false gestures in steady holds: 3 in 0.2 s (7902.4 in ten minutes)\n"),
            std::string::npos)
      << eval.out;
}

}  // namespace
