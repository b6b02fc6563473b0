/*
 * Pictures go through the layers to class logits in forward, and scores turns these into the
 * model's output. When near is on, scores first multiplies each picture's logits by one factor,
 * which keeps the order of the classes but evens out their scores. Only the convolutions and pools
 * see NCHW.
 */
#include "network.h"

using namespace gesture_net;

namespace {

torch::nn::Conv2dOptions same_conv(int in, int out) {
  // Half of a 3-wide kernel is 1 in whole numbers, and that padding keeps the 8x8 grid at 8x8.
  return torch::nn::Conv2dOptions(in, out, kKernel).stride(1).padding(kKernel / 2);
}

}  // namespace

GestureNetImpl::GestureNetImpl(int classes, double dropout_share) : dropout(dropout_share) {
  conv1 = register_module("conv1", torch::nn::Conv2d(same_conv(kChannels, kFilters1)));
  conv2 = register_module("conv2", torch::nn::Conv2d(same_conv(kFilters1, kFilters2)));
  dense = register_module("dense", torch::nn::Linear(kFeatures, classes));
}

torch::Tensor GestureNetImpl::forward(const torch::Tensor& input) {
  torch::Tensor x = input.permute({0, 3, 1, 2});  // NHWC -> NCHW for libtorch's convolutions
  x = torch::avg_pool2d(x, kBlock);
  x = torch::max_pool2d(torch::relu(conv1->forward(x)), 2);
  x = torch::relu(conv2->forward(x));
  x = x.permute({0, 2, 3, 1}).flatten(1);  // flattened as NHWC
  return dense->forward(torch::dropout(x, dropout, is_training()));
}

torch::Tensor GestureNetImpl::scores(const torch::Tensor& input) {
  torch::Tensor logits = forward(input);
  if (near.on()) logits = logits * near_factor(near, sensor_pixels(input));
  return torch::softmax(logits, 1);
}

torch::Tensor GestureNetImpl::sensor_pixels(const torch::Tensor& input) {
  return torch::avg_pool2d(input.permute({0, 3, 1, 2}), kBlock).permute({0, 2, 3, 1}).flatten(1);
}

void divide_logits(GestureNet& net, double temperature) {
  // Without the guard, libtorch refuses the in-place change of a weight that tracks gradients. A
  // second call divides again.
  torch::NoGradGuard no_grad;
  net->dense->weight.div_(temperature);
  net->dense->bias.div_(temperature);
}

int64_t weight_count(GestureNet& net) {
  int64_t count = 0;
  for (const torch::Tensor& p : net->parameters()) count += p.numel();
  return count;
}
