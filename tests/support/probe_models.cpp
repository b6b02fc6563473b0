/*
 * Builds small TensorFlow Lite graphs as TfliteModel values, some sound and some broken in a
 * chosen way, for tests of what is admitted and what is refused. The pattern throughout is to add
 * tensors and constants first, because each call returns the index by which operators refer to
 * them, then add the operators, then name the graph's inputs and outputs. The lookup and dense
 * graphs put a FULLY_CONNECTED layer behind the silhouette. The operator table instead wraps one
 * operator at a time: an operand maker is handed to one_operator, which runs it once the input
 * tensor exists and declares whatever output shape the case asks for.
 */
#include "probe_models.h"

#include <cmath>
#include <functional>

namespace {

// The silhouette's 40 * 40 * 3 values laid flat, which is also the length of one weight row. The
// operator table below writes 4800 and 40 as plain numbers, so a new input size has to be changed
// there too.
constexpr int kValues = 4800;

// Left at the schema's defaults: no fused activation, so scores come out as the plain weighted
// sums, and keep_num_dims off, so the output is [1, scores].
tflite::BuiltinOptionsUnion fully_connected_options() {
  tflite::BuiltinOptionsUnion options;
  options.Set(tflite::FullyConnectedOptionsT{});
  return options;
}

// RESHAPE can carry its shape both in these options and in its second operand. The callers here
// fill in both and must keep them equal, or a case would test a disagreement it does not mean to.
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
  // The input is declared as [1, values] from the start, so a float input feeds FULLY_CONNECTED
  // directly. `weights` must hold scores * values numbers, one row of `values` for each score.
  TfliteModel model;
  // Added before any other tensor so that its index is 0: unusable_model attaches further
  // operators to tensor 0 without asking for the index.
  const int input = model.add_tensor({1, values}, input_type, "input");
  int flat = input;
  // A non-float input gets a CAST in front, and `flat` then names the cast's result. The weights
  // stay float32 either way, so the input's type is the one thing that changes.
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

// Each score is the sum of its weight row times the flattened silhouette, so every white switch
// pixel adds its table row, and two white ones give the sum of their rows. The table needs a row
// for each switch pixel, pixels must lie in 0 to 1599, and a pixel listed twice keeps just the
// later row.
TfliteModel lookup_model(const std::vector<Scores>& table, const std::vector<int>& switch_pixels) {
  TfliteModel model;
  const int input = model.add_tensor({1, 40, 40, 3}, tflite::TensorType_FLOAT32, "silhouette");
  const int shape = model.add_constant({2}, std::vector<int32_t>{1, kValues}, "flat_shape");
  const int flat = model.add_tensor({1, kValues}, tflite::TensorType_FLOAT32, "flat");
  model.add_operator(tflite::BuiltinOperator_RESHAPE, {input, shape}, {flat},
                     reshape_options({1, kValues}));
  std::vector<float> weights(6 * kValues, 0.0f);
  for (size_t j = 0; j < switch_pixels.size(); ++j) {
    // Pixel p's samples start at 3 * p in the flat input. For pixel 5 and score 2 the weight lands
    // at 2 * 4800 + 15 = 9615. Weighting one sample of the three keeps a white pixel from counting
    // its row three times.
    for (int k = 0; k < 6; ++k) weights[k * kValues + 3 * switch_pixels[j]] = table[j][k];
  }
  const int w = model.add_constant({6, kValues}, weights, "weights");
  // With a bias of zero, a silhouette whose switch pixels are all black scores exactly 0 for each
  // class.
  const int b = model.add_constant({6}, std::vector<float>(6, 0.0f), "bias");
  const int scores = model.add_tensor({1, 6}, tflite::TensorType_FLOAT32, "scores");
  model.add_operator(tflite::BuiltinOperator_FULLY_CONNECTED, {flat, w, b}, {scores},
                     fully_connected_options());
  model.set_inputs({input});
  model.set_outputs({scores});
  return model;
}

// `c` indexes the array unchecked and must be 0 to 5. The braces zero the other scores.
Scores one_hot(int c) {
  Scores scores{};
  scores[c] = 1.0f;
  return scores;
}

// The switch pixels come out as 0, 5, 10, 15, 20 and 25, all within the first row of 40. Two of
// them white at once give a tie at 1, since their rows add up.
TfliteModel class_model() {
  std::vector<Scores> table;
  std::vector<int> switches;
  for (int c = 0; c < 6; ++c) {
    table.push_back(one_hot(c));
    switches.push_back(kClassSwitchStep * c);
  }
  return lookup_model(table, switches);
}

// Each case is meant to be wrong in one respect, with the rest of the graph kept plausible, so
// that a refusal can be put down to that respect. Several start from a dense model with zero
// weights and alter it. The others are built by hand because dense_model cannot express them.
TfliteModel unusable_model(Unusable what) {
  switch (what) {
    case Unusable::small_input:
      // The weight rows shrink along with the input, so the graph agrees with itself and just the
      // input's size is off.
      return dense_model(1200, 6, std::vector<float>(6 * 1200, 0.0f));
    case Unusable::uint8_input:
      return dense_model(kValues, 6, std::vector<float>(6 * kValues, 0.0f),
                         tflite::TensorType_UINT8);
    case Unusable::few_scores:
      return dense_model(kValues, 5, std::vector<float>(5 * kValues, 0.0f));
    case Unusable::no_input: {
      TfliteModel model;
      // The output has the six values expected of scores, and set_inputs is not called, which
      // leaves the lack of an input as the difference.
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
      // Has no stored value, so the position that the slice starts from cannot be read from the
      // file, though the size of its result can.
      const int begin = model.add_tensor({2}, tflite::TensorType_INT32, "begin");
      const int size = model.add_constant({2}, std::vector<int32_t>{1, 1}, "size");
      const int sample = model.add_tensor({1, 1}, tflite::TensorType_FLOAT32, "sample");
      tflite::BuiltinOptionsUnion slice;
      slice.Set(tflite::SliceOptionsT{});
      model.add_operator(tflite::BuiltinOperator_SLICE, {input, begin, size}, {sample},
                         std::move(slice));
      // Names the inputs again, since `begin` did not exist when dense_model listed them. The
      // silhouette stays first.
      model.set_inputs({input, begin});
      return model;
    }
    case Unusable::grows_when_prepared: {
      TfliteModel model;
      const int input = model.add_tensor({1, 40, 40, 3}, tflite::TensorType_FLOAT32, "silhouette");
      // The operator takes its real output size from this constant: 4000 * 4000 * 3 floats are 192
      // MB, against the 19,200 bytes of the shape declared below. A check that trusts declared
      // shapes alone would miss it.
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
    case Unusable::unlisted_operator: {
      TfliteModel model = dense_model(kValues, 6, std::vector<float>(6 * kValues, 0.0f));
      const int floored = model.add_tensor({1, kValues}, tflite::TensorType_FLOAT32, "floored");
      // Reads the graph's input, and nothing uses its result: the scores do not depend on it, so
      // its presence alone is what must be noticed.
      model.add_operator(tflite::BuiltinOperator_FLOOR, {0}, {floored});
      return model;
    }
    case Unusable::control_flow: {
      TfliteModel model = dense_model(kValues, 6, std::vector<float>(6 * kValues, 0.0f));
      const int looped = model.add_tensor({1, kValues}, tflite::TensorType_FLOAT32, "looped");
      tflite::WhileOptionsT loop;
      // The two subgraphs are added before the operator because WHILE refers to them by index.
      loop.cond_subgraph_index = model.add_subgraph();
      loop.body_subgraph_index = model.add_subgraph();
      tflite::BuiltinOptionsUnion options;
      options.Set(loop);
      model.add_operator(tflite::BuiltinOperator_WHILE, {0}, {looped}, std::move(options));
      return model;
    }
    case Unusable::two_subgraphs: {
      TfliteModel model = dense_model(kValues, 6, std::vector<float>(6 * kValues, 0.0f));
      model.add_subgraph();
      return model;
    }
    case Unusable::string_tensor: {
      TfliteModel model = dense_model(kValues, 6, std::vector<float>(6 * kValues, 0.0f));
      // No operator reads or writes this tensor, so a check that looks just at operands would not
      // see it.
      model.add_tensor({1}, tflite::TensorType_STRING, "label");
      return model;
    }
    case Unusable::constant_input: {
      TfliteModel model;
      const int input = model.add_constant({1, kValues}, std::vector<float>(kValues, 0.0f), "input");
      const int w = model.add_constant({6, kValues}, std::vector<float>(6 * kValues, 0.0f), "weights");
      const int out = model.add_tensor({1, 6}, tflite::TensorType_FLOAT32, "scores");
      // Index -1 marks an optional operand as left out: this layer has no bias.
      model.add_operator(tflite::BuiltinOperator_FULLY_CONNECTED, {input, w, -1}, {out},
                         fully_connected_options());
      model.set_inputs({input});
      model.set_outputs({out});
      return model;
    }
    case Unusable::nan_scores: {
      // The operators that compute clamp to the float range; a concatenation copies.
      TfliteModel model;
      const int input = model.add_tensor({1, kValues}, tflite::TensorType_FLOAT32, "input");
      const int nan = model.add_constant({1, 6}, std::vector<float>(6, NAN), "not_numbers");
      // The NaNs come first along axis 1, so the first six of the 4806 outputs are not numbers
      // whatever the silhouette holds. The 4800 input values follow them and keep the output
      // dependent on the input.
      const int out = model.add_tensor({1, 6 + kValues}, tflite::TensorType_FLOAT32, "scores");
      tflite::ConcatenationOptionsT concatenation;
      concatenation.axis = 1;
      tflite::BuiltinOptionsUnion options;
      options.Set(concatenation);
      model.add_operator(tflite::BuiltinOperator_CONCATENATION, {nan, input}, {out},
                         std::move(options));
      model.set_inputs({input});
      model.set_outputs({out});
      return model;
    }
    case Unusable::old_schema: {
      TfliteModel model = dense_model(kValues, 6, std::vector<float>(6 * kValues, 0.0f));
      // The graph itself is untouched; just the version number the file claims is changed.
      model.set_version(2);
      return model;
    }
  }
  // Reached just for a value outside the enumeration. The switch has no default, which lets a
  // compiler warn when a new enumerator has no case.
  return TfliteModel();
}

TfliteModel wide_model(int scores) {
  // The cast makes the product a size_t. In int it would overflow from 447,393 scores up.
  return dense_model(kValues, scores, std::vector<float>(static_cast<size_t>(scores) * kValues, 0.0f));
}

namespace {

// Set picks the union's type tag from T, so passing the right options struct is enough to label
// the options for their operator.
template <typename T>
tflite::BuiltinOptionsUnion options_of(T value) {
  tflite::BuiltinOptionsUnion options;
  options.Set(std::move(value));
  return options;
}

tflite::BuiltinOptionsUnion softmax() {
  tflite::SoftmaxOptionsT options;
  // The schema's default for beta is 0, which would flatten every softmax to equal shares.
  options.beta = 1.0f;
  return options_of(options);
}

using Operands = std::function<std::vector<int32_t>(TfliteModel&, int input)>;

// The silhouette [1,40,40,3] into operator op, whose one output of this shape is the graph's.
TfliteModel one_operator(tflite::BuiltinOperator op, const Operands& operands,
                         const std::vector<int32_t>& output, tflite::BuiltinOptionsUnion options) {
  TfliteModel model;
  const int input = model.add_tensor({1, 40, 40, 3}, tflite::TensorType_FLOAT32, "silhouette");
  // Must run after the input is added, whose index it receives, and before add_operator, which
  // needs the indices of any constants it creates.
  const std::vector<int32_t> inputs = operands(model, input);
  // The shape is declared as the case gives it and not worked out from the operands, which is how
  // a case can state a wrong output.
  const int out = model.add_tensor(output, tflite::TensorType_FLOAT32, "output");
  model.add_operator(op, inputs, {out}, std::move(options));
  model.set_inputs({input});
  model.set_outputs({out});
  return model;
}

Operands alone() {
  return [](TfliteModel&, int input) { return std::vector<int32_t>{input}; };
}

// A filter (or weights) of this shape and a bias of `bias` values, both of small constants.
Operands with_filter(const std::vector<int32_t>& filter, int bias, bool filter_present = true) {
  // Captures by copy because `filter` is a reference, often to a temporary list, that the returned
  // function may outlive.
  return [=](TfliteModel& model, int input) {
    size_t n = 1;
    for (int32_t side : filter) n *= static_cast<size_t>(side);
    // A constant needs exactly as many values as its shape: {4, 3, 3, 3} takes 108. Without the
    // filter, -1 keeps its place so that the bias is still the third operand. The bias's length is
    // given separately so that a case can make it disagree with the filter.
    const int f = filter_present ? model.add_constant(filter, std::vector<float>(n, 0.01f), "filter")
                                 : -1;
    const int b = model.add_constant({bias}, std::vector<float>(bias, 0.5f), "bias");
    return std::vector<int32_t>{input, f, b};
  };
}

// A filter and no bias: tensor -1 ("none") in the bias's place, or no third operand at all.
Operands without_bias(const std::vector<int32_t>& filter, bool none_in_its_place) {
  return [=](TfliteModel& model, int input) {
    size_t n = 1;
    for (int32_t side : filter) n *= static_cast<size_t>(side);
    std::vector<int32_t> operands{input, model.add_constant(filter, std::vector<float>(n, 0.01f), "filter")};
    if (none_in_its_place) operands.push_back(-1);
    return operands;
  };
}

// Serves whichever integer operand the operator takes second: a shape, axes or paddings. The
// caller must pass as many values as `shape` holds. With input_present false the first operand is
// -1.
Operands with_ints(const std::vector<int32_t>& shape, const std::vector<int32_t>& values,
                   bool input_present = true) {
  return [=](TfliteModel& model, int input) {
    return std::vector<int32_t>{input_present ? input : -1, model.add_constant(shape, values, "ints")};
  };
}

Operands with_floats(const std::vector<int32_t>& shape) {
  return [=](TfliteModel& model, int input) {
    size_t n = 1;
    for (int32_t side : shape) n *= static_cast<size_t>(side);
    return std::vector<int32_t>{input, model.add_constant(shape, std::vector<float>(n, 0.25f), "other")};
  };
}

// One stride and one dilation serve both directions. A side k dilated by d spans (k - 1) * d + 1
// pixels.
tflite::BuiltinOptionsUnion conv(int stride, tflite::Padding padding, int dilation = 1) {
  tflite::Conv2DOptionsT options;
  options.padding = padding;
  options.stride_w = options.stride_h = stride;
  options.dilation_w_factor = options.dilation_h_factor = dilation;
  return options_of(options);
}

// SAME padding at stride 1 keeps the sides at 40x40, so just the channels change: 3 times the
// multiplier.
tflite::BuiltinOptionsUnion depthwise(int multiplier) {
  tflite::DepthwiseConv2DOptionsT options;
  options.padding = tflite::Padding_SAME;
  options.stride_w = options.stride_h = 1;
  options.depth_multiplier = multiplier;
  return options_of(options);
}

tflite::BuiltinOptionsUnion pool(int filter, int stride, tflite::Padding padding) {
  tflite::Pool2DOptionsT options;
  options.padding = padding;
  options.stride_w = options.stride_h = stride;
  options.filter_width = options.filter_height = filter;
  return options_of(options);
}

// With keep_dims off the input is regrouped into rows as long as the weights' and the output has
// two dimensions. With it on, just the last side is replaced.
tflite::BuiltinOptionsUnion dense(bool keep_dims = false) {
  tflite::FullyConnectedOptionsT options;
  options.keep_num_dims = keep_dims;
  return options_of(options);
}

tflite::BuiltinOptionsUnion reducer(bool keep_dims) {
  tflite::ReducerOptionsT options;
  options.keep_dims = keep_dims;
  return options_of(options);
}

tflite::BuiltinOptionsUnion concatenation(int axis) {
  tflite::ConcatenationOptionsT options;
  options.axis = axis;
  return options_of(options);
}

// A RESHAPE of the input to [1, 4800] by a shape that is a second graph input.
TfliteModel computed_reshape() {
  TfliteModel model;
  const int input = model.add_tensor({1, 40, 40, 3}, tflite::TensorType_FLOAT32, "silhouette");
  const int shape = model.add_tensor({2}, tflite::TensorType_INT32, "shape");
  const int out = model.add_tensor({1, 4800}, tflite::TensorType_FLOAT32, "output");
  // The options state a constant shape all the same. The refusal expected goes by the operand,
  // which is filled in while running.
  model.add_operator(tflite::BuiltinOperator_RESHAPE, {input, shape}, {out}, reshape_options({1, 4800}));
  model.set_inputs({input, shape});
  model.set_outputs({out});
  return model;
}

}  // namespace

// Sound cases carry an empty refusal and pin down arithmetic that must be accepted; the rest
// differ from a sound one in a single respect. Refusals are spelt out in full, so rewording an
// admission message means changing it here too. "operator 0" is the single operator of each graph.
std::vector<OperatorCase> operator_cases() {
  using tflite::BuiltinOperator;
  const auto SAME = tflite::Padding_SAME, VALID = tflite::Padding_VALID;
  const std::string conv_op = "operator 0 (CONV_2D): ", dw_op = "operator 0 (DEPTHWISE_CONV_2D): ",
                    pool_op = "operator 0 (MAX_POOL_2D): ", fc_op = "operator 0 (FULLY_CONNECTED): ",
                    mean_op = "operator 0 (MEAN): ", pad_op = "operator 0 (PAD): ",
                    concat_op = "operator 0 (CONCATENATION): ";
  const std::string wrong_output = "its output does not have the shape its operands give";
  std::vector<OperatorCase> cases;
  const auto add = [&cases](std::string name, TfliteModel model, std::string refusal) {
    cases.push_back({std::move(name), std::move(model), std::move(refusal)});
  };
  // The options default to an empty union for operators such as RELU and TANH, which are given
  // none.
  const auto op = [](BuiltinOperator code, const Operands& operands,
                     const std::vector<int32_t>& output, tflite::BuiltinOptionsUnion options = {}) {
    return one_operator(code, operands, output, std::move(options));
  };
  const BuiltinOperator CONV = tflite::BuiltinOperator_CONV_2D,
                        DW = tflite::BuiltinOperator_DEPTHWISE_CONV_2D,
                        MAX = tflite::BuiltinOperator_MAX_POOL_2D,
                        AVG = tflite::BuiltinOperator_AVERAGE_POOL_2D,
                        FC = tflite::BuiltinOperator_FULLY_CONNECTED,
                        RESHAPE = tflite::BuiltinOperator_RESHAPE;

  add("ConvSame", op(CONV, with_filter({4, 3, 3, 3}, 4), {1, 40, 40, 4}, conv(1, SAME)), "");
  // A side of 40 under a filter of 5 at stride 2 without padding gives (40 - 5) / 2 + 1 = 18,
  // rounding the division down.
  add("ConvValidStrided", op(CONV, with_filter({2, 5, 5, 3}, 2), {1, 18, 18, 2}, conv(2, VALID)), "");
  // Dilation 2 stretches the filter of 3 to a span of 5, so each side becomes 40 - 5 + 1 = 36.
  add("ConvDilated", op(CONV, with_filter({2, 3, 3, 3}, 2), {1, 36, 36, 2}, conv(1, VALID, 2)), "");
  add("ConvFilterChannels", op(CONV, with_filter({4, 3, 3, 2}, 4), {1, 40, 40, 4}, conv(1, SAME)),
      conv_op + "its filter's channels are not its input's");
  add("ConvZeroStride", op(CONV, with_filter({4, 3, 3, 3}, 4), {1, 40, 40, 4}, conv(0, SAME)),
      conv_op + "its strides and dilations must be from 1 to 65536");
  // Steps this large made the library's own arithmetic of the output's sides overflow.
  add("ConvHugeDilation", op(CONV, with_filter({4, 3, 3, 3}, 4), {1, 40, 40, 4}, conv(1, SAME, 1 << 30)),
      conv_op + "its strides and dilations must be from 1 to 65536");
  // The dilated filter spans 2 * 41 + 1 = 83 pixels over a side of 40. SAME would still give a
  // 40x40 output, so the output's shape alone does not reveal the misfit.
  add("ConvFilterWiderThanSame",
      op(CONV, with_filter({1, 3, 3, 3}, 1), {1, 40, 40, 1}, conv(1, SAME, 41)),
      conv_op + "its filter does not fit in its input");
  // Too tall by one: height 41 on 40 leaves no row, while width 3 still gives 38.
  add("ConvFilterLargerThanInput",
      op(CONV, with_filter({1, 41, 3, 3}, 1), {1, 1, 38, 1}, conv(1, VALID)),
      conv_op + "its filter does not fit in its input");
  add("ConvBias", op(CONV, with_filter({4, 3, 3, 3}, 3), {1, 40, 40, 4}, conv(1, SAME)),
      conv_op + "its bias is not one value for each filter");
  add("ConvMissingFilter",
      op(CONV, with_filter({4, 3, 3, 3}, 4, false), {1, 40, 40, 4}, conv(1, SAME)),
      conv_op + "its input and filter must be float32 [batch, height, width, channels]");
  add("ConvOutput", op(CONV, with_filter({4, 3, 3, 3}, 4), {1, 40, 40, 5}, conv(1, SAME)),
      conv_op + wrong_output);
  add("DepthwiseSame", op(DW, with_filter({1, 3, 3, 6}, 6), {1, 40, 40, 6}, depthwise(2)), "");
  // Without its bias the kernel read a null pointer while running.
  for (const bool none : {false, true}) {
    const std::string how = none ? "BiasNone" : "WithoutBias";
    add("Depthwise" + how, op(DW, without_bias({1, 3, 3, 6}, none), {1, 40, 40, 6}, depthwise(2)),
        dw_op + "it must have an input, a filter and a bias");
    add("Conv" + how, op(CONV, without_bias({4, 3, 3, 3}, none), {1, 40, 40, 4}, conv(1, SAME)),
        conv_op + "it must have an input, a filter and a bias");
  }
  // 1.26 billion multiply-adds a run, from a 3 MB file.
  add("DepthwiseTooMuchWork", op(DW, with_filter({1, 81, 81, 120}, 120), {1, 40, 40, 120}, depthwise(40)),
      "one run of it takes more than 50 million multiply-adds");
  // Three input channels times a multiplier of 3 call for 9 filter channels, and the filter has 6.
  add("DepthwiseMultiplier", op(DW, with_filter({1, 3, 3, 6}, 6), {1, 40, 40, 6}, depthwise(3)),
      dw_op + "its filter is not [1, height, width, channels times the depth multiplier]");
  add("AveragePool", op(AVG, alone(), {1, 8, 8, 3}, pool(5, 5, VALID)), "");
  add("MaxPoolSame", op(MAX, alone(), {1, 20, 20, 3}, pool(3, 2, SAME)), "");
  // SAME divides the side by the stride and rounds up, 40 / 20 = 2, whatever the filter's size. A
  // pooling window wider than the picture is therefore sound here.
  add("MaxPoolSameWiderThanInput", op(MAX, alone(), {1, 2, 2, 3}, pool(60, 20, SAME)), "");
  add("MaxPoolZeroFilter", op(MAX, alone(), {1, 40, 40, 3}, pool(0, 1, SAME)),
      pool_op + "its filter does not fit in its input");
  add("MaxPoolOutput", op(MAX, alone(), {1, 40, 40, 3}, pool(2, 2, VALID)), pool_op + wrong_output);
  add("MaxPoolWithoutInput",
      op(MAX, [](TfliteModel&, int) { return std::vector<int32_t>{-1}; }, {1, 20, 20, 3},
         pool(2, 2, VALID)),
      pool_op + "its input must be float32 [batch, height, width, channels]");
  add("FullyConnected", op(FC, with_filter({6, 4800}, 6), {1, 6}, dense()), "");
  // Weight rows of 3 match the channels, so the layer runs once for each of the 1600 pixels and
  // the first three sides survive.
  add("FullyConnectedKeepingSides", op(FC, with_filter({6, 3}, 6), {1, 40, 40, 6}, dense(true)), "");
  add("FullyConnectedRows", op(FC, with_filter({6, 4799}, 6), {1, 6}, dense()),
      fc_op + "its input is no whole number of weight rows");
  add("FullyConnectedBias", op(FC, with_filter({6, 4800}, 5), {1, 6}, dense()),
      fc_op + "its bias is not one value for each output");
  // Holds the same six values as the right output, [1, 6], so a check that merely counts values
  // would let it pass.
  add("FullyConnectedOutput", op(FC, with_filter({6, 4800}, 6), {6, 1}, dense()), fc_op + wrong_output);
  add("Reshape", op(RESHAPE, with_ints({2}, {1, 4800}), {1, 4800}, reshape_options({1, 4800})), "");
  // Operand, options and output all agree on 4801; just the input, with 4800 values, does not.
  add("ReshapeCount", op(RESHAPE, with_ints({2}, {1, 4801}), {1, 4801}, reshape_options({1, 4801})),
      "operator 0 (RESHAPE): its output does not hold as many values as its input");
  add("ReshapeWithoutInput",
      op(RESHAPE, with_ints({2}, {1, 4800}, false), {1, 4800}, reshape_options({1, 4800})),
      "operator 0 (RESHAPE): its input must be float32");
  add("ReshapeComputedShape", computed_reshape(), "operator 0 (RESHAPE): its shape must be a constant");
  // A shape named as tensor -1 made the kernel read a null pointer while preparing.
  add("ReshapeShapeNone",
      op(RESHAPE, [](TfliteModel&, int input) { return std::vector<int32_t>{input, -1}; }, {1, 4800},
         reshape_options({1, 4800})),
      "operator 0 (RESHAPE): its shape must be a constant");
  add("Softmax", op(tflite::BuiltinOperator_SOFTMAX, alone(), {1, 40, 40, 3},
                    softmax()), "");
  add("SoftmaxOutput", op(tflite::BuiltinOperator_SOFTMAX, alone(), {1, 4800},
                          softmax()),
      "operator 0 (SOFTMAX): " + wrong_output);
  add("AddBroadcast", op(tflite::BuiltinOperator_ADD, with_floats({3}), {1, 40, 40, 3},
                         options_of(tflite::AddOptionsT{})), "");
  // Shapes line up from the last side, and a side of 1 stretches: this operand holds one value for
  // each of the 40 rows.
  add("SubBroadcast", op(tflite::BuiltinOperator_SUB, with_floats({1, 40, 1, 1}), {1, 40, 40, 3},
                         options_of(tflite::SubOptionsT{})), "");
  add("MulSameShape", op(tflite::BuiltinOperator_MUL, with_floats({1, 40, 40, 3}), {1, 40, 40, 3},
                         options_of(tflite::MulOptionsT{})), "");
  // The 4 lines up with the input's 3 channels; they are neither equal nor 1, so neither can
  // stretch.
  add("AddNoBroadcast", op(tflite::BuiltinOperator_ADD, with_floats({4}), {1, 40, 40, 4},
                           options_of(tflite::AddOptionsT{})),
      "operator 0 (ADD): its inputs' shapes do not broadcast");
  add("MulOutput", op(tflite::BuiltinOperator_MUL, with_floats({3}), {1, 40, 40, 1},
                      options_of(tflite::MulOptionsT{})),
      "operator 0 (MUL): " + wrong_output);
  add("Relu", op(tflite::BuiltinOperator_RELU, alone(), {1, 40, 40, 3}), "");
  add("Relu6", op(tflite::BuiltinOperator_RELU6, alone(), {1, 40, 40, 3}), "");
  add("Logistic", op(tflite::BuiltinOperator_LOGISTIC, alone(), {1, 40, 40, 3}), "");
  add("Tanh", op(tflite::BuiltinOperator_TANH, alone(), {1, 40, 40, 3}), "");
  add("TanhOutput", op(tflite::BuiltinOperator_TANH, alone(), {1, 4800}),
      "operator 0 (TANH): " + wrong_output);
  add("MeanOfChannels", op(tflite::BuiltinOperator_MEAN, with_ints({1}, {3}), {1, 40, 40}, reducer(false)), "");
  // A negative axis counts from the end: -1 is axis 3, the channels.
  add("MeanKeepingSides", op(tflite::BuiltinOperator_MEAN, with_ints({1}, {-1}), {1, 40, 40, 1}, reducer(true)), "");
  // With four dimensions the axes run from -4 to 3, so 4 is the first one outside.
  add("MeanAxisOutside", op(tflite::BuiltinOperator_MEAN, with_ints({1}, {4}), {1, 40, 40}, reducer(false)),
      mean_op + "an axis is outside its input");
  add("MeanComputedAxes",
      op(tflite::BuiltinOperator_MEAN,
         [](TfliteModel& model, int input) {
           // A plain tensor without a constant behind it, so the axes cannot be read from the
           // file.
           return std::vector<int32_t>{input, model.add_tensor({1}, tflite::TensorType_INT32, "axes")};
         },
         {1, 40, 40}, reducer(false)),
      mean_op + "it must have a float32 input of rank 1 to 4 and constant axes");
  // Each row pads one dimension, before and after: the height grows to 1 + 40 + 1 = 42 and the
  // width to 2 + 40 + 2 = 44.
  add("Pad", op(tflite::BuiltinOperator_PAD, with_ints({4, 2}, {0, 0, 1, 1, 2, 2, 0, 0}), {1, 42, 44, 3},
                options_of(tflite::PadOptionsT{})), "");
  // The -1 and 1 cancel, so the declared height of 40 fits the sum and the sign is all there is to
  // object to.
  add("PadNegative", op(tflite::BuiltinOperator_PAD, with_ints({4, 2}, {0, 0, -1, 1, 2, 2, 0, 0}),
                        {1, 40, 44, 3}, options_of(tflite::PadOptionsT{})),
      pad_op + "a padding is negative");
  add("PadShape", op(tflite::BuiltinOperator_PAD, with_ints({3, 2}, {0, 0, 1, 1, 2, 2}), {1, 42, 44, 3},
                     options_of(tflite::PadOptionsT{})),
      pad_op + "its paddings are not [rank, 2]");
  add("Concatenation",
      op(tflite::BuiltinOperator_CONCATENATION,
         [](TfliteModel&, int input) { return std::vector<int32_t>{input, input}; }, {1, 40, 40, 6},
         concatenation(3)), "");
  add("ConcatenationAxisOutside",
      op(tflite::BuiltinOperator_CONCATENATION,
         [](TfliteModel&, int input) { return std::vector<int32_t>{input, input}; }, {1, 40, 40, 6},
         concatenation(4)),
      concat_op + "its axis is outside its inputs");
  // Joined along the channels, the widths 40 and 39 would have to be equal. The channels do add up
  // to the declared 6.
  add("ConcatenationOffAxis",
      op(tflite::BuiltinOperator_CONCATENATION, with_floats({1, 40, 39, 3}), {1, 40, 40, 6},
         concatenation(3)),
      concat_op + "its inputs differ off its axis");
  return cases;
}
