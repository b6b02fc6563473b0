// The hold-out of validation samples: each session's latest samples of a class, and never a
// copy of a validation silhouette in training; or each session in turn.
#include "split.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <opencv2/imgcodecs.hpp>
#include <set>

#include "process.h"
#include "sample_images.h"

namespace {

// A capture as the board makes one: each sensor frame read several times in a row, so each
// silhouette comes in a run of copies; a silhouette is a number, its bits the hand's pixels.
struct Capture {
  int label, session;
  std::vector<std::pair<int, int>> runs;  // (silhouette, copies), in the order written
};

cv::Mat picture_of(int silhouette) {
  cv::Mat picture(40, 40, CV_8UC1, cv::Scalar(255));
  for (int bit = 0; bit < 12; ++bit) {
    if (silhouette >> bit & 1) picture(cv::Rect(5 * (bit % 8), 5 * (bit / 8), 5, 5)) = 0;
  }
  return picture;
}

std::vector<Sample> samples_of(const std::vector<Capture>& captures) {
  std::vector<Sample> samples;
  for (const Capture& capture : captures) {
    int written = 0;
    for (const auto& [silhouette, copies] : capture.runs) {
      for (int k = 0; k < copies; ++k, ++written) {
        samples.push_back({"", capture.label, picture_of(silhouette), written, capture.session});
      }
    }
  }
  return samples;
}

std::vector<int> range(int from, int to) {  // from, ..., to - 1
  std::vector<int> values;
  for (int v = from; v < to; ++v) values.push_back(v);
  return values;
}

TEST(TimeSplit, HoldsOutTheLatestStretchWithoutCopiesInTraining) {
  std::vector<Capture> captures = {{0, 0, {}}, {0, 1, {}}, {1, 0, {}}, {1, 1, {}}, {3, 0, {{0, 100}}}};
  for (int f = 0; f < 10; ++f) captures[0].runs.push_back({1 + f, 10});
  // 99 samples: the boundary falls after 9 of frame 18's 10 copies.
  for (int f = 0; f < 8; ++f) captures[1].runs.push_back({11 + f, 10});
  captures[1].runs.push_back({19, 19});
  // Class 1: session 1 begins with a copy of session 0's last frame but one.
  for (int f = 0; f < 10; ++f) captures[2].runs.push_back({100 + f, 10});
  captures[3].runs.push_back({108, 10});
  for (int f = 0; f < 9; ++f) captures[3].runs.push_back({120 + f, 10});
  const std::vector<Sample> samples = samples_of(captures);
  const std::vector<int> numbers = silhouette_numbers(samples);
  const Split split = time_split(samples, numbers, 0.2);

  ASSERT_EQ(split.train.size() + split.validation.size(), samples.size());
  std::map<int, std::set<int>> trained;  // silhouettes by class
  for (int i : split.train) trained[samples[i].label].insert(numbers[i]);
  std::map<std::pair<int, int>, std::vector<int>> validated;  // written, by class and session
  for (int i : split.validation) {
    EXPECT_FALSE(trained[samples[i].label].count(numbers[i])) << "a copy in training: " << i;
    validated[{samples[i].label, samples[i].session}].push_back(samples[i].written);
  }
  EXPECT_EQ((validated[{0, 0}]), range(80, 100));  // the last fifth
  EXPECT_EQ((validated[{0, 1}]), range(80, 99));   // frame 18 goes where most of it is
  EXPECT_EQ((validated[{1, 0}]), range(80, 100));
  // Frame 108's early copies in session 1 follow its late ones in session 0.
  std::vector<int> session1 = range(0, 10), last = range(80, 100);
  session1.insert(session1.end(), last.begin(), last.end());
  EXPECT_EQ((validated[{1, 1}]), session1);
  EXPECT_EQ((validated[{3, 0}].size()), 0u);  // nothing new to validate with

  const auto classes = describe_split(samples, numbers, split);
  EXPECT_EQ(classes[0].samples, 199);
  EXPECT_EQ(classes[0].distinct, 19);
  EXPECT_EQ(classes[0].validation_distinct, 3);
  EXPECT_EQ(classes[3].distinct, 1);
  EXPECT_EQ(classes[3].train, 100);
  EXPECT_EQ(uniform_sessions(samples, numbers, {"a", "b"}),
            std::vector<std::string>{"a/3 (100 samples)"});
}

// A --validation of a half or more can give the latest stretch most copies of every silhouette
// of a class; the class still trains on one, or the model would never recognise it.
TEST(TimeSplit, NeverLeavesAClassWithoutTrainingSamples) {
  const struct {
    std::vector<std::pair<int, int>> runs;
    double fraction;
  } cases[] = {
      {{{1, 10}}, 0.5},                          // one silhouette, a tie
      {{{1, 3}}, 0.7},                           // one silhouette, most of it late
      {{{1, 1}, {2, 1}, {1, 1}, {2, 1}}, 0.5},   // two silhouettes, each half late
  };
  for (const auto& c : cases) {
    const std::vector<Sample> samples = samples_of({{0, 0, c.runs}, {1, 0, {{50, 5}, {51, 5}}}});
    const Split split = time_split(samples, silhouette_numbers(samples), c.fraction);
    const auto classes = describe_split(samples, silhouette_numbers(samples), split);
    EXPECT_GT(classes[0].train, 0) << c.runs.size() << " run(s), " << c.fraction;
    EXPECT_EQ(classes[0].samples, classes[0].train + classes[0].validation);
  }
}

// Leaving each session out: a fold per session validates its samples of every class that
// another session holds too, whatever copies training has of them; a class of one session is
// validated on its latest stretch, never held out whole.
TEST(SessionFolds, EachSessionIsValidatedOnceAndNoClassIsHeldOutWhole) {
  std::vector<Capture> captures;
  for (int label : {0, 1, 3}) {
    for (int session : {0, 1}) {
      Capture capture{label, session, {}};
      // "No hand", class 3, is one silhouette in both sessions.
      for (int f = 0; f < 5; ++f) capture.runs.push_back({label == 3 ? 0 : 1 + 100 * label + 10 * session + f, 4});
      captures.push_back(capture);
    }
  }
  captures.push_back({4, 1, {}});  // class 4 in one session only
  for (int f = 0; f < 10; ++f) captures.back().runs.push_back({500 + f, 2});
  const std::vector<Sample> samples = samples_of(captures);
  const std::vector<int> numbers = silhouette_numbers(samples);
  const std::vector<Fold> folds = session_folds(samples, numbers, 0.2);

  EXPECT_EQ(sessions_per_class(samples), (std::array<int, kGestureClasses>{2, 2, 0, 2, 1, 0}));
  ASSERT_EQ(folds.size(), 2u);
  std::map<int, int> times_validated;
  for (const Fold& fold : folds) {
    ASSERT_EQ(fold.split.train.size() + fold.split.validation.size(), samples.size());
    std::map<int, int> trained, held;  // samples by class
    for (int i : fold.split.train) ++trained[samples[i].label];
    for (int i : fold.split.validation) {
      ++held[samples[i].label];
      ++times_validated[i];
      EXPECT_EQ(samples[i].session, fold.session) << i;
    }
    for (const auto& [label, n] : held) EXPECT_GT(trained[label], 0) << "class " << label << " held out whole";
    if (fold.session == 0) {
      EXPECT_EQ(held, (std::map<int, int>{{0, 20}, {1, 20}, {3, 20}}));
    } else {
      EXPECT_EQ(held, (std::map<int, int>{{0, 20}, {1, 20}, {3, 20}, {4, 4}}));  // its latest fifth
    }
  }
  for (size_t i = 0; i < samples.size(); ++i) {
    EXPECT_EQ(times_validated[static_cast<int>(i)], samples[i].label == 4 ? (samples[i].written >= 16) : 1) << i;
  }
}

// A session alone in its room (rooms 0, 0, 1, 2): its fold validates its latest stretch of each
// class and trains on its earlier samples; the two sessions of one room are left out whole, and
// so is a session alone whose latest samples only repeat earlier ones.
TEST(SessionFolds, ASessionAloneInItsRoomIsValidatedOnItsLatestStretch) {
  std::vector<Capture> captures;
  for (int label : {0, 1}) {
    for (int session : {0, 1, 2}) {
      Capture capture{label, session, {}};
      for (int f = 0; f < 5; ++f) capture.runs.push_back({1 + 100 * label + 10 * session + f, 4});
      captures.push_back(capture);
    }
    captures.push_back({label, 3, {{1000 + label, 20}}});  // one silhouette throughout
  }
  const std::vector<Sample> samples = samples_of(captures);
  const std::vector<Fold> folds =
      session_folds(samples, silhouette_numbers(samples), 0.2, {0, 0, 1, 2});

  ASSERT_EQ(folds.size(), 4u);
  for (const Fold& fold : folds) {
    SCOPED_TRACE(fold.session);
    EXPECT_EQ(fold.latest_only, fold.session == 2);
    std::map<int, int> held;  // by class
    for (int i : fold.split.validation) {
      EXPECT_EQ(samples[i].session, fold.session);
      if (fold.session == 2) {
        EXPECT_GE(samples[i].written, 16);
      }
      ++held[samples[i].label];
    }
    EXPECT_EQ(held, (fold.session == 2 ? std::map<int, int>{{0, 4}, {1, 4}}
                                       : std::map<int, int>{{0, 20}, {1, 20}}));
    int own_trained = 0;
    for (int i : fold.split.train) own_trained += samples[i].session == fold.session;
    EXPECT_EQ(own_trained, fold.session == 2 ? 32 : 0);
  }
}

TEST(SampleRootOrder, NumbersTheSamplesInTheOrderCaptureWroteThem) {
  ScratchDir dir;
  const std::string root = dir.file("s");
  std::filesystem::create_directories(root + "/2");
  for (const char* name : {"1000.jpg", "999.jpg", "0.jpg", "extra.jpg", "1200.jpg"}) {
    ASSERT_TRUE(cv::imwrite(root + "/2/" + name, picture_of(3)));
  }
  std::filesystem::create_directories(root + "/4");  // a class without a usable sample
  write_garbage(root + "/4/5.jpg", 100, 3);
  const SampleRoot read = read_sample_root(root);
  std::map<std::string, int> written;
  for (const Sample& sample : read.samples) {
    written[std::filesystem::path(sample.path).filename()] = sample.written;
  }
  EXPECT_EQ(written, (std::map<std::string, int>{{"1000.jpg", 0}, {"999.jpg", 1}, {"0.jpg", 1000},
                                                 {"1200.jpg", 1001}, {"extra.jpg", 1002}}));
  EXPECT_EQ(read.empty_classes, std::vector<std::string>{root + "/4"});
}

// Takes gathered into one directory under a prefix each, as running.md's recipe renames them:
// each take in the order capture wrote it, one after another in the order of the prefixes.
TEST(SampleRootOrder, KeepsTheOrderOfTakesRenamedUnderAPrefix) {
  ScratchDir dir;
  const std::string root = dir.file("s");
  std::filesystem::create_directories(root + "/0");
  // img_1 and img_2 are another tool's numbering, without capture's first file: name order.
  for (const char* name : {"take1-1000.jpg", "take1-999.jpg", "take1-100.jpg", "take1-10.jpg",
                           "take1-0.jpg", "take2-1000.jpg", "take2-1.jpg", "7.jpg", "notes.jpg",
                           "take3-1001.jpg", "img_1.jpg", "img_2.jpg"}) {
    ASSERT_TRUE(cv::imwrite(root + "/0/" + name, picture_of(1)));
  }
  const SampleRoot read = read_sample_root(root);
  std::vector<Sample> samples = read.samples;
  std::sort(samples.begin(), samples.end(),
            [](const Sample& a, const Sample& b) { return a.written < b.written; });
  std::vector<std::string> order;
  for (const Sample& sample : samples) order.push_back(std::filesystem::path(sample.path).filename());
  EXPECT_EQ(order, (std::vector<std::string>{"7.jpg", "take1-1000.jpg", "take1-999.jpg",
                                             "take1-100.jpg", "take1-10.jpg", "take1-0.jpg",
                                             "take2-1000.jpg", "take2-1.jpg", "img_1.jpg",
                                             "img_2.jpg", "notes.jpg", "take3-1001.jpg"}));
}

}  // namespace
