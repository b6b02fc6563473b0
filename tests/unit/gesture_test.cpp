/*
 * Drives the gesture decision one frame at a time with made-up silhouettes and checks the globals
 * and printed lines that result. A lookup model is written to a temporary file and loaded before a
 * suite's tests, so that one white pixel in a frame picks the scores the model gives. Frames go
 * through handle_data, which keeps its decision in index_1, index_2, index_3 and count_color;
 * these outlive a test, so SetUp puts them back to the start. The input and output conversions and
 * the choice of the best class are also called directly.
 */
#include "gesture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "panel.h"
#include "probe_models.h"
#include "program_lines.h"

namespace {

// Rows of the lookup model's table, each selected by its own white pixel.
enum Row { kTieLow, kTieHigh, kJustBelow, kJustAbove, kUnsure, kClass0 };

// The one-hot rows follow the five special ones, so class 2 is row 7.
int row_of_class(int c) { return kClass0 + c; }

std::vector<Scores> table() {
  // The order must match Row, whose values index this table; a row added here needs its enumerator
  // before kClass0.
  std::vector<Scores> rows = {
      {0.95f, 0.95f, 0, 0, 0, 0},                     // equal best scores: the lower class
      {0, 0, 0.5f, 0.97f, 0, 0.97f},                  // the same between 3 and 5
      {0, 0, 0.8999999762f, 0, 0, 0},                 // the float nearest 0.9: ignored
      {0, 0, 0.9000000358f, 0, 0, 0},                 // the next one up: confident
      {0.5f, 0.1f, 0.1f, 0.1f, 0.1f, 0.1f},           // nobody's sure
  };
  for (int c = 0; c < 6; ++c) rows.push_back(one_hot(c));
  return rows;
}

// The silhouette that makes the model answer with one row: its switch pixel white.
cv::Mat picture(int row) {
  cv::Mat silhouette(40, 40, CV_8UC1, cv::Scalar(0));
  // Row numbers stay below 40, so the pixel lies in the picture's top line: row 7 is x = 7, y = 0.
  silhouette.data[row] = 255;
  return silhouette;
}

class Gesture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    std::vector<int> switches;
    // Pixel j switches row j on, the same numbering that picture() uses.
    for (size_t j = 0; j < table().size(); ++j) switches.push_back(static_cast<int>(j));
    // The process id keeps test processes running at the same time from overwriting each other's
    // model.
    path_ = "/tmp/gesture-test-model-" + std::to_string(getpid()) + ".tflite";
    ASSERT_TRUE(lookup_model(table(), switches).write(path_));
    ::testing::internal::CaptureStdout();
    ASSERT_EQ(model_init(path_.data()), 0);
    load_line_ = ::testing::internal::GetCapturedStdout();
  }
  static void TearDownTestSuite() { unlink(path_.c_str()); }

  void SetUp() override {
    // -1 stands for no class yet, so the first confident frame settles at once instead of waiting
    // for eight.
    index_1 = index_2 = index_3 = -1;
    count_color = 0;
    curIndex = -1;
    index_0_high = index_1_high = index_2_high = 2;
    // A confirmed transition draws into this picture, so it needs its full size of 350 by 150 even
    // though image_init is not called here.
    matrix_color = cv::Mat(150, 350, CV_8UC3, cv::Scalar(255, 255, 255));
  }

  // Feeds the pictures of these rows, one a frame; returns what was printed.
  static std::string feed(const std::vector<int>& rows) {
    ::testing::internal::CaptureStdout();
    for (int row : rows) EXPECT_EQ(handle_data(picture(row)), 0) << "row " << row;
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  static std::string path_;
  static std::string load_line_;
};
std::string Gesture::path_;
std::string Gesture::load_line_;

