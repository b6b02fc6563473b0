/*
 * Turns a trained GestureNet, or several as one ensemble, into a TFLite graph with float tensors.
 * Each helper adds the constants, output tensor and operator of one step and returns that output's
 * index, which the caller hands to the next step, so calls follow the flow of data. The silhouette
 * is pooled once into sensor pixels that all members read; each member runs from there to its own
 * softmax, and several members' scores are averaged. Weights are copied out as they stand, so any
 * change to a network has to come before the export.
 */
#include "tflite_export.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace gesture_net;

namespace {

std::vector<float> values_of(const torch::Tensor& tensor) {
  // contiguous() matters for a permuted tensor, which is a view over the old memory order: without
  // it the pointer below would read the values in libtorch's layout under the new shape.
  const torch::Tensor flat = tensor.detach().to(torch::kFloat).contiguous();
  const float* data = flat.data_ptr<float>();
  // The values are copied into the vector here, while flat still owns the memory that data points
  // to.
  return {data, data + flat.numel()};
}

std::vector<int32_t> shape_of(const torch::Tensor& tensor) {
  std::vector<int32_t> shape;
  for (const int64_t size : tensor.sizes()) shape.push_back(static_cast<int32_t>(size));
  return shape;
}

// libtorch keeps convolution weights as [out, in, kh, kw]; CONV_2D reads [out, kh, kw, in].
int add_conv_weights(TfliteModel& model, const torch::Tensor& weights, const std::string& name) {
  // Weights of [16, 8, 3, 3], say, become [16, 3, 3, 8]. Shape and values are both taken from the
  // permuted tensor, so that they agree.
  const torch::Tensor ohwi = weights.permute({0, 2, 3, 1});
  return model.add_constant(shape_of(ohwi), values_of(ohwi), name);
}

// For tensors whose layout is the same on both sides: biases, and fully connected weights as
// [outputs, inputs].
int add_values(TfliteModel& model, const torch::Tensor& values, const std::string& name) {
  return model.add_constant(shape_of(values), values_of(values), name);
}

// 3x3, stride 1, SAME: libtorch's padding of 1 on every side, which is what SAME pads for an
// odd kernel at stride 1.
int add_conv(TfliteModel& model, int input, const torch::nn::Conv2d& conv, int side,
             const std::string& name) {
  const int filters = static_cast<int>(conv->options.out_channels());
  const int weights = add_conv_weights(model, conv->weight, name + "/weights");
  const int bias = add_values(model, conv->bias, name + "/bias");
  // The activation is fused into the convolution, so this tensor already holds the values after
  // the RELU and no operator of its own follows. SAME at stride 1 leaves the side unchanged.
  const int output =
      model.add_tensor({1, side, side, filters}, tflite::TensorType_FLOAT32, name + "/relu");
  tflite::Conv2DOptionsT conv_options;
  conv_options.padding = tflite::Padding_SAME;
  conv_options.stride_w = conv_options.stride_h = 1;
  conv_options.fused_activation_function = tflite::ActivationFunctionType_RELU;
  tflite::BuiltinOptionsUnion options;
  options.Set(conv_options);
  model.add_operator(tflite::BuiltinOperator_CONV_2D, {input, weights, bias}, {output},
                     std::move(options));
  return output;
}

// size x size, stride size, VALID: libtorch's max_pool2d and avg_pool2d of kernel size, which
// drop nothing of a side that size divides.
int add_pool(TfliteModel& model, tflite::BuiltinOperator op, int input, int side, int channels,
             int size, const std::string& name) {
  // Integer division: a side of 16 pooled by 2 gives 8. A side that size does not divide would
  // lose its last rows and columns.
  const int output = model.add_tensor({1, side / size, side / size, channels},
                                      tflite::TensorType_FLOAT32, name);
  tflite::Pool2DOptionsT pool;
  pool.padding = tflite::Padding_VALID;
  pool.stride_w = pool.stride_h = size;
  pool.filter_width = pool.filter_height = size;
  tflite::BuiltinOptionsUnion options;
  options.Set(pool);
  model.add_operator(op, {input}, {output}, std::move(options));
  return output;
}

// weights [outputs, inputs] named NAME/weights and NAME/bias; the output named output_name.
int add_fully_connected(TfliteModel& model, int input, const torch::Tensor& weights,
                        const torch::Tensor& bias, const std::string& name,
                        const std::string& output_name) {
  const int w = add_values(model, weights, name + "/weights");
  const int b = add_values(model, bias, name + "/bias");
  const int output = model.add_tensor({1, static_cast<int32_t>(weights.size(0))},
                                      tflite::TensorType_FLOAT32, output_name);
  tflite::BuiltinOptionsUnion options;
  // The default options fuse no activation, so the output is the plain weighted sum plus bias, as
  // logits and the near terms need.
  options.Set(tflite::FullyConnectedOptionsT{});
  model.add_operator(tflite::BuiltinOperator_FULLY_CONNECTED, {input, w, b}, {output},
                     std::move(options));
  return output;
}

int add_reshape(TfliteModel& model, int input, const std::vector<int32_t>& shape,
                const std::string& name) {
  // The new shape is given twice, as a constant input and in the options, both from the same
  // vector so that they cannot differ. For {1, 1, 300, 1} the constant is four int32 values, hence
  // its own shape {4}.
  const int shape_tensor =
      model.add_constant({static_cast<int32_t>(shape.size())}, shape, name + "_shape");
  const int output = model.add_tensor(shape, tflite::TensorType_FLOAT32, name);
  tflite::ReshapeOptionsT reshape;
  reshape.new_shape = shape;
  tflite::BuiltinOptionsUnion options;
  options.Set(reshape);
  model.add_operator(tflite::BuiltinOperator_RESHAPE, {input, shape_tensor}, {output},
                     std::move(options));
  return output;
}

// kFeatures must equal the element count of the second convolution's output, since a reshape only
// relabels the values it is given.
int add_flatten(TfliteModel& model, int input, const std::string& prefix) {
  return add_reshape(model, input, {1, kFeatures}, prefix + "flat");
}

// The network flattens in NHWC order too, so its [classes, 512] weights need no permutation.
int add_dense(TfliteModel& model, int input, const torch::nn::Linear& dense,
              const std::string& prefix) {
  return add_fully_connected(model, input, dense->weight, dense->bias, prefix + "dense",
                             prefix + "logits");
}

// Takes ADD or MUL only: whatever is not ADD gets the options of MUL. The output is as wide as a;
// b may be a single value, which is broadcast over the classes.
int add_arithmetic(TfliteModel& model, tflite::BuiltinOperator op, int a, int b, int classes,
                   const std::string& name) {
  const int output = model.add_tensor({1, classes}, tflite::TensorType_FLOAT32, name);
  tflite::BuiltinOptionsUnion options;
  if (op == tflite::BuiltinOperator_ADD) {
    options.Set(tflite::AddOptionsT{});
  } else {
    options.Set(tflite::MulOptionsT{});
  }
  model.add_operator(op, {a, b}, {output}, std::move(options));
  return output;
}

// The logits scaled by near_factor (near_training.h): a term for each training silhouette and
// the frame's own from two FULLY_CONNECTED layers, the nearest by a MAX_POOL_2D over a row of
// them, the step a LOGISTIC.
int add_near_factor(TfliteModel& model, int pixels, int logits, int classes,
                    const NearTraining& near, const std::string& prefix) {
  const NearLayers layers = near_layers(near);
  const auto count = static_cast<int32_t>(near.silhouettes.size(0));
  // Each row of near.silhouettes must hold as many values as there are sensor pixels, or this
  // reshape would not fit.
  const int flat = add_reshape(model, pixels, {1, static_cast<int32_t>(near.silhouettes.size(1))},
                               prefix + "near/sensor_pixels");
  const int each = add_fully_connected(model, flat, layers.nearest_weights, layers.nearest_bias,
                                       prefix + "near/each", prefix + "near/each");
  // Pooling works on NHWC tensors, so the terms are laid along the width with height 1 and one
  // channel. With 300 silhouettes, {1, 300} becomes {1, 1, 300, 1}, and a filter 300 wide fits in
  // exactly one position, leaving the largest term.
  const int row = add_reshape(model, each, {1, 1, count, 1}, prefix + "near/row");
  const int largest = model.add_tensor({1, 1, 1, 1}, tflite::TensorType_FLOAT32,
                                       prefix + "near/nearest_of_row");
  tflite::Pool2DOptionsT pool;
  pool.padding = tflite::Padding_VALID;
  pool.stride_w = pool.stride_h = 1;
  pool.filter_height = 1;
  pool.filter_width = count;
  tflite::BuiltinOptionsUnion pool_options;
  pool_options.Set(pool);
  model.add_operator(tflite::BuiltinOperator_MAX_POOL_2D, {row}, {largest}, std::move(pool_options));
  // Back to two dimensions, to match the {1, 1} of the frame's own term in the sum below.
  const int nearest = add_reshape(model, largest, {1, 1}, prefix + "near/nearest");
  const int own = add_fully_connected(model, flat, layers.own_weights, layers.own_bias,
                                      prefix + "near/own", prefix + "near/own");
  const int sum =
      add_arithmetic(model, tflite::BuiltinOperator_ADD, own, nearest, 1, prefix + "near/sum");
  const int factor = model.add_tensor({1, 1}, tflite::TensorType_FLOAT32, prefix + "near/factor");
  // LOGISTIC has no options, hence the empty union. Its result lies between 0 and 1 and scales all
  // logits alike, so the order of the classes stays while the certainty drops: logits 4 and 0 give
  // scores of about 0.98 and 0.02 at a factor of 1, but near 0.5 each as the factor nears 0.
  model.add_operator(tflite::BuiltinOperator_LOGISTIC, {sum}, {factor}, {});
  return add_arithmetic(model, tflite::BuiltinOperator_MUL, logits, factor, classes,
                        prefix + "near/logits");
}

int add_softmax(TfliteModel& model, int input, int classes, const std::string& name) {
  const int output = model.add_tensor({1, classes}, tflite::TensorType_FLOAT32, name);
  tflite::SoftmaxOptionsT softmax;
  // Must be set: the schema's default beta is 0, which would make all scores equal.
  softmax.beta = 1.0f;
  tflite::BuiltinOptionsUnion options;
  options.Set(softmax);
  model.add_operator(tflite::BuiltinOperator_SOFTMAX, {input}, {output}, std::move(options));
  return output;
}

// A member's layers from the sensor pixels to its scores; names prefixed by prefix.
int add_member(TfliteModel& model, int pixels, GestureNet& net, const std::string& prefix) {
  int x = add_conv(model, pixels, net->conv1, kGrid, prefix + "conv1");
  // Halves the side, so kPooledGrid, passed to the second convolution, has to be half of kGrid.
  x = add_pool(model, tflite::BuiltinOperator_MAX_POOL_2D, x, kGrid, kFilters1, 2, prefix + "pool1");
  x = add_conv(model, x, net->conv2, kPooledGrid, prefix + "conv2");
  x = add_flatten(model, x, prefix);
  x = add_dense(model, x, net->dense, prefix);
  const int classes = static_cast<int>(net->dense->options.out_features());
  // The factor is computed from the sensor pixels, not from x, and has to be applied before the
  // softmax, as it scales logits.
  if (net->near.on()) x = add_near_factor(model, pixels, x, classes, net->near, prefix);
  return add_softmax(model, x, classes, prefix + "scores");
}

}  // namespace

