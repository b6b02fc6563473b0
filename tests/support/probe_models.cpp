#include "probe_models.h"

namespace {

constexpr int kValues = 4800;

tflite::BuiltinOptionsUnion fully_connected_options() {
  tflite::BuiltinOptionsUnion options;
  options.Set(tflite::FullyConnectedOptionsT{});
  return options;
}

tflite::BuiltinOptionsUnion reshape_options(const std::vector<int32_t>& shape) {
  tflite::ReshapeOptionsT reshape;
  reshape.new_shape = shape;
  tflite::BuiltinOptionsUnion options;
  options.Set(reshape);
  return options;
}

// input -> RESHAPE [1, values] -> FULLY_CONNECTED(weights) -> [1, scores]
TfliteModel dense_model(int values, int scores, const std::vector<float>& weights,
                        tflite::TensorType input_type = tflite::TensorType_FLOAT32) {
  TfliteModel model;
  const int input = model.add_tensor({1, values}, input_type, "input");
  int flat = input;
  if (input_type != tflite::TensorType_FLOAT32) {
    flat = model.add_tensor({1, values}, tflite::TensorType_FLOAT32, "as_float");
    tflite::BuiltinOptionsUnion cast;
    cast.Set(tflite::CastOptionsT{});
    model.add_operator(tflite::BuiltinOperator_CAST, {input}, {flat}, std::move(cast));
  }
  const int w = model.add_constant({scores, values}, weights, "weights");
  const int b = model.add_constant({scores}, std::vector<float>(scores, 0.0f), "bias");
  const int out = model.add_tensor({1, scores}, tflite::TensorType_FLOAT32, "scores");
  model.add_operator(tflite::BuiltinOperator_FULLY_CONNECTED, {flat, w, b}, {out},
                     fully_connected_options());
  model.set_inputs({input});
  model.set_outputs({out});
  return model;
}

}  // namespace

TfliteModel lookup_model(const std::vector<Scores>& table, const std::vector<int>& switch_pixels,
                         int fail_pixel) {
  TfliteModel model;
  const int input = model.add_tensor({1, 40, 40, 3}, tflite::TensorType_FLOAT32, "silhouette");
  const int shape = model.add_constant({2}, std::vector<int32_t>{1, kValues}, "flat_shape");
  const int flat = model.add_tensor({1, kValues}, tflite::TensorType_FLOAT32, "flat");
  model.add_operator(tflite::BuiltinOperator_RESHAPE, {input, shape}, {flat},
                     reshape_options({1, kValues}));
  std::vector<float> weights(6 * kValues, 0.0f);
  for (size_t j = 0; j < switch_pixels.size(); ++j) {
    for (int k = 0; k < 6; ++k) weights[k * kValues + 3 * switch_pixels[j]] = table[j][k];
  }
  const int w = model.add_constant({6, kValues}, weights, "weights");
  const int b = model.add_constant({6}, std::vector<float>(6, 0.0f), "bias");
  const int scores = model.add_tensor({1, 6}, tflite::TensorType_FLOAT32, "scores");
  model.add_operator(tflite::BuiltinOperator_FULLY_CONNECTED, {flat, w, b}, {scores},
                     fully_connected_options());
  std::vector<int32_t> outputs{scores};
  if (fail_pixel >= 0) {
    const int begin = model.add_constant({2}, std::vector<int32_t>{0, 3 * fail_pixel}, "begin");
    const int size = model.add_constant({2}, std::vector<int32_t>{1, 1}, "size");
    const int sample = model.add_tensor({1, 1}, tflite::TensorType_FLOAT32, "fail_sample");
    tflite::BuiltinOptionsUnion slice;
    slice.Set(tflite::SliceOptionsT{});
    model.add_operator(tflite::BuiltinOperator_SLICE, {flat, begin, size}, {sample}, std::move(slice));
    const int index = model.add_tensor({1, 1}, tflite::TensorType_INT32, "fail_index");
    tflite::BuiltinOptionsUnion cast;
    cast.Set(tflite::CastOptionsT{});
    model.add_operator(tflite::BuiltinOperator_CAST, {sample}, {index}, std::move(cast));
    const int table_one = model.add_constant({1}, std::vector<float>{0.0f}, "one_value");
    const int gathered = model.add_tensor({1, 1}, tflite::TensorType_FLOAT32, "gathered");
    tflite::BuiltinOptionsUnion gather;
    gather.Set(tflite::GatherOptionsT{});
    model.add_operator(tflite::BuiltinOperator_GATHER, {table_one, index}, {gathered},
                       std::move(gather));
    outputs.push_back(gathered);
  }
  model.set_inputs({input});
  model.set_outputs(outputs);
  return model;
}

