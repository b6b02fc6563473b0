// The admission of a model: what is refused, in which words, and what is let through.
#include "model_admission.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <tensorflow/lite/kernels/register.h>

#include "gesture.h"
#include "hostile_models.h"
#include "probe_models.h"

namespace {

class Quiet : public tflite::ErrorReporter {
 public:
  int Report(const char*, va_list) override { return 0; }
};

struct Admitted {
  int status;
  std::string err;  // the program's own lines; the library's go to a quiet reporter
};

// A model as the program takes it in: bytes in memory of their own, verified, admitted.
struct Admission {
  explicit Admission(const TfliteModel& written) : Admission(written.serialize()) {}
  explicit Admission(const std::vector<uint8_t>& data) {
    bytes.assign(data.begin(), data.end());
    model = model_from_bytes(bytes, &quiet);
  }
  Admitted admit() {
    if (!model) return {-2, "not verified"};
    ::testing::internal::CaptureStderr();
    const int status = admit_model(*model, resolver, built);
    return {status, ::testing::internal::GetCapturedStderr()};
  }

  Quiet quiet;
  tflite::ops::builtin::BuiltinOpResolver resolver;
  std::string bytes;
  std::unique_ptr<tflite::FlatBufferModel> model;
  std::unique_ptr<tflite::Interpreter> built;
};

class OperatorAdmission : public ::testing::TestWithParam<int> {};

// Each supported operator: sound operands are admitted (and TensorFlow Lite's own shapes then
// agree with the declared ones), each kind of unsound operand is refused before anything runs.
TEST_P(OperatorAdmission, AdmitsSoundOperandsAndNamesTheFault) {
  const OperatorCase c = std::move(operator_cases()[GetParam()]);
  Admission admission(c.model);
  const Admitted result = admission.admit();
  if (c.refusal.empty()) {
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "");
  } else {
    EXPECT_EQ(result.status, -1);
    EXPECT_EQ(result.err, "Error model: " + c.refusal + "\n");
  }
}

INSTANTIATE_TEST_SUITE_P(Table, OperatorAdmission,
                         ::testing::Range(0, static_cast<int>(operator_cases().size())),
                         [](const auto& test) { return operator_cases()[test.param].name; });

struct GraphRefusal {
  const char* name;
  Unusable what;
  const char* err;
};

class GraphAdmission : public ::testing::TestWithParam<GraphRefusal> {};

TEST_P(GraphAdmission, RefusesWithOneLine) {
  Admission admission(unusable_model(GetParam().what));
  const Admitted result = admission.admit();
  EXPECT_EQ(result.status, -1);
  EXPECT_EQ(result.err, GetParam().err);
}

INSTANTIATE_TEST_SUITE_P(
    Table, GraphAdmission,
    ::testing::Values(
        GraphRefusal{"UnlistedOperator", Unusable::unlisted_operator,
                     "Error model: operator FLOOR is not supported\n"},
        GraphRefusal{"ControlFlow", Unusable::control_flow,
                     "Error model: operator WHILE is not supported\n"},
        GraphRefusal{"TwoSubgraphs", Unusable::two_subgraphs,
                     "Error model: it has 2 subgraphs; one is supported\n"},
        GraphRefusal{"StringTensor", Unusable::string_tensor,
                     "Error model: tensor 4 holds strings\n"},
        GraphRefusal{"ConstantInput", Unusable::constant_input,
                     "Error model: its first input is a constant\n"},
        GraphRefusal{"NanScores", Unusable::nan_scores,
                     "Error model: its scores for a blank silhouette are not finite\n"},
        GraphRefusal{"CustomOperator", Unusable::custom_operator,
                     "Error model: custom operator HandglowMissingOp is not supported\n"},
        GraphRefusal{"NoSubgraph", Unusable::no_subgraph, "Error get interpreter\n"}),
    [](const auto& test) { return test.param.name; });

struct CostRefusal {
  const char* name;
  std::vector<uint8_t> file;
  const char* err;  // "" when admitted
};

