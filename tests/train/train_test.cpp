// handglow-train on a small root of blob silhouettes, then its model under TensorFlow Lite,
// the program's own model set-up and handglow-eval.
#include <gtest/gtest.h>
#include <tensorflow/lite/interpreter.h>
#include <tensorflow/lite/interpreter_builder.h>
#include <tensorflow/lite/kernels/register.h>
#include <tensorflow/lite/model_builder.h>

#include <filesystem>
#include <memory>
#include <numeric>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "gesture.h"
#include "process.h"
#include "sample_images.h"

namespace {

constexpr int kPerClass = 30;
// The blobs lie anywhere, not on the sensor's 5-pixel grid that the shifts and outline changes
// keep to: without them the test learns its few samples in few epochs.
const std::vector<std::string> kTrainOptions = {"--epochs=25", "--threads=2", "--seed=3",
                                                "--shift=0", "--zoom=0", "--outline=0"};

// The 6 rows of integers that follow heading and the column header in a program's output.
std::vector<std::vector<int>> matrix_after(const std::string& out, const std::string& heading) {
  const size_t at = out.find(heading);
  if (at == std::string::npos) return {};
  std::istringstream lines(out.substr(at));
  std::string line;
  std::getline(lines, line);  // the heading
  std::getline(lines, line);  // the column header
  std::vector<std::vector<int>> rows;
  for (int row = 0; row < kGestureClasses && std::getline(lines, line); ++row) {
    std::istringstream cells(line);
    int truth;
    cells >> truth;
    std::vector<int> counts;
    for (int n; cells >> n;) counts.push_back(n);
    rows.push_back(counts);
  }
  return rows;
}

class TrainTool : public ::testing::Test {
 protected:
  // One root and one training run for every test: training is the slow part.
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    write_blob_root(root(), kPerClass, kGestureClasses, 11);
    std::filesystem::create_directories(root() + "/x");
    write_blob_root(root() + "/x", 2, 1, 12);  // a stray directory, with images in it
    write_garbage(root() + "/2/7.jpg", 900, 13);
    // A picture of the right size with three channels.
    cv::imwrite(root() + "/4/8.png", cv::Mat(40, 40, CV_8UC3, cv::Scalar(255, 255, 255)));
    run_ = new Finished(train(model()));
  }
  static void TearDownTestSuite() {
    delete run_;
    delete dir_;
  }

  static Finished train(const std::string& output, const std::vector<std::string>& extra = {}) {
    std::vector<std::string> command{HANDGLOW_TRAIN_BIN, root(), output};
    command.insert(command.end(), kTrainOptions.begin(), kTrainOptions.end());
    command.insert(command.end(), extra.begin(), extra.end());
    return run_command(command);
  }
  static std::string root() { return dir_->file("samples"); }
  static std::string model() { return dir_->file("hand.tflite"); }

  static ScratchDir* dir_;
  static Finished* run_;
};

ScratchDir* TrainTool::dir_ = nullptr;
Finished* TrainTool::run_ = nullptr;

TEST_F(TrainTool, TrainsOnTheClassDirectoriesAndSkipsTheRest) {
  ASSERT_EQ(run_->status, 0) << run_->err << run_->out;
  EXPECT_NE(run_->err.find("skipping directory " + root() + "/x"), std::string::npos) << run_->err;
  EXPECT_NE(run_->err.find("skipping " + root() + "/2/7.jpg: not a readable image"),
            std::string::npos) << run_->err;
  EXPECT_NE(run_->err.find("skipping " + root() + "/4/8.png: a 40x40 image with 3 channels"),
            std::string::npos) << run_->err;
  EXPECT_NE(run_->err.find("2 damaged or unreadable file(s) skipped"), std::string::npos);
  EXPECT_NE(run_->out.find("180 samples in 1 session(s) (class 0: 30, class 1: 30"),
            std::string::npos) << run_->out;
  // The last fifth of every class held out, with the copies of those silhouettes.
  EXPECT_NE(run_->out.find("training on 139, validating on 41"), std::string::npos);
  EXPECT_NE(run_->out.find("epoch 25/25  loss"), std::string::npos);
  EXPECT_NE(run_->out.find("TensorFlow Lite against libtorch on 41 validation samples"),
            std::string::npos);

  const auto confusion = matrix_after(run_->out, "confusion matrix of the validation samples");
  ASSERT_EQ(confusion.size(), 6u) << run_->out;
  int correct = 0, validated = 0;
  for (int truth = 0; truth < kGestureClasses; ++truth) {
    ASSERT_EQ(confusion[truth].size(), 6u);
    validated += std::accumulate(confusion[truth].begin(), confusion[truth].end(), 0);
    correct += confusion[truth][truth];
  }
  EXPECT_EQ(validated, 41);
  EXPECT_GE(correct, 36);

  const cv::Mat plot = cv::imread(dir_->file("hand.png"), cv::IMREAD_UNCHANGED);
  ASSERT_FALSE(plot.empty()) << "no picture next to the model";
  EXPECT_EQ(plot.type(), CV_8UC3);
  EXPECT_GT(plot.cols, plot.rows);
  EXPECT_LT(cv::countNonZero(plot.reshape(1) < 128), static_cast<int>(plot.total()) * 3)
      << "a blank picture";
  EXPECT_GT(cv::countNonZero(plot.reshape(1) < 128), 0) << "a blank picture";
}