std::vector<int> times(int n, int row) { return std::vector<int>(n, row); }
// Joins frame sequences: times(1, c2) + times(8, c4) is nine frames, the first of class 2. The
// left operand is taken by value, so the caller's vector stays as it was.
std::vector<int> operator+(std::vector<int> a, const std::vector<int>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(Gesture, ModelSetUpNamesItsTensorsAndKeepsTheFirstModel) {
  // input 0; shape 1; flattened 2; weights 3; bias 4; scores 5.
  EXPECT_EQ(load_line_, "in index:0,out index:5\n");
  ::testing::internal::CaptureStdout();
  // No file exists at this path, so success and the same tensor line can only come from the model
  // already loaded.
  char other[] = "/nonexistent/other.tflite";
  EXPECT_EQ(model_init(other), 0);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "in index:0,out index:5\n");
}

TEST_F(Gesture, InputRepeatsEachGreyValueThreeTimesOverTwoFiftyFive) {
  cv::Mat silhouette(40, 40, CV_8UC1);
  // The cast wraps modulo 256, and as 7 is odd the 1600 pixels run through all 256 grey values; i
  // = 37 gives 259, stored as 3.
  for (int i = 0; i < 1600; ++i) silhouette.data[i] = static_cast<unsigned char>(i * 7);
  std::vector<float> input(4800);
  silhouette_to_input(silhouette, input.data());
  for (int i = 0; i < 1600; ++i) {
    for (int k = 0; k < 3; ++k) {
      ASSERT_EQ(input[3 * i + k], static_cast<float>(silhouette.data[i]) / 255.0f) << i;
    }
  }
  // A view into a larger picture, rows apart by more than 40 bytes, converts the same.
  cv::Mat wide(40, 64, CV_8UC1, cv::Scalar(9));
  // Reading the view as one continuous block would pick up the filler value 9 after the first 40
  // bytes.
  silhouette.copyTo(wide(cv::Rect(0, 0, 40, 40)));
  std::vector<float> again(4800);
  silhouette_to_input(wide(cv::Rect(0, 0, 40, 40)), again.data());
  EXPECT_EQ(again, input);
}

TEST_F(Gesture, OutputConversionFloorsAndClamps) {
  std::vector<float> values(4800, 0.5f);
  values[0] = 1.0f;
  values[1] = 0.0f;
  values[2] = 0.999f;
  values[3] = -0.5f;
  values[4] = 7.0f;
  const cv::Mat image = ProcessOutputWithFloatModel(values.data());
  ASSERT_EQ(image.type(), CV_8UC3);
  ASSERT_EQ(image.size(), cv::Size(40, 40));
  // 0.999 * 255 is 254.7 and 0.5 * 255 is 127.5, both rounded down; -0.5 and 7 are held at 0 and
  // 255.
  const unsigned char expected[] = {255, 0, 254, 0, 255, 127};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(image.data[i], expected[i]) << i;
  EXPECT_EQ(image.data[4799], 127);
}

struct Sequence {
  const char* name;
  std::vector<int> rows;
  // The state expected after the last frame, in the order index_1, index_2, index_3, count_color.
  int current, latest, candidate, count;
  std::string printed;
};

// As a suite of its own it runs SetUpTestSuite again; model_init then keeps a model loaded earlier
// in the process, which has the same table.
class Decision : public Gesture, public ::testing::WithParamInterface<Sequence> {};

TEST_P(Decision, FollowsTheConfirmationRule) {
  const Sequence& s = GetParam();
  // feed() has to run first, since the checks below read the state it leaves behind.
  EXPECT_EQ(feed(s.rows), s.printed);
  EXPECT_EQ(index_1, s.current);
  EXPECT_EQ(index_2, s.latest);
  EXPECT_EQ(index_3, s.candidate);
  EXPECT_EQ(count_color, s.count);
}

const int c0 = row_of_class(0), c1 = row_of_class(1), c2 = row_of_class(2),
          c4 = row_of_class(4);