std::vector<CostRefusal> cost_cases() {
  const auto sharing = [](auto set) {
    Sharing s;
    set(s);
    return shared_vectors_model(s);
  };
  return {
      // The builder copied one shape of a million sides for each tensor that named it.
      {"SharedLongShape", sharing([](Sharing& s) { s.tensors = 16, s.rank = 100000; }),
       "Error model: tensor 4 has a shape of 100000 sides; at most 8 are taken\n"},
      {"ManyTensorsOfOneShape", sharing([](Sharing& s) { s.tensors = 2000, s.rank = 1; }),
       "Error model: it declares 2004 tensors; at most 1024 are taken\n"},
      {"SharedQuantization", sharing([](Sharing& s) { s.tensors = 64, s.rank = 1, s.quantized = 65536; }),
       "Error model: its entries share vectors, which building it would copy: 50331956 bytes "
       "from a file of 903296\n"},
      {"SharedOperandList", sharing([](Sharing& s) { s.operators = 8, s.operands = 100000; }),
       "Error model: operator 1 has 100000 inputs; at most 32 are taken\n"},
      {"SharedMetadata", sharing([](Sharing& s) { s.metadata = 64, s.metadata_bytes = 1 << 20; }),
       "Error model: its entries share vectors, which building it would copy: 67109418 bytes "
       "from a file of 1166368\n"},
      {"ManyMetadataEntries", sharing([](Sharing& s) { s.metadata = 65, s.metadata_bytes = 1; }),
       "Error model: it declares 65 metadata entries; at most 64 are taken\n"},
      {"SharedSignatureNames",
       sharing([](Sharing& s) { s.signatures = 16, s.signature_entries = 32, s.name_bytes = 10000; }),
       "Error model: its entries share vectors, which building it would copy: 10240090 bytes "
       "from a file of 126368\n"},
      {"ManySignatureEntries", sharing([](Sharing& s) { s.signatures = 2, s.signature_entries = 513; }),
       "Error model: it declares 2052 signature entries; at most 1024 are taken\n"},
      {"SharingWithinBounds",
       sharing([](Sharing& s) { s.tensors = 64, s.rank = 8, s.metadata = 2, s.metadata_bytes = 100; }), ""},
      {"LongReluChain", relu_chain(257).serialize(),
       "Error model: it declares 257 operators; at most 256 are taken\n"},
      {"ReluChainWithinBounds", relu_chain(256).serialize(), ""},
      {"WideConcatenation", wide_concatenation(33).serialize(),
       "Error model: operator 0 has 33 inputs; at most 32 are taken\n"},
      {"ConcatenationWithinBounds", wide_concatenation(32).serialize(), ""},
      // 48 and 50.4 million multiply-adds: a frame's run on the board must stay within the
      // sensor's 100 ms.
      {"ConvolutionWithinTheWorkLimit", convolution(400, 5).serialize(), ""},
      {"ConvolutionOverTheWorkLimit", convolution(420, 5).serialize(),
       "Error model: one run of it takes more than 50 million multiply-adds\n"},
      {"SecondInputUnwritten", unwritten_model(Unwritten::second_input).serialize(),
       "Error model: operator 0 reads tensor 1, which nothing writes before\n"},
      {"ReadBeforeWritten", unwritten_model(Unwritten::read_too_early).serialize(),
       "Error model: operator 0 reads tensor 1, which nothing writes before\n"},
      {"OutputUnwritten", unwritten_model(Unwritten::output).serialize(),
       "Error model: its first output, tensor 1, is written by nothing\n"},
  };
}

class CostAdmission : public ::testing::TestWithParam<int> {};

// What would cost memory or time out of proportion to the file is refused before anything is
// built from it; what stays within the bounds is admitted.
TEST_P(CostAdmission, RefusesWhatCostsOutOfProportion) {
  const CostRefusal c = std::move(cost_cases()[GetParam()]);
  Admission admission(c.file);
  const Admitted result = admission.admit();
  EXPECT_EQ(result.status, *c.err ? -1 : 0) << result.err;
  EXPECT_EQ(result.err, c.err);
}

INSTANTIATE_TEST_SUITE_P(Table, CostAdmission,
                         ::testing::Range(0, static_cast<int>(cost_cases().size())),
                         [](const auto& test) { return cost_cases()[test.param].name; });

// A score of inf would count as confident: a run whose scores are not all finite fails.
TEST(ModelAdmission, ScoresThatAreNotFiniteFailTheRun) {
  Admission admission(overflowing_model());
  ASSERT_EQ(admission.admit().status, 0);  // a blank silhouette gives 0
  tflite::Interpreter& built = *admission.built;
  const char* why = nullptr;
  const cv::Mat white(40, 40, CV_8UC1, cv::Scalar(255));
  EXPECT_EQ(run_model(built, built.inputs()[0], built.outputs()[0], white, &why), nullptr);
  EXPECT_STREQ(why, "the model's scores are not all finite numbers");
  const cv::Mat black(40, 40, CV_8UC1, cv::Scalar(0));
  EXPECT_NE(run_model(built, built.inputs()[0], built.outputs()[0], black), nullptr);
}

