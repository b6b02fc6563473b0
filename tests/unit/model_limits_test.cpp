// Models that reach admission's limits: the memory of the tensors that are not constants,
// sparse tensors, and tensors sized only while the model runs.
#include <gtest/gtest.h>
#include <tensorflow/lite/kernels/register.h>
#include <tensorflow/lite/schema/schema_generated.h>

#include <string>
#include <vector>

#include "model_admission.h"
#include "probe_models.h"

namespace {

class Quiet : public tflite::ErrorReporter {
 public:
  int Report(const char*, va_list) override { return 0; }
};

// The verdict on a model given as file bytes, and the program's line about it.
std::pair<int, std::string> admit(const std::string& bytes) {
  Quiet quiet;
  const auto model = model_from_bytes(bytes, &quiet);
  if (!model) return {-2, "not verified"};
  tflite::ops::builtin::BuiltinOpResolver resolver;
  std::unique_ptr<tflite::Interpreter> built;
  ::testing::internal::CaptureStderr();
  const int status = admit_model(*model, resolver, built);
  return {status, ::testing::internal::GetCapturedStderr()};
}

std::string bytes_of(const TfliteModel& model) {
  const auto data = model.serialize();
  return {data.begin(), data.end()};
}

// The silhouette through FULLY_CONNECTED to six scores, with a second input of float32 values
// that nothing reads, of this many bytes: only the memory it takes differs between models.
std::string with_unused_input(int bytes) {
  TfliteModel model = wide_model(6);
  const int unused = model.add_tensor({1, bytes / 4}, tflite::TensorType_FLOAT32, "unused");
  model.set_inputs({0, unused});
  return bytes_of(model);
}

// The model's file with its tensors changed by edit, written again with the library's schema.
template <typename Edit>
std::string edited(const TfliteModel& written, Edit edit) {
  const std::string bytes = bytes_of(written);
  std::unique_ptr<tflite::ModelT> model(tflite::GetModel(bytes.data())->UnPack());
  edit(*model->subgraphs[0]);
  flatbuffers::FlatBufferBuilder out;
  tflite::FinishModelBuffer(out, tflite::Model::Pack(out, model.get()));
  return {reinterpret_cast<const char*>(out.GetBufferPointer()), out.GetSize()};
}

TEST(ModelLimits, TensorsThatAreNotConstantsMayTakeSixtyFourMegabytes) {
  // The silhouette and the scores take 19224 bytes beside the unused input.
  constexpr int kBudget = 64 << 20;
  const auto within = admit(with_unused_input(kBudget - (64 << 10)));
  EXPECT_EQ(within.first, 0) << within.second;
  EXPECT_EQ(within.second, "");
  const auto beyond = admit(with_unused_input(kBudget + 4));
  EXPECT_EQ(beyond.first, -1);
  EXPECT_EQ(beyond.second, "Error model: its tensors need more than 64 MB\n");
}

TEST(ModelLimits, RefusesASparseTensor) {
  // The weights [6, 4800] declared sparse in the dense format: the verifier takes them.
  const std::string sparse = edited(wide_model(6), [](tflite::SubGraphT& graph) {
    auto sparsity = std::make_unique<tflite::SparsityParametersT>();
    sparsity->traversal_order = {0, 1};
    for (const int side : {6, 4800}) {
      auto dim = std::make_unique<tflite::DimensionMetadataT>();
      dim->format = tflite::DimensionType_DENSE;
      dim->dense_size = side;
      sparsity->dim_metadata.push_back(std::move(dim));
    }
    for (auto& tensor : graph.tensors) {
      if (tensor->shape == std::vector<int32_t>{6, 4800}) tensor->sparsity = std::move(sparsity);
    }
  });
  const auto result = admit(sparse);
  EXPECT_EQ(result.first, -1);
  EXPECT_EQ(result.second.rfind("Error model: tensor ", 0), 0u) << result.second;
  EXPECT_TRUE(result.second.ends_with(" is sparse\n")) << result.second;
}

// The silhouette [1, 4800] averaged to [1, 1], reshaped without a new shape, padded by five
// zeros to [6] and through RELU to the scores. The file declares the RESHAPE's output [1]; its
// kernel makes it a scalar (no new shape is an empty one), and PAD sizes its output for a
// scalar input only while running: tensor 5, which RELU reads.
TfliteModel padded_scalar_model() {
  TfliteModel model;
  const int input = model.add_tensor({1, 4800}, tflite::TensorType_FLOAT32, "silhouette");
  const int axes = model.add_constant({2}, std::vector<int32_t>{0, 1}, "axes");
  const int mean = model.add_tensor({1, 1}, tflite::TensorType_FLOAT32, "mean");
  const int scalar = model.add_tensor({1}, tflite::TensorType_FLOAT32, "scalar");
  const int paddings = model.add_constant({1, 2}, std::vector<int32_t>{0, 5}, "paddings");
  const int padded = model.add_tensor({6}, tflite::TensorType_FLOAT32, "padded");
  const int scores = model.add_tensor({6}, tflite::TensorType_FLOAT32, "scores");
  tflite::BuiltinOptionsUnion keep;
  tflite::ReducerOptionsT reducer;
  reducer.keep_dims = true;
  keep.Set(reducer);
  model.add_operator(tflite::BuiltinOperator_MEAN, {input, axes}, {mean}, keep);
  model.add_operator(tflite::BuiltinOperator_RESHAPE, {mean}, {scalar});
  model.add_operator(tflite::BuiltinOperator_PAD, {scalar, paddings}, {padded});
  model.add_operator(tflite::BuiltinOperator_RELU, {padded}, {scores});
  model.set_inputs({input});
  model.set_outputs({scores});
  return model;
}

TEST(ModelLimits, RefusesATensorSizedOnlyWhileRunning) {
  const auto result = admit(bytes_of(padded_scalar_model()));
  EXPECT_EQ(result.first, -1);
  EXPECT_EQ(result.second, "Error model: tensor 5 is only sized while the model runs\n");
}

}  // namespace
