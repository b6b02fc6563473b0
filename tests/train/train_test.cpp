// handglow-train on a small root of blob silhouettes, then its model under TensorFlow Lite,
// the program's own model set-up and handglow-eval.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <tensorflow/lite/interpreter.h>
#include <tensorflow/lite/interpreter_builder.h>
#include <tensorflow/lite/kernels/register.h>
#include <tensorflow/lite/model_builder.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numeric>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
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
  EXPECT_NE(run_->out.find("training on 139, validating on 41 (22.8% of the samples, where "
                           "--validation asks for 20%: the copies of a silhouette"),
            std::string::npos) << run_->out;
  // One session: the figure is said to be of it.
  EXPECT_NE(run_->out.find("this figure is of the same session(s) as training and reads high on "
                           "another day: record a second session"),
            std::string::npos) << run_->out;
  EXPECT_NE(run_->out.find("epoch 25/25  loss"), std::string::npos);
  EXPECT_NE(run_->out.find("TensorFlow Lite against libtorch on 41 validation samples"),
            std::string::npos);

  const auto confusion = matrix_after(run_->out, "confusion matrix of the validation samples");
  ASSERT_EQ(confusion.size(), 6u) << run_->out;
  int correct = 0, validated = 0;
  for (int truth = 0; truth < kGestureClasses; ++truth) {
    ASSERT_EQ(confusion[truth].size(), 7u);  // with "not confident"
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

// A class of few silhouettes is named; one that is white throughout (no hand) gets advice that
// fits it rather than "move the hand". A class left unvalidated is told why: copies, or too few.
TEST(TrainWarnings, FewSilhouettesAdviseAsFitsTheClass) {
  ScratchDir dir;
  const std::string root = dir.file("samples");
  write_blob_root(root, 12, 2, 31);  // classes 0 and 1: twelve blobs each
  std::filesystem::create_directories(root + "/2");
  std::filesystem::create_directories(root + "/3");
  const cv::Mat blank(40, 40, CV_8UC1, cv::Scalar(255));
  for (int n = 0; n < 12; ++n) {
    std::filesystem::copy_file(root + "/0/1000.jpg", root + "/2/" + std::to_string(n) + ".jpg");
    ASSERT_TRUE(cv::imwrite(root + "/3/" + std::to_string(n) + ".jpg", blank));
  }
  std::filesystem::create_directories(root + "/4");
  std::filesystem::copy_file(root + "/1/1000.jpg", root + "/4/1000.jpg");
  const Finished run =
      run_command({HANDGLOW_TRAIN_BIN, root, dir.file("m.tflite"), "--epochs=1", "--threads=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("warning: class 2 has only 1 distinct silhouette(s) in 12 samples: "
                         "capture it in more sessions, moving the hand a little\n"),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find("warning: class 3 has only 1 distinct silhouette(s) in 12 samples, all "
                         "white: right for a class of no hand; for a hand the window is too high "
                         "for it (handglow-window finds one)\n"),
            std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("class 0 has only"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("warning: class 2 is not validated: its latest samples are copies of "
                         "earlier ones\n"),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find("warning: class 4 is not validated: its 1 sample(s) are too few to hold "
                         "any out\n"),
            std::string::npos) << run.err;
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

struct EpochLine {
  double loss;  // on the validation samples
  double sure;  // the share of them right with a score of 0.9 or more, in per cent
};

// The validation figures of every "epoch N/M ..." line of out, in order.
std::vector<EpochLine> epoch_lines(const std::string& out) {
  std::vector<EpochLine> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const size_t loss = line.find("validation loss ");
    const size_t sure = line.find("sure ");
    if (line.rfind("epoch ", 0) != 0 || loss == std::string::npos || sure == std::string::npos) {
      continue;
    }
    lines.push_back({std::stod(line.substr(loss + 16)), std::stod(line.substr(sure + 5))});
  }
  return lines;
}

int kept_epoch(const std::string& out) {
  const size_t at = out.find("kept epoch ");
  return at == std::string::npos ? 0 : std::stoi(out.substr(at + 11));
}

// Each rule keeps the epoch it names, and says which; the last epoch is kept without a word.
TEST_F(TrainTool, KeepsTheEpochTheChosenRuleNames) {
  // Few epochs on a high step size: the validation figures go up and down, and the two rules
  // part (the loss keeps the last epoch here, the sure share an earlier one). Dropout and
  // shifts are fixed so that the trajectory does not move with the defaults.
  const std::vector<std::string> fast = {"--epochs=8", "--learning-rate=0.1", "--validation=0.2",
                                         "--dropout=0.25", "--shift=0"};
  std::vector<int> kept;
  struct Case {
    const char* choice;
    const char* reason;
  };
  for (const Case c : {Case{"best", "of the lowest validation loss ("},
                       Case{"accuracy", "of the most validation samples right with a score of "
                                        "0.9 or more ("}}) {
    std::vector<std::string> options = fast;
    options.push_back(std::string("--choose-epoch=") + c.choice);
    const Finished run = train(dir_->file(std::string(c.choice) + ".tflite"), options);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<EpochLine> lines = epoch_lines(run.out);
    ASSERT_EQ(lines.size(), 8u) << run.out;
    // The epoch the trainer's report names (the last when it names none) is one that no
    // other epoch line beats on the rule's figure, as printed; the loss decides among equal
    // sure shares. Printed figures are rounded: equal ones tie.
    const int named = kept_epoch(run.out);
    const int epoch = named == 0 ? 8 : named;
    ASSERT_GE(epoch, 1);
    ASSERT_LE(epoch, 8);
    if (named != 0) {
      EXPECT_NE(run.out.find(c.reason), std::string::npos) << run.out;
      EXPECT_NE(named, 8) << "the last epoch is kept without a word\n" << run.out;
    }
    const EpochLine& chosen = lines[epoch - 1];
    const bool by_sure = std::string(c.choice) == "accuracy";
    for (size_t e = 0; e < lines.size(); ++e) {
      if (by_sure) {
        EXPECT_LE(lines[e].sure, chosen.sure) << "epoch " << e + 1 << "\n" << run.out;
        if (lines[e].sure == chosen.sure) {
          EXPECT_GE(lines[e].loss, chosen.loss) << "epoch " << e + 1 << "\n" << run.out;
        }
      } else {
        EXPECT_GE(lines[e].loss, chosen.loss) << "epoch " << e + 1 << "\n" << run.out;
      }
    }
    kept.push_back(epoch);
  }
  EXPECT_NE(kept[0], kept[1]) << "the rules agree: the case shows nothing";
  const std::vector<std::string> last = {"--epochs=8", "--learning-rate=0.1",
                                         "--choose-epoch=last"};
  const Finished run = train(dir_->file("last.tflite"), last);
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out.find("kept epoch"), std::string::npos) << run.out;
}

// The two numbers of "PREFIX N of M (X%)...": N and M, or -1s when the prefix is missing.
std::pair<int, int> count_after(const std::string& out, const std::string& prefix) {
  const size_t at = out.find(prefix);
  if (at == std::string::npos) return {-1, -1};
  std::istringstream in(out.substr(at + prefix.size()));
  int n = -1, m = -1;
  std::string of;
  in >> n >> of >> m;
  return {n, m};
}

// Two sessions: each is scored by a model trained on the other, and those figures are what
// handglow-eval finds for that model; a class that one session holds is validated on its
// latest samples and said to be; the model written learns every sample.
TEST(TrainAcrossSessions, ScoresEachSessionWithAModelThatNeverSawIt) {
  ScratchDir dir;
  const std::string first = dir.file("day-1"), second = dir.file("day-2");
  write_blob_root(first, 20, 5, 41);   // classes 0 to 4
  write_blob_root(second, 20, 6, 42);  // and class 5, in this session only
  std::vector<std::string> command{HANDGLOW_TRAIN_BIN, first, second, dir.file("m.tflite"),
                                   "--fold-models=" + dir.file("folds")};
  command.insert(command.end(), kTrainOptions.begin(), kTrainOptions.end());
  const Finished run = run_command(command);
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("validating by leaving one session out: 2 models"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("class 5 is held by one session only (" + second +
                         "): validated on its latest samples"),
            std::string::npos) << run.out;
  EXPECT_EQ(run.err.find("not validated"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("fold 1 of 2: without " + first + ", training on 120, validating on 100"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("calibration: the logits divided by "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("the model written: trained on all 220 samples for 25 epochs"),
            std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nthis is the figure to expect on another day: no session was scored "
                         "by a model that had seen it; but class 5, held by one session only, was "
                         "scored on its latest samples, which read high on another day: record it "
                         "in a second session\n"),
            std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("few sure answers"), std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("trained again"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\nkept the held-out sessions' models: " + dir.file("folds") +
                         "/fold-1.tflite (without " + first + "), " + dir.file("folds") +
                         "/fold-2.tflite (without " + second + ")\nwrote "),
            std::string::npos) << run.out;

  // The first session's figure, checked against handglow-eval on the model that never saw it.
  const Finished eval =
      run_command({HANDGLOW_EVAL_BIN, dir.file("folds/fold-1.tflite"), first});
  ASSERT_EQ(eval.status, 0) << eval.err;
  const auto right = count_after(run.out, first + ": right with a score of 0.9 or more ");
  EXPECT_EQ(right.second, 100) << run.out;
  EXPECT_EQ(right, count_after(eval.out, "overall accuracy: ")) << run.out << eval.out;
  const size_t wrong_at = run.out.find(", confident and wrong ", run.out.find(first + ": right"));
  ASSERT_NE(wrong_at, std::string::npos);
  EXPECT_EQ(count_after(run.out.substr(wrong_at), ", confident and wrong ").first,
            count_after(eval.out, "confident and wrong: ").first)
      << run.out << eval.out;
  // The headline pools both sessions' held-out samples: the first's 100, the second's 100 and
  // the latest fifth of its class 5 with the copies of those silhouettes.
  EXPECT_EQ(count_after(run.out, "validation accuracy: right with a score of 0.9 or more, as "
                                 "handglow counts it: ").second,
            205) << run.out;

  // Leaving sessions out keeps the same seed's model the same, byte for byte.
  command[3] = dir.file("again.tflite");
  command[4] = "--fold-models=" + dir.file("folds-again");
  const Finished again = run_command(command);
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(read_file(dir.file("again.tflite")), read_file(dir.file("m.tflite")));
}

// The scores a .tflite model gives a silhouette, as the program feeds it.
std::vector<float> model_scores(const std::string& path, const cv::Mat& silhouette) {
  const auto flat = tflite::FlatBufferModel::VerifyAndBuildFromFile(path.c_str());
  if (!flat) return {};
  tflite::ops::builtin::BuiltinOpResolver resolver;
  std::unique_ptr<tflite::Interpreter> runner;
  tflite::InterpreterBuilder(*flat, resolver)(&runner);
  if (!runner || runner->AllocateTensors() != kTfLiteOk) return {};
  silhouette_to_input(silhouette, runner->typed_input_tensor<float>(0));
  if (runner->Invoke() != kTfLiteOk) return {};
  const float* scores = runner->typed_output_tensor<float>(0);
  return {scores, scores + kGestureClasses};
}

// --ensemble=folds writes the mean of the calibrated fold models as one graph that the
// program's own set-up takes; the headline stays the folds' own.
TEST(TrainAcrossSessions, AnEnsembleOfTheFoldsScoresTheirMean) {
  ScratchDir dir;
  const std::string first = dir.file("day-1"), second = dir.file("day-2"),
                    third = dir.file("day-3");
  write_blob_root(first, 12, 3, 51);
  write_blob_root(second, 12, 3, 52);
  write_blob_root(third, 12, 3, 53);
  std::vector<std::string> command{HANDGLOW_TRAIN_BIN, first, second, third,
                                   dir.file("m.tflite"), "--fold-models=" + dir.file("folds"),
                                   "--ensemble=folds", "--epochs=5"};
  command.insert(command.end(), kTrainOptions.begin() + 1, kTrainOptions.end());
  const Finished run = run_command(command);
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.out.find("the model written: the mean of the 3 fold models' scores, each "
                         "calibrated alike\n"),
            std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("the model written: trained on all"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("this is the figure to expect on another day"), std::string::npos);

  std::mt19937 rng(7);
  for (int label = 0; label < 3; ++label) {
    const cv::Mat silhouette = blob_silhouette(label, rng);
    const std::vector<float> mean = model_scores(dir.file("m.tflite"), silhouette);
    ASSERT_EQ(mean.size(), static_cast<size_t>(kGestureClasses));
    std::vector<float> expected(kGestureClasses, 0);
    for (int fold = 1; fold <= 3; ++fold) {
      const std::vector<float> one =
          model_scores(dir.file("folds/fold-" + std::to_string(fold) + ".tflite"), silhouette);
      ASSERT_EQ(one.size(), static_cast<size_t>(kGestureClasses));
      for (int k = 0; k < kGestureClasses; ++k) expected[k] += one[k] / 3;
    }
    for (int k = 0; k < kGestureClasses; ++k) EXPECT_NEAR(mean[k], expected[k], 1e-5) << k;
  }
  std::string path = dir.file("m.tflite");
  EXPECT_EQ(model_init(path.data()), 0);
  const Finished eval = run_command({HANDGLOW_EVAL_BIN, path, third});
  EXPECT_EQ(eval.status, 0) << eval.err;
}

// --members=2 writes the mean of two networks, from the run's seed and the one 1000 above, as
// one graph: captured images of one session get no calibration, so its scores are the mean of
// the two networks trained alone.
TEST(TrainMembers, TheModelScoresTheMeanOfItsNetworks) {
  ScratchDir dir;
  write_blob_root(dir.file("day"), 12, 3, 61);
  const auto train = [&](const std::string& model, std::vector<std::string> options) {
    std::vector<std::string> command{HANDGLOW_TRAIN_BIN, dir.file("day"), dir.file(model),
                                     "--epochs=5", "--threads=2"};
    command.insert(command.end(), options.begin(), options.end());
    return run_command(command);
  };
  const Finished both = train("both.tflite", {"--members=2", "--seed=3"});
  ASSERT_EQ(both.status, 0) << both.err << both.out;
  EXPECT_NE(both.out.find("8166 weights; the model the mean of 2 such networks' scores, each "
                          "trained from its own seed (--members)\n"),
            std::string::npos) << both.out;
  EXPECT_NE(both.out.find("s (network 2 of 2)\n"), std::string::npos) << both.out;
  ASSERT_EQ(train("first.tflite", {"--seed=3"}).status, 0);
  ASSERT_EQ(train("second.tflite", {"--seed=1003"}).status, 0);

  std::mt19937 rng(9);
  for (int label = 0; label < 3; ++label) {
    const cv::Mat silhouette = blob_silhouette(label, rng);
    const std::vector<float> mean = model_scores(dir.file("both.tflite"), silhouette),
                             first = model_scores(dir.file("first.tflite"), silhouette),
                             second = model_scores(dir.file("second.tflite"), silhouette);
    ASSERT_EQ(mean.size(), static_cast<size_t>(kGestureClasses));
    ASSERT_EQ(first.size(), mean.size());
    ASSERT_EQ(second.size(), mean.size());
    for (int k = 0; k < kGestureClasses; ++k) {
      EXPECT_NEAR(mean[k], (first[k] + second[k]) / 2, 1e-5) << k;
    }
  }
  std::string path = dir.file("both.tflite");
  EXPECT_EQ(model_init(path.data()), 0);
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

// --near: within the bound the model answers as without it (the training samples lie at no
// distance from themselves), and a silhouette unlike every one of them gets no score of 0.9, in
// a model that the program's own set-up takes.
TEST_F(TrainTool, NearLeavesUnsureWhatTrainingNeverSaw) {
  ASSERT_EQ(run_->status, 0) << run_->err;
  std::string near = dir_->file("near.tflite");
  const Finished run = train(near, {"--near=2"});
  ASSERT_EQ(run.status, 0) << run.err << run.out;
  EXPECT_NE(run.out.find(" distinct training silhouettes in more than 2 sensor pixel(s) gets no "
                         "score of 0.9\n"),
            std::string::npos) << run.out;
  EXPECT_EQ(model_init(near.data()), 0);

  const Finished with = run_command({HANDGLOW_EVAL_BIN, near, root()});
  const Finished without = run_command({HANDGLOW_EVAL_BIN, model(), root()});
  ASSERT_EQ(with.status, 0) << with.err;
  EXPECT_EQ(matrix_after(with.out, "confusion matrix"), matrix_after(without.out, "confusion matrix"));

  // Every sensor pixel warm, and a chequerboard of them: nothing like a blob.
  cv::Mat chequered(40, 40, CV_8UC1, cv::Scalar(255));
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      if ((y / 5 + x / 5) % 2) chequered.at<unsigned char>(y, x) = 0;
    }
  }
  for (const cv::Mat& unseen : {cv::Mat(40, 40, CV_8UC1, cv::Scalar(0)), chequered}) {
    const std::vector<float> scores = model_scores(near, unseen);
    ASSERT_EQ(scores.size(), static_cast<size_t>(kGestureClasses));
    // The logits scaled to nearly nothing: every class near a sixth.
    for (float score : scores) EXPECT_NEAR(score, 1.0 / kGestureClasses, 0.01);
  }
}

// The written model is held to the trained network's scores. A step size so large that the
// network's scores are no longer numbers leaves TensorFlow Lite's scores unlike libtorch's: the
// command fails, and no model is left under the name.
Finished train_diverging(const std::string& root, const std::string& output) {
  return run_command({HANDGLOW_TRAIN_BIN, root, output, "--epochs=1", "--threads=1",
                      "--learning-rate=1e30", "--shift=0", "--zoom=0", "--outline=0"});
}

TEST(TrainCheck, FailsWhenTensorFlowLiteScoresOtherwise) {
  ScratchDir dir;
  write_blob_root(dir.file("samples"), 10, kGestureClasses, 41);
  const Finished run = train_diverging(dir.file("samples"), dir.file("m.tflite"));
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_NE(run.err.find("handglow-train: the written model does not score as the trained "
                         "network: a difference of "),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find(" (at most 1e-4 allowed)"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.find("wrote "), std::string::npos) << run.out;
  EXPECT_FALSE(std::filesystem::exists(dir.file("m.tflite")));
}

// Disabled until OUTPUT is written under a temporary name (the change that keeps an older model
// when the new one fails its check): enable it with that change.
TEST(TrainCheck, KeepsTheOlderModelWhenTheCheckFails) {
  ScratchDir dir;
  write_blob_root(dir.file("samples"), 10, kGestureClasses, 41);
  write_file(dir.file("m.tflite"), "the older model");
  const Finished run = train_diverging(dir.file("samples"), dir.file("m.tflite"));
  EXPECT_EQ(run.status, 1) << run.out << run.err;
  EXPECT_EQ(read_file(dir.file("m.tflite")), "the older model");
}

// The names of the temporary files (NAME.tmp-PID-N) that a training left in dir.
std::vector<std::string> temporary_files_in(const std::string& dir) {
  std::vector<std::string> left;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().filename().string().find(".tmp-") != std::string::npos) left.push_back(entry.path().filename());
  }
  return left;
}

// Starts command in dir with its standard output a pipe that the returned stream reads (a
// FIFO named out, opened for reading before the training, which waits for a reader to open it).
FILE* spawn_with_report_read(const ScratchDir& dir, const std::vector<std::string>& command, pid_t& pid) {
  if (mkfifo(dir.file("out").c_str(), 0600) != 0) return nullptr;
  const int reading = open(dir.file("out").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (reading < 0) return nullptr;
  pid = spawn_process(command, dir.path(), dir.file("out"), dir.file("err"), "");
  if (fcntl(reading, F_SETFL, 0) != 0) return nullptr;
  return fdopen(reading, "r");
}

// SIGHUP (a closed terminal) ends a training as SIGINT and SIGTERM do, the older model kept,
// though libtorch's UCX installs a handler for it as it loads; under nohup it stays ignored.
// Whether SIGHUP is caught or ignored is read from /proc/PID/status once the training runs.
TEST(TrainSignals, HangupEndsATrainingUnlessIgnoredAtItsStartAndTakesItsTemporaryFiles) {
  using namespace std::chrono_literals;
  const auto hangup_in = [](pid_t pid, const std::string& field) {
    std::istringstream status(read_file("/proc/" + std::to_string(pid) + "/status"));
    for (std::string line; std::getline(status, line);) {
      if (line.starts_with(field + ":")) return (std::stoull(line.substr(field.size() + 1), nullptr, 16) & 1) != 0;
    }
    ADD_FAILURE() << "no " << field << " in /proc/" << pid << "/status";
    return false;
  };
  for (const bool under_nohup : {false, true}) {
    SCOPED_TRACE(under_nohup ? "under nohup" : "from a terminal");
    ScratchDir dir;
    write_blob_root(dir.file("samples"), 10, 2, 43);
    write_file(dir.file("m.tflite"), "the older model");
    std::vector<std::string> command = {HANDGLOW_TRAIN_BIN, dir.file("samples"), dir.file("m.tflite"),
                                        "--epochs=100000", "--threads=1"};
    if (under_nohup) command.insert(command.begin(), "nohup");
    const pid_t pid = spawn_process(command, dir.path(), dir.file("out"), dir.file("err"), "");
    const auto deadline = std::chrono::steady_clock::now() + time_limit(60s);
    while (read_file(dir.file("out")).find("epoch 1/") == std::string::npos &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(20ms);
    }
    ASSERT_NE(read_file(dir.file("out")).find("epoch 1/"), std::string::npos) << read_file(dir.file("err"));
    EXPECT_EQ(hangup_in(pid, "SigIgn"), under_nohup);
    ASSERT_EQ(kill(pid, under_nohup ? SIGTERM : SIGHUP), 0);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), under_nohup ? SIGTERM : SIGHUP);
    EXPECT_EQ(read_file(dir.file("m.tflite")), "the older model");
    // The model's and the picture's temporary files go with the training.
    EXPECT_EQ(temporary_files_in(dir.path()), std::vector<std::string>{});
  }
}

