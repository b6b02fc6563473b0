// The operators a gesture model may use, each with its operands checked against the shapes the
// file declares: TensorFlow Lite's kernels trust much of what they are given, so whatever they
// would read or write past an end is refused here, before anything runs.
#include <tensorflow/lite/builtin_op_data.h>
#include <tensorflow/lite/builtin_ops.h>
#include <tensorflow/lite/schema/schema_generated.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "model_checks.h"

namespace {

using Shape = std::vector<long long>;

struct Operands {
  const tflite::Interpreter& built;
  const TfLiteNode& node;
};

// Operand i of a list; null when the list has no such entry or it names no tensor.
const TfLiteTensor* at(const Operands& op, const TfLiteIntArray* list, int i) {
  if (!list || i < 0 || i >= list->size) return nullptr;
  const int index = list->data[i];
  if (index < 0 || static_cast<size_t>(index) >= op.built.tensors_size()) return nullptr;
  return op.built.tensor(index);
}
const TfLiteTensor* in(const Operands& op, int i) { return at(op, op.node.inputs, i); }
const TfLiteTensor* out(const Operands& op, int i) { return at(op, op.node.outputs, i); }
int inputs(const Operands& op) { return op.node.inputs ? op.node.inputs->size : 0; }
int outputs(const Operands& op) { return op.node.outputs ? op.node.outputs->size : 0; }

Shape shape_of(const TfLiteTensor* tensor) {
  Shape shape;
  for (int d = 0; tensor && tensor->dims && d < tensor->dims->size; ++d) {
    shape.push_back(tensor->dims->data[d]);
  }
  return shape;
}

long long values_of(const Shape& shape) {
  long long n = 1;
  for (long long d : shape) n *= d;  // no overflow: the sizes were bounded before
  return n;
}

// A float32 tensor of activations or weights, of a rank in [low, high], every side at least 1.
bool floats(const TfLiteTensor* tensor, int low, int high) {
  if (!tensor || tensor->type != kTfLiteFloat32 || !tensor->dims) return false;
  const Shape shape = shape_of(tensor);
  return static_cast<int>(shape.size()) >= low && static_cast<int>(shape.size()) <= high &&
         std::all_of(shape.begin(), shape.end(), [](long long d) { return d >= 1; });
}

// The values of a constant int32 tensor of rank 0 or 1 (or of any rank, flattened); false when
// it is not one, or holds fewer bytes than its shape says.
bool constant_ints(const TfLiteTensor* tensor, std::vector<long long>& values) {
  if (!tensor || tensor->type != kTfLiteInt32 || tensor->allocation_type != kTfLiteMmapRo ||
      !tensor->dims) {
    return false;
  }
  const Shape shape = shape_of(tensor);
  if (std::any_of(shape.begin(), shape.end(), [](long long d) { return d < 0; })) return false;
  const long long count = values_of(shape);
  if (count > 0 && (!tensor->data.raw || tensor->bytes < count * sizeof(int32_t))) return false;
  values.assign(tensor->data.i32, tensor->data.i32 + count);
  return true;
}

bool activation_known(TfLiteFusedActivation activation) {
  return activation == kTfLiteActNone || activation == kTfLiteActRelu ||
         activation == kTfLiteActReluN1To1 || activation == kTfLiteActRelu6;
}

// One side of a window's output, as TensorFlow Lite computes it; 0 when none fits.
long long window_out(TfLitePadding padding, long long side, long long filter, long long stride,
                     long long dilation) {
  const long long effective = (filter - 1) * dilation + 1;
  if (padding == kTfLitePaddingSame) return (side + stride - 1) / stride;
  return side >= effective ? (side - effective + stride) / stride : 0;
}

// The largest stride or dilation taken: far beyond any use, and small enough that
// TensorFlow Lite's own int arithmetic of sides and paddings cannot overflow.
constexpr long long kLargestStep = 1 << 16;

// What a window operator needs of its options: a known padding, strides and dilations from 1
// to kLargestStep, a filter whose dilated extent fits in its input (with SAME, in its input
// and its padding); the output's sides are set.
const char* window(TfLitePadding padding, const Shape& input, long long filter_h, long long filter_w,
                   long long stride_h, long long stride_w, long long dilation_h, long long dilation_w,
                   long long& out_h, long long& out_w) {
  if (padding != kTfLitePaddingSame && padding != kTfLitePaddingValid) return "its padding is unknown";
  const auto step = [](long long n) { return n >= 1 && n <= kLargestStep; };
  if (!step(stride_h) || !step(stride_w) || !step(dilation_h) || !step(dilation_w)) {
    return "its strides and dilations must be from 1 to 65536";
  }
  const auto fits = [padding](long long filter, long long dilation, long long side) {
    const long long extent = (filter - 1) * dilation + 1;  // filter and dilation are bounded
    return filter >= 1 && extent <= (padding == kTfLitePaddingSame ? 2 * side + 1 : side);
  };
  if (!fits(filter_h, dilation_h, input[1]) || !fits(filter_w, dilation_w, input[2])) {
    return "its filter does not fit in its input";
  }
  out_h = window_out(padding, input[1], filter_h, stride_h, dilation_h);
  out_w = window_out(padding, input[2], filter_w, stride_w, dilation_w);
  return nullptr;
}

// The single output, float32 and of exactly this shape.
const char* output_is(const Operands& op, const Shape& shape) {
  if (outputs(op) != 1) return "it must have one output";
  const TfLiteTensor* output = out(op, 0);
  if (!output || output->type != kTfLiteFloat32 || shape_of(output) != shape) {
    return "its output does not have the shape its operands give";
  }
  return nullptr;
}

// A bias: absent (index -1) or float32 of one value per output channel.
bool bias_fits(const Operands& op, int i, long long channels) {
  if (inputs(op) <= i || op.node.inputs->data[i] == kTfLiteOptionalTensor) return true;
  return floats(in(op, i), 1, 1) && shape_of(in(op, i))[0] == channels;
}

// The convolutions' kernels read their bias unchecked while running: it must be there.
bool has_bias(const Operands& op) {
  return inputs(op) == 3 && op.node.inputs->data[2] != kTfLiteOptionalTensor;
}

const char* conv_2d(const Operands& op) {
  const auto* params = static_cast<const TfLiteConvParams*>(op.node.builtin_data);
  if (!has_bias(op)) return "it must have an input, a filter and a bias";
  if (!floats(in(op, 0), 4, 4) || !floats(in(op, 1), 4, 4)) {
    return "its input and filter must be float32 [batch, height, width, channels]";
  }
  const Shape input = shape_of(in(op, 0)), filter = shape_of(in(op, 1));
  if (filter[3] != input[3]) return "its filter's channels are not its input's";
  if (!bias_fits(op, 2, filter[0])) return "its bias is not one value for each filter";
  if (!params || !activation_known(params->activation)) return "its activation is unknown";
  long long h = 0, w = 0;
  if (const char* bad = window(params->padding, input, filter[1], filter[2], params->stride_height,
                               params->stride_width, params->dilation_height_factor,
                               params->dilation_width_factor, h, w)) {
    return bad;
  }
  // The kernel's scratch holds each output value's window of inputs.
  if (input[0] * h * w * filter[1] * filter[2] * input[3] * 4 > kModelMemoryLimit) {
    return "its working copy of the input would take more than the memory limit";
  }
  return output_is(op, {input[0], h, w, filter[0]});
}

const char* depthwise_conv_2d(const Operands& op) {
  const auto* params = static_cast<const TfLiteDepthwiseConvParams*>(op.node.builtin_data);
  if (!has_bias(op)) return "it must have an input, a filter and a bias";
  if (!floats(in(op, 0), 4, 4) || !floats(in(op, 1), 4, 4)) {
    return "its input and filter must be float32 [batch, height, width, channels]";
  }
  const Shape input = shape_of(in(op, 0)), filter = shape_of(in(op, 1));
  if (!params || params->depth_multiplier < 1 || filter[0] != 1 ||
      filter[3] != input[3] * params->depth_multiplier) {
    return "its filter is not [1, height, width, channels times the depth multiplier]";
  }
  if (!bias_fits(op, 2, filter[3])) return "its bias is not one value for each output channel";
  if (!activation_known(params->activation)) return "its activation is unknown";
  long long h = 0, w = 0;
  if (const char* bad = window(params->padding, input, filter[1], filter[2], params->stride_height,
                               params->stride_width, params->dilation_height_factor,
                               params->dilation_width_factor, h, w)) {
    return bad;
  }
  return output_is(op, {input[0], h, w, filter[3]});
}

const char* pool_2d(const Operands& op) {
  const auto* params = static_cast<const TfLitePoolParams*>(op.node.builtin_data);
  if (inputs(op) != 1 || !floats(in(op, 0), 4, 4)) {
    return "its input must be float32 [batch, height, width, channels]";
  }
  const Shape input = shape_of(in(op, 0));
  if (!params || !activation_known(params->activation)) return "its activation is unknown";
  long long h = 0, w = 0;
  if (const char* bad = window(params->padding, input, params->filter_height, params->filter_width,
                               params->stride_height, params->stride_width, 1, 1, h, w)) {
    return bad;
  }
  return output_is(op, {input[0], h, w, input[3]});
}

const char* fully_connected(const Operands& op) {
  const auto* params = static_cast<const TfLiteFullyConnectedParams*>(op.node.builtin_data);
  if (inputs(op) != 2 && inputs(op) != 3) return "it must have an input, weights and a bias";
  if (!floats(in(op, 0), 1, 4) || !floats(in(op, 1), 2, 2) || in(op, 1)->sparsity) {
    return "its input must be float32 and its weights float32 [outputs, inputs]";
  }
  const Shape input = shape_of(in(op, 0)), weights = shape_of(in(op, 1));
  if (values_of(input) % weights[1] != 0) return "its input is no whole number of weight rows";
  if (!bias_fits(op, 2, weights[0])) return "its bias is not one value for each output";
  if (!params || !activation_known(params->activation) ||
      params->weights_format != kTfLiteFullyConnectedWeightsFormatDefault) {
    return "its activation or weights format is unknown";
  }
  if (params->keep_num_dims) {
    if (input.back() != weights[1]) return "its input's last side is not its weights' rows";
    Shape kept = input;
    kept.back() = weights[0];
    return output_is(op, kept);
  }
  return output_is(op, {values_of(input) / weights[1], weights[0]});
}

const char* reshape(const Operands& op) {
  if (inputs(op) != 1 && inputs(op) != 2) return "it must have an input and a shape";
  if (!floats(in(op, 0), 0, 8)) return "its input must be float32";
  std::vector<long long> ignored;
  // The kernel reads a second input unchecked: when there is one, it is a constant shape.
  if (inputs(op) == 2 && !constant_ints(in(op, 1), ignored)) return "its shape must be a constant";
  // What the kernel copies is its input's bytes into the output: the sizes must agree.
  if (outputs(op) != 1 || !floats(out(op, 0), 0, 8) ||
      values_of(shape_of(out(op, 0))) != values_of(shape_of(in(op, 0)))) {
    return "its output does not hold as many values as its input";
  }
  return nullptr;
}

const char* softmax(const Operands& op) {
  const auto* params = static_cast<const TfLiteSoftmaxParams*>(op.node.builtin_data);
  if (inputs(op) != 1 || !floats(in(op, 0), 1, 4)) return "its input must be float32 of rank 1 to 4";
  if (!params || !std::isfinite(params->beta)) return "its beta is not finite";
  return output_is(op, shape_of(in(op, 0)));
}

const char* elementwise(const Operands& op) {
  if (inputs(op) != 1 || !floats(in(op, 0), 0, 6)) return "its input must be float32";
  return output_is(op, shape_of(in(op, 0)));
}

// ADD, SUB and MUL: two inputs that broadcast against each other.
const char* arithmetic(const Operands& op) {
  if (inputs(op) != 2 || !floats(in(op, 0), 0, 4) || !floats(in(op, 1), 0, 4)) {
    return "its two inputs must be float32 of rank 4 or less";
  }
  // Every one of these options begins with the fused activation.
  const auto* activation = static_cast<const TfLiteFusedActivation*>(op.node.builtin_data);
  if (!activation || !activation_known(*activation)) return "its activation is unknown";
  Shape a = shape_of(in(op, 0)), b = shape_of(in(op, 1));
  if (a.size() < b.size()) std::swap(a, b);
  Shape result = a;
  for (size_t i = 0; i < b.size(); ++i) {
    long long& side = result[a.size() - b.size() + i];
    if (b[i] != side && b[i] != 1 && side != 1) return "its inputs' shapes do not broadcast";
    side = std::max(side, b[i]);
  }
  return output_is(op, result);
}

const char* mean(const Operands& op) {
  const auto* params = static_cast<const TfLiteReducerParams*>(op.node.builtin_data);
  std::vector<long long> axes;
  if (inputs(op) != 2 || !floats(in(op, 0), 1, 4) || !constant_ints(in(op, 1), axes) ||
      shape_of(in(op, 1)).size() > 1) {
    return "it must have a float32 input of rank 1 to 4 and constant axes";
  }
  const Shape input = shape_of(in(op, 0));
  const long long rank = static_cast<long long>(input.size());
  std::vector<bool> reduced(input.size(), false);
  for (long long axis : axes) {
    if (axis < -rank || axis >= rank) return "an axis is outside its input";
    reduced[axis < 0 ? axis + rank : axis] = true;
  }
  if (!params) return "it has no options";
  Shape result;
  for (size_t d = 0; d < input.size(); ++d) {
    if (!reduced[d]) result.push_back(input[d]);
    else if (params->keep_dims) result.push_back(1);
  }
  return output_is(op, result);
}

const char* pad(const Operands& op) {
  std::vector<long long> paddings;
  if (inputs(op) != 2 || !floats(in(op, 0), 1, 4) || !constant_ints(in(op, 1), paddings)) {
    return "it must have a float32 input of rank 1 to 4 and constant paddings";
  }
  const Shape input = shape_of(in(op, 0));
  if (shape_of(in(op, 1)) != Shape{static_cast<long long>(input.size()), 2}) {
    return "its paddings are not [rank, 2]";
  }
  Shape result = input;
  for (size_t d = 0; d < input.size(); ++d) {
    if (paddings[2 * d] < 0 || paddings[2 * d + 1] < 0) return "a padding is negative";
    result[d] += paddings[2 * d] + paddings[2 * d + 1];
  }
  return output_is(op, result);
}

const char* concatenation(const Operands& op) {
  const auto* params = static_cast<const TfLiteConcatenationParams*>(op.node.builtin_data);
  if (inputs(op) < 1 || !floats(in(op, 0), 1, 4)) return "its inputs must be float32 of rank 1 to 4";
  Shape result = shape_of(in(op, 0));
  const long long rank = static_cast<long long>(result.size());
  if (!params || params->activation != kTfLiteActNone) return "its activation is unknown";
  if (params->axis < -rank || params->axis >= rank) return "its axis is outside its inputs";
  const size_t axis = static_cast<size_t>(params->axis < 0 ? params->axis + rank : params->axis);
  for (int i = 1; i < inputs(op); ++i) {
    if (!floats(in(op, i), 1, 4)) return "its inputs must be float32 of rank 1 to 4";
    const Shape next = shape_of(in(op, i));
    if (next.size() != result.size()) return "its inputs differ in rank";
    for (size_t d = 0; d < next.size(); ++d) {
      if (d != axis && next[d] != result[d]) return "its inputs differ off its axis";
    }
    result[axis] += next[axis];
  }
  return output_is(op, result);
}

using Check = const char* (*)(const Operands&);

struct Supported {
  int code;
  Check check;
};

// The allow-list; docs/running.md names the same operators (its "Recognition mode").
constexpr Supported kSupported[] = {
    {kTfLiteBuiltinConv2d, conv_2d},
    {kTfLiteBuiltinDepthwiseConv2d, depthwise_conv_2d},
    {kTfLiteBuiltinFullyConnected, fully_connected},
    {kTfLiteBuiltinAveragePool2d, pool_2d},
    {kTfLiteBuiltinMaxPool2d, pool_2d},
    {kTfLiteBuiltinReshape, reshape},
    {kTfLiteBuiltinSoftmax, softmax},
    {kTfLiteBuiltinAdd, arithmetic},
    {kTfLiteBuiltinSub, arithmetic},
    {kTfLiteBuiltinMul, arithmetic},
    {kTfLiteBuiltinRelu, elementwise},
    {kTfLiteBuiltinRelu6, elementwise},
    {kTfLiteBuiltinLogistic, elementwise},
    {kTfLiteBuiltinTanh, elementwise},
    {kTfLiteBuiltinMean, mean},
    {kTfLiteBuiltinPad, pad},
    {kTfLiteBuiltinConcatenation, concatenation},
};

Check check_of(int code) {
  for (const Supported& s : kSupported) {
    if (s.code == code) return s.check;
  }
  return nullptr;
}

const char* name_of(int code) {
  return code >= tflite::BuiltinOperator_MIN && code <= tflite::BuiltinOperator_MAX
             ? tflite::EnumNameBuiltinOperator(static_cast<tflite::BuiltinOperator>(code))
             : "";
}

}  // namespace

