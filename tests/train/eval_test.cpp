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

}  // namespace