TfliteModel to_tflite(GestureNet& net) {
  std::vector<GestureNet> one{net};
  return to_tflite(one);
}

// members must not be empty, and all must have the class count of the first, which sizes the sums.
TfliteModel to_tflite(std::vector<GestureNet>& members) {
  TfliteModel model;
  const int input =
      model.add_tensor({1, kSide, kSide, kChannels}, tflite::TensorType_FLOAT32, "silhouette");
  // Outside any member, so its cost is paid once however many there are. The members take its
  // output as kGrid on a side, so kSide / kBlock must equal kGrid.
  const int pixels = add_pool(model, tflite::BuiltinOperator_AVERAGE_POOL_2D, input, kSide,
                              kChannels, kBlock, "sensor_pixels");
  const int classes = static_cast<int>(members.front()->dense->options.out_features());
  // A prefix keeps tensor names distinct between members. A single member has none, so its softmax
  // is named "scores", the same name the ensemble's final mean gets.
  const auto prefix = [&](size_t k) {
    return members.size() == 1 ? std::string() : "member" + std::to_string(k + 1) + "/";
  };
  int scores = add_member(model, pixels, members.front(), prefix(0));
  for (size_t k = 1; k < members.size(); ++k) {
    const int next = add_member(model, pixels, members[k], prefix(k));
    // A running sum: with three members, sum2 holds the first two and sum3 all of them.
    scores = add_arithmetic(model, tflite::BuiltinOperator_ADD, scores, next, classes,
                            "sum" + std::to_string(k + 1));
  }
  if (members.size() > 1) {
    // The mean is taken over scores after each softmax, not over logits, so it still adds up to 1:
    // three members giving a class 0.9, 0.6 and 0.6 sum to 2.1, which times 1/3 is 0.7.
    const int share = model.add_constant(
        {1}, std::vector<float>{1.0f / static_cast<float>(members.size())}, "member_share");
    scores = add_arithmetic(model, tflite::BuiltinOperator_MUL, scores, share, classes, "scores");
  }
  model.set_inputs({input});
  model.set_outputs({scores});
  return model;
}
