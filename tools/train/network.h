// The gesture network: an average over each sensor pixel, two small convolutions and a dense
// layer; 8166 weights.
//
//   input [N,40,40,3] -> average pool 5x5, stride 5 -> [N,8,8,3]
//   -> conv 3x3, 16 filters, same padding, relu -> max pool 2x2 -> [N,4,4,16]
//   -> conv 3x3, 32 filters, same padding, relu -> [N,4,4,32]
//   -> flatten in HWC order (512) -> dropout while training -> dense to 6 -> softmax
//
// The silhouette is the 8x8 sensor drawn with a 5x5 block per pixel, so the first average
// loses nothing that was measured and makes every later layer 25 times cheaper.
//
// It takes and flattens tensors in TensorFlow Lite's NHWC layout, so that its dense weights
// are the exported model's as they are.
#pragma once

#include <torch/torch.h>

#include "near_training.h"

namespace gesture_net {
constexpr int kSide = 40;
constexpr int kChannels = 3;
constexpr int kBlock = 5;                 // picture pixels per sensor pixel, each way
constexpr int kGrid = kSide / kBlock;     // 8
constexpr int kFilters1 = 16;
constexpr int kFilters2 = 32;
constexpr int kKernel = 3;
constexpr int kPooledGrid = kGrid / 2;    // 4
constexpr int kFeatures = kPooledGrid * kPooledGrid * kFilters2;  // 512
}  // namespace gesture_net

inline constexpr const char* kNetworkDescription =
    "average 5x5, conv 3x3x16 relu, max pool 2x2, conv 3x3x32 relu, dense 512 to 6, softmax";

class GestureNetImpl : public torch::nn::Module {
 public:
  // dropout: the share of the dense layer's inputs dropped in each training step.
  GestureNetImpl(int classes, double dropout);

  // Class logits [N, classes] of inputs [N,40,40,3], values as silhouette_to_input gives them.
  torch::Tensor forward(const torch::Tensor& input);
  // The model's output: softmax of the logits, scaled first by near's factor when it is on.
  torch::Tensor scores(const torch::Tensor& input);
  // The first average's output [N, 192], flattened in NHWC order.
  static torch::Tensor sensor_pixels(const torch::Tensor& input);

  torch::nn::Conv2d conv1{nullptr};
  torch::nn::Conv2d conv2{nullptr};
  torch::nn::Linear dense{nullptr};
  double dropout;
  // Set once trained and calibrated (--near): frames unlike every training silhouette unsure.
  NearTraining near;
};
TORCH_MODULE(GestureNet);

// Divides the dense layer's weights and bias by temperature: the logits are divided by it, and
// the softmax's scores calibrated without a new operator.
void divide_logits(GestureNet& net, double temperature);

// The number of trainable values.
int64_t weight_count(GestureNet& net);
