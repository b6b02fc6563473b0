/*
 * Builds one row of class shares per label, then optionally blends the rows of a batch together
 * with their inputs, using the same partners and shares for both.
 */
#include "soft_targets.h"

torch::Tensor target_rows(const torch::Tensor& labels, int64_t classes, double label_smoothing) {
  const torch::Tensor one_hot = torch::one_hot(labels, classes).to(torch::kFloat);
  // With 5 classes and a smoothing of 0.1 the labelled class gets 0.9 + 0.02 = 0.92 and the others
  // 0.02 each, so a row still sums to 1.
  return one_hot * (1 - label_smoothing) + label_smoothing / static_cast<double>(classes);
}

void mix_up(torch::Tensor& inputs, torch::Tensor& targets, double a) {
  torch::NoGradGuard no_grad;
  const int64_t n = inputs.size(0);
  // Beta(a, a) as the share of one of two Gamma(a) draws.
  const torch::Tensor g = torch::_standard_gamma(torch::full({2, n}, a));
  // The clamp keeps the division defined when both draws come out as 0, as they can for a very
  // small a.
  torch::Tensor share = g[0] / (g[0] + g[1]).clamp_min(1e-12);
  share = torch::max(share, 1 - share);
  const torch::Tensor partner = torch::randperm(n, torch::kLong);
  std::vector<int64_t> input_shape(inputs.dim(), 1);
  input_shape[0] = n;
  const torch::Tensor s = share.view(input_shape);
  inputs = s * inputs + (1 - s) * inputs.index_select(0, partner);
  const torch::Tensor t = share.view({n, 1});
  targets = t * targets + (1 - t) * targets.index_select(0, partner);
}