// Constant weights are bounded by the file alone: 67 MB of them are no reason to refuse.
TEST(ModelAdmission, AdmitsLargeConstantWeights) {
  Admission admission(wide_model(3500));
  ASSERT_GT(admission.bytes.size(), 67000000u);
  const Admitted result = admission.admit();
  EXPECT_EQ(result.status, 0) << result.err;
}

// The scores are read only where the tensors still are what admission saw.
TEST(ModelAdmission, RunRefusesAnInputThatNoLongerHoldsASilhouette) {
  Admission admission(operator_cases()[0].model);  // a sound convolution
  ASSERT_EQ(admission.admit().status, 0);
  tflite::Interpreter& built = *admission.built;
  const cv::Mat silhouette(40, 40, CV_8UC1, cv::Scalar(255));
  EXPECT_NE(run_model(built, built.inputs()[0], built.outputs()[0], silhouette), nullptr);
  ASSERT_EQ(built.ResizeInputTensor(built.inputs()[0], {1, 20, 20, 3}), kTfLiteOk);
  ASSERT_EQ(built.AllocateTensors(), kTfLiteOk);
  EXPECT_EQ(run_model(built, built.inputs()[0], built.outputs()[0], silhouette), nullptr);
}

class ModelFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/model-file-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
  }
  void TearDown() override {
    const int removed = std::system(("rm -rf " + dir_).c_str());
    EXPECT_EQ(removed, 0);
  }

  // read_model_file's result and what it said.
  std::pair<bool, std::string> read(const std::string& path) {
    std::string bytes;
    ::testing::internal::CaptureStderr();
    const bool read_ok = read_model_file(path.c_str(), bytes);
    return {read_ok, ::testing::internal::GetCapturedStderr()};
  }

  std::string dir_;
};

// A FIFO blocked start-up for good when opened for reading: it is refused unopened.
TEST_F(ModelFile, RefusesWhatIsNoRegularFileWithoutOpeningIt) {
  const std::string fifo = dir_ + "/fifo.tflite";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(read(fifo), std::make_pair(false, "Error model: " + fifo + " is not a regular file\n"));
  EXPECT_EQ(read(dir_), std::make_pair(false, "Error model: " + dir_ + " is a directory\n"));
  EXPECT_EQ(read("/dev/null"),
            std::make_pair(false, std::string("Error model: /dev/null is not a regular file\n")));
  const std::string missing = dir_ + "/missing.tflite";
  EXPECT_EQ(read(missing),
            std::make_pair(false, "Error model: " + missing + ": No such file or directory\n"));
}

TEST_F(ModelFile, ReadsTheWholeFile) {
  const auto written = wide_model(6).serialize();
  const std::string path = dir_ + "/m.tflite";
  ASSERT_TRUE(wide_model(6).write(path));
  std::string bytes;
  ASSERT_TRUE(read_model_file(path.c_str(), bytes));
  EXPECT_EQ(bytes, std::string(written.begin(), written.end()));
}

// A model written over another replaces it whole: whoever has the old one open keeps reading
// all of it (writing in place truncated it under a running program's feet).
TEST_F(ModelFile, WritingAModelReplacesTheOldOneWhole) {
  const std::string path = dir_ + "/m.tflite";
  ASSERT_TRUE(wide_model(6).write(path));
  const auto old_bytes = wide_model(6).serialize();
  FILE* reader = fopen(path.c_str(), "rb");
  ASSERT_NE(reader, nullptr);
  ASSERT_TRUE(wide_model(7).write(path));
  std::string kept(old_bytes.size() + 1, '\0');
  kept.resize(fread(kept.data(), 1, kept.size(), reader));
  fclose(reader);
  EXPECT_EQ(kept, std::string(old_bytes.begin(), old_bytes.end()));
  std::string now;
  ASSERT_TRUE(read_model_file(path.c_str(), now));
  const auto new_bytes = wide_model(7).serialize();
  EXPECT_EQ(now, std::string(new_bytes.begin(), new_bytes.end()));
  EXPECT_EQ(std::system(("test $(ls " + dir_ + " | wc -l) = 1").c_str()), 0) << "a temporary file is left";
}

}  // namespace