// A class other than the current one becomes the candidate and is counted; the eighth sighting
// makes it current and sets the count to 0. Frames of the current class or without a confident
// score leave the count alone: the mixed series holds 1 + 2 + 5 = 8 frames of class 4 and so
// confirms. A third class starts at 1 again.
INSTANTIATE_TEST_SUITE_P(
    Table, Decision,
    ::testing::Values(
        Sequence{"NothingConfidentYet", {kUnsure, kJustBelow}, -1, -1, -1, 0, ""},
        Sequence{"FirstConfidentFrameSettles", {c2}, 2, 2, 2, 0, ""},
        Sequence{"EqualScoresKeepTheLowerClass", {kTieLow}, 0, 0, 0, 0, ""},
        Sequence{"EqualScoresThreeAndFive", {kTieHigh}, 3, 3, 3, 0, ""},
        Sequence{"JustAboveTheThreshold", {kJustAbove}, 2, 2, 2, 0, ""},
        Sequence{"SevenSightingsArePending", times(1, c2) + times(7, c4), 2, 4, 4, 7, ""},
        Sequence{"TheEighthConfirms", times(1, c2) + times(8, c4), 4, 4, 4, 0, transition_line(2, 4)},
        Sequence{"CurrentAndUnsureFramesDoNotBreakTheSeries",
                 {c2, c4, c2, kUnsure, c4, c4, kJustBelow, c2, c4, c4, c4, c4, c4}, 4, 4, 4, 0,
                 transition_line(2, 4)},
        Sequence{"AThirdClassStartsAgain", times(1, c2) + times(5, c4) + times(1, c1), 2, 1, 1, 1, ""},
        Sequence{"GoingBackTakesEightAgain", times(1, c2) + times(8, c4) + times(7, c2), 4, 2, 2, 7,
                 transition_line(2, 4)},
        Sequence{"AndBackAtTheEighth", times(1, c2) + times(8, c4) + times(8, c2), 2, 2, 2, 0,
                 transition_line(2, 4) + transition_line(4, 2)},
        Sequence{"AnIgnoredFrameKeepsTheLatestClass", {c2, c4, kUnsure}, 2, 4, 4, 1, ""},
        Sequence{"ConfirmationsDriveThePanel", times(1, c1) + times(8, c0) + times(8, c1),
                 1, 1, 1, 0, transition_line(1, 0) + transition_line(0, 1)}),
    [](const auto& test) { return test.param.name; });

TEST_F(Gesture, ConfirmedTransitionRedrawsThePanel) {
  feed(times(1, c1) + times(8, c0));
  EXPECT_EQ(curIndex, 0);  // draw_image(1, 0) selected bar 0
}

TEST_F(Gesture, FailedRunLeavesTheDecisionAlone) {
  feed(times(1, c2) + times(3, c4));
  // The library's cancellation makes this Invoke fail, as a run out of memory would.
  interpreter->SetCancellationFunction(nullptr, [](void*) { return true; });
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(handle_data(picture(c4)), -1);
  fflush(stdout);
  // The interpreter is shared with the tests that follow, whose runs would fail too if
  // cancellation stayed on.
  interpreter->SetCancellationFunction(nullptr, [](void*) { return false; });
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "Error Invoke\n");
  EXPECT_EQ(index_1, 2);
  EXPECT_EQ(index_2, 4);
  EXPECT_EQ(index_3, 4);
  // The failed frame also showed class 4; had it been counted, this would be 4.
  EXPECT_EQ(count_color, 3);
}

// Scores that are not numbers or infinite (a model overflowing at run time, past the finite
// scores of its admission) make no frame confident, whatever their place among the six.
TEST(BestClass, ANanOrInfiniteScoreIsNeverConfident) {
  const float nan = std::nanf(""), inf = INFINITY;
  // Comparisons with NaN are false, so its place can change which score a search for the maximum
  // keeps. Two cases also hold 0.95, which would be confident among finite scores.
  const Scores cases[] = {{nan, 0, 0, 0, 0, 0},       {0.2f, nan, 0, 0, 0, 0},
                          {inf, 0, 0, 0, 0, 0},       {0, 0, 0.95f, inf, 0, 0},
                          {nan, 0.95f, inf, 0, 0, 0}, {-inf, 0, 0, 0, 0, 0},
                          {nan, nan, nan, nan, nan, nan}};
  for (const Scores& scores : cases) {
    // Initialised so that the failure message has defined values to print even if best_class sets
    // neither.
    int best = -1;
    float score = 0;
    EXPECT_FALSE(best_class(scores.data(), &best, &score))
        << "class " << best << " confident at " << score;
  }
}

}  // namespace