bool operators_supported(const tflite::FlatBufferModel& model) {
  const tflite::Model* root = model.GetModel();
  const auto* codes = root->operator_codes();
  for (const tflite::SubGraph* graph : *root->subgraphs()) {
    for (size_t o = 0; graph->operators() && o < graph->operators()->size(); ++o) {
      const uint32_t index = graph->operators()->Get(o)->opcode_index();
      if (!codes || index >= codes->size()) {
        fprintf(stderr, "Error model: operator %zu has no operator code\n", o);
        return false;
      }
      const tflite::OperatorCode* code = codes->Get(index);
      // The code is in one of two fields, by the schema version that wrote it.
      const int builtin = std::max<int>(code->deprecated_builtin_code(), code->builtin_code());
      if (builtin == tflite::BuiltinOperator_CUSTOM) {
        fprintf(stderr, "Error model: custom operator %s is not supported\n",
                code->custom_code() ? code->custom_code()->c_str() : "without a name");
        return false;
      }
      if (!check_of(builtin)) {
        if (*name_of(builtin)) {
          fprintf(stderr, "Error model: operator %s is not supported\n", name_of(builtin));
        } else {
          fprintf(stderr, "Error model: operator %d is not supported\n", builtin);
        }
        return false;
      }
    }
  }
  return true;
}