TEST_F(TrainTool, WritesAModelOfBuiltInOperatorsWithTheProgramsTensors) {
  ASSERT_EQ(run_->status, 0) << run_->err;
  EXPECT_LT(std::filesystem::file_size(model()), 200u * 1024);
  const auto flat = tflite::FlatBufferModel::VerifyAndBuildFromFile(model().c_str());
  ASSERT_TRUE(flat);
  for (const auto* code : *flat->GetModel()->operator_codes()) {
    EXPECT_NE(code->builtin_code(), tflite::BuiltinOperator_CUSTOM);
  }
  tflite::ops::builtin::BuiltinOpResolver resolver;
  std::unique_ptr<tflite::Interpreter> runner;
  tflite::InterpreterBuilder(*flat, resolver)(&runner);
  ASSERT_TRUE(runner);
  ASSERT_EQ(runner->AllocateTensors(), kTfLiteOk);
  const TfLiteTensor* input = runner->input_tensor(0);
  const TfLiteTensor* output = runner->output_tensor(0);
  EXPECT_EQ(input->type, kTfLiteFloat32);
  EXPECT_EQ(std::vector<int>(input->dims->data, input->dims->data + input->dims->size),
            (std::vector<int>{1, 40, 40, 3}));
  EXPECT_EQ(output->type, kTfLiteFloat32);
  EXPECT_EQ(std::vector<int>(output->dims->data, output->dims->data + output->dims->size),
            (std::vector<int>{1, 6}));

  // A new silhouette of class 3 through the program's conversion: softmax scores, class 3 best.
  std::mt19937 rng(99);
  silhouette_to_input(blob_silhouette(3, rng), runner->typed_input_tensor<float>(0));
  ASSERT_EQ(runner->Invoke(), kTfLiteOk);
  const float* scores = runner->typed_output_tensor<float>(0);
  EXPECT_NEAR(std::accumulate(scores, scores + 6, 0.0), 1.0, 1e-5);
  EXPECT_EQ(std::max_element(scores, scores + 6) - scores, 3);

  // And handglow's own set-up takes it.
  std::string path = model();
  EXPECT_EQ(model_init(path.data()), 0);
}

TEST_F(TrainTool, TheSameSeedGivesTheSameModel) {
  ASSERT_EQ(run_->status, 0) << run_->err;
  const Finished again = train(dir_->file("again.tflite"));
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(read_file(dir_->file("again.tflite")), read_file(model()));
  const Finished other = train(dir_->file("other.tflite"), {"--seed=4"});
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_NE(read_file(dir_->file("other.tflite")), read_file(model()));
}

TEST_F(TrainTool, EvalFindsTheModelAccurateOnItsRoot) {
  ASSERT_EQ(run_->status, 0) << run_->err;
  const Finished eval = run_command({HANDGLOW_EVAL_BIN, model(), root()});
  ASSERT_EQ(eval.status, 0) << eval.err;
  EXPECT_NE(eval.err.find("skipping directory " + root() + "/x"), std::string::npos);
  EXPECT_NE(eval.err.find("skipping " + root() + "/2/7.jpg"), std::string::npos);
  EXPECT_NE(eval.out.find("input FLOAT32 [1,40,40,3], output FLOAT32 [1,6]"), std::string::npos);
  const auto confusion = matrix_after(eval.out, "confusion matrix");
  ASSERT_EQ(confusion.size(), 6u) << eval.out;
  int correct = 0;
  for (int truth = 0; truth < kGestureClasses; ++truth) {
    ASSERT_EQ(confusion[truth].size(), 7u);
    EXPECT_EQ(std::accumulate(confusion[truth].begin(), confusion[truth].end(), 0), kPerClass);
    correct += confusion[truth][truth];
  }
  EXPECT_GE(correct, 170) << eval.out;
  EXPECT_NE(eval.out.find("overall accuracy: " + std::to_string(correct) + " of 180"),
            std::string::npos) << eval.out;
}

}  // namespace