TfliteModel unusable_model(Unusable what) {
  switch (what) {
    case Unusable::small_input:
      return dense_model(1200, 6, std::vector<float>(6 * 1200, 0.0f));
    case Unusable::uint8_input:
      return dense_model(kValues, 6, std::vector<float>(6 * kValues, 0.0f),
                         tflite::TensorType_UINT8);
    case Unusable::few_scores:
      return dense_model(kValues, 5, std::vector<float>(5 * kValues, 0.0f));
    case Unusable::no_input: {
      TfliteModel model;
      const int scores = model.add_constant({6}, std::vector<float>(6, 1.0f), "scores");
      model.set_outputs({scores});
      return model;
    }
    case Unusable::custom_operator: {
      TfliteModel model;
      const int input = model.add_tensor({1, kValues}, tflite::TensorType_FLOAT32, "input");
      const int out = model.add_tensor({1, 6}, tflite::TensorType_FLOAT32, "scores");
      model.add_custom_operator("HandglowMissingOp", {input}, {out});
      model.set_inputs({input});
      model.set_outputs({out});
      return model;
    }
    case Unusable::no_subgraph: {
      TfliteModel model = dense_model(kValues, 6, std::vector<float>(6 * kValues, 0.0f));
      model.drop_subgraphs();
      return model;
    }
    case Unusable::computed_slice: {
      TfliteModel model = dense_model(kValues, 6, std::vector<float>(6 * kValues, 0.0f));
      const int input = 0;  // dense_model's first tensor
      const int begin = model.add_tensor({2}, tflite::TensorType_INT32, "begin");
      const int size = model.add_constant({2}, std::vector<int32_t>{1, 1}, "size");
      const int sample = model.add_tensor({1, 1}, tflite::TensorType_FLOAT32, "sample");
      tflite::BuiltinOptionsUnion slice;
      slice.Set(tflite::SliceOptionsT{});
      model.add_operator(tflite::BuiltinOperator_SLICE, {input, begin, size}, {sample},
                         std::move(slice));
      model.set_inputs({input, begin});
      return model;
    }
    case Unusable::grows_when_prepared: {
      TfliteModel model;
      const int input = model.add_tensor({1, 40, 40, 3}, tflite::TensorType_FLOAT32, "silhouette");
      const int size = model.add_constant({2}, std::vector<int32_t>{4000, 4000}, "size");
      const int resized = model.add_tensor({1, 40, 40, 3}, tflite::TensorType_FLOAT32, "resized");
      tflite::BuiltinOptionsUnion resize;
      resize.Set(tflite::ResizeNearestNeighborOptionsT{});
      model.add_operator(tflite::BuiltinOperator_RESIZE_NEAREST_NEIGHBOR, {input, size}, {resized},
                         std::move(resize));
      model.set_inputs({input});
      model.set_outputs({resized});
      return model;
    }
    case Unusable::old_schema: {
      TfliteModel model = dense_model(kValues, 6, std::vector<float>(6 * kValues, 0.0f));
      model.set_version(2);
      return model;
    }
  }
  return TfliteModel();
}
