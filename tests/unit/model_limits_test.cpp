// Models that reach admission's limits: the memory of the tensors that are not constants, and
// sparse tensors.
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

}  // namespace