// A reader of the report that leaves (handglow-train ... | head) ends the training by SIGPIPE
// at its next write: the older model kept, and the temporary files gone with it.
TEST(TrainSignals, AReaderOfTheReportThatLeavesTakesTheTemporaryFilesWithTheTraining) {
  ScratchDir dir;
  write_blob_root(dir.file("samples"), 10, 2, 43);
  write_file(dir.file("m.tflite"), "the older model");
  pid_t pid = 0;
  FILE* out = spawn_with_report_read(
      dir, {HANDGLOW_TRAIN_BIN, dir.file("samples"), dir.file("m.tflite"), "--epochs=100000", "--threads=1"},
      pid);
  ASSERT_NE(out, nullptr) << strerror(errno);
  std::string text;
  char line[1024];
  while (text.find("epoch 1/") == std::string::npos && fgets(line, sizeof line, out)) text += line;
  fclose(out);
  EXPECT_NE(text.find("epoch 1/"), std::string::npos) << text << read_file(dir.file("err"));
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_EQ(read_file(dir.file("m.tflite")), "the older model");
  EXPECT_EQ(temporary_files_in(dir.path()), std::vector<std::string>{});
}

// The fold models kept by --fold-models match the model: a training ended while the model
// written trains leaves the fold models of the run before, and takes its temporary files.
// Its output is a pipe read up to that training's start and then no more, so that the
// training stops in it at its next full pipe, still training, when SIGTERM comes.
TEST(TrainSignals, AnEndedTrainingKeepsTheFoldModelsOfTheRunBefore) {
  ScratchDir dir;
  write_blob_root(dir.file("a"), 10, 2, 43);
  write_blob_root(dir.file("b"), 10, 2, 44);
  std::filesystem::create_directory(dir.file("folds"));
  write_file(dir.file("folds/fold-1.tflite"), "an older fold model");
  pid_t pid = 0;
  FILE* out = spawn_with_report_read(dir, {HANDGLOW_TRAIN_BIN, dir.file("a"), dir.file("b"),
                                           dir.file("m.tflite"), "--fold-models=" + dir.file("folds"),
                                           "--epochs=3000", "--threads=1"},
                                     pid);
  ASSERT_NE(out, nullptr) << strerror(errno);
  std::string text;
  char line[1024];
  while (text.find("the model written: trained on all") == std::string::npos &&
         fgets(line, sizeof line, out)) {
    text += line;
  }
  EXPECT_NE(text.find("the model written: trained on all"), std::string::npos)
      << text << read_file(dir.file("err"));
  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  fclose(out);
  EXPECT_TRUE(WIFSIGNALED(status)) << status;
  EXPECT_TRUE(read_file(dir.file("folds/fold-1.tflite")) == "an older fold model")
      << "fold-1.tflite replaced";
  std::vector<std::string> written;
  for (const auto& entry : std::filesystem::directory_iterator(dir.file("folds"))) {
    written.push_back(entry.path().filename());
  }
  EXPECT_EQ(written, std::vector<std::string>{"fold-1.tflite"});
  EXPECT_FALSE(std::filesystem::exists(dir.file("m.tflite")));
}

}  // namespace