namespace {

// What a kernel costs besides its arithmetic, in multiply-adds: calling it and setting up each
// operand (a CONCATENATION of 5 million one-value inputs took 303 ms a run, counted as 10 million
// values).
constexpr long long kOperatorWork = 1000;
constexpr long long kOperandWork = 100;

// An operator's work in one run, in multiply-adds: its arithmetic (for the operators that only
// move or map values, the values it reads and writes), its call and its operands, for operands
// that passed its check.
long long work_of(const Operands& op, int code) {
  const long long out_values = values_of(shape_of(out(op, 0)));
  const long long own = kOperatorWork + kOperandWork * (inputs(op) + outputs(op));
  switch (code) {
    case kTfLiteBuiltinConv2d: {
      const Shape filter = shape_of(in(op, 1));
      return own + out_values * filter[1] * filter[2] * filter[3];
    }
    case kTfLiteBuiltinDepthwiseConv2d: {
      const Shape filter = shape_of(in(op, 1));
      return own + out_values * filter[1] * filter[2];
    }
    case kTfLiteBuiltinAveragePool2d:
    case kTfLiteBuiltinMaxPool2d: {
      const auto* params = static_cast<const TfLitePoolParams*>(op.node.builtin_data);
      return own + out_values * params->filter_height * params->filter_width;
    }
    case kTfLiteBuiltinFullyConnected:
      return own + out_values * shape_of(in(op, 1))[1];
    default: {
      long long values = own + out_values;
      for (int i = 0; i < inputs(op); ++i) values += values_of(shape_of(in(op, i)));
      return values;
    }
  }
}

}  // namespace

bool operands_fit(const tflite::Interpreter& built) {
  long long work = 0;
  for (int index : built.execution_plan()) {
    const auto* node_and_registration = built.node_and_registration(index);
    if (!node_and_registration) return false;
    const int code = node_and_registration->second.builtin_code;
    const Check check = check_of(code);
    const Operands op{built, node_and_registration->first};
    const char* bad = check ? check(op) : "it is not supported";
    if (bad) {
      fprintf(stderr, "Error model: operator %d (%s): %s\n", index, name_of(code), bad);
      return false;
    }
    // Each term is bounded by the sizes checked before; the sum only grows to the limit.
    work += work_of(op, code);
    if (work > kModelWorkLimit) {
      fprintf(stderr, "Error model: one run of it takes more than %lld million multiply-adds\n",
              kModelWorkLimit / 1000000);
      return false;
    }
  }
  return true;
}
