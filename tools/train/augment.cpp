#include "augment.h"

namespace {

namespace F = torch::nn::functional;

constexpr int kBlock = 5;               // picture pixels a sensor pixel
constexpr int kGrid = 40 / kBlock;
constexpr double kEdgeShare = 0.4;      // of the outline's pixels that a change moves

// Moves each picture by whole sensor pixels; what comes in from an edge repeats the edge, so
// that an arm entering the frame still reaches it.
torch::Tensor shifted(const torch::Tensor& pictures, int most) {
  const int pad = most * kBlock;
  const torch::Tensor padded =
      F::pad(pictures, F::PadFuncOptions({pad, pad, pad, pad}).mode(torch::kReplicate));
  const torch::Tensor moves = torch::randint(-most, most + 1, {pictures.size(0), 2}, torch::kLong);
  std::vector<torch::Tensor> out;
  for (int64_t i = 0; i < pictures.size(0); ++i) {
    const int64_t dx = moves[i][0].item<int64_t>() * kBlock, dy = moves[i][1].item<int64_t>() * kBlock;
    out.push_back(padded[i].slice(1, pad - dy, pad - dy + 40).slice(2, pad - dx, pad - dx + 40));
  }
  return torch::stack(out);
}

// Grows the hand (black, 0) by a sensor pixel at some of its edge, or shrinks it there.
torch::Tensor reshaped(const torch::Tensor& pictures, double chance) {
  const int64_t n = pictures.size(0);
  const torch::Tensor hand = 1 - pictures;
  const auto near = F::MaxPool2dFuncOptions(3 * kBlock).stride(1).padding(kBlock + kBlock / 2);
  const torch::Tensor grown = F::max_pool2d(hand, near);
  const torch::Tensor shrunk = 1 - F::max_pool2d(1 - hand, near);
  const torch::Tensor some = (torch::rand({n, 1, kGrid, kGrid}) < kEdgeShare)
                                 .to(torch::kFloat)
                                 .repeat_interleave(kBlock, 2)
                                 .repeat_interleave(kBlock, 3);
  const torch::Tensor draw = torch::rand({n, 1, 1, 1});
  const torch::Tensor grow = (draw < chance / 2).to(torch::kFloat);
  const torch::Tensor shrink = (draw >= chance / 2).logical_and(draw < chance).to(torch::kFloat);
  torch::Tensor changed = hand + grow * some * (grown - hand) + shrink * some * (shrunk - hand);
  return 1 - changed;
}

}  // namespace

void augment(torch::Tensor& inputs, torch::Tensor& labels, const Augmentation& a) {
  torch::NoGradGuard no_grad;
  // The three samples of a pixel are equal: change one, then copy it back into all three.
  torch::Tensor pictures = inputs.select(3, 0).unsqueeze(1);  // [N,1,40,40]
  if (a.mirror) {
    const torch::Tensor flip = torch::rand({pictures.size(0)}) < 0.5;
    const torch::Tensor flipped = pictures.flip(3);
    pictures = torch::where(flip.view({-1, 1, 1, 1}), flipped, pictures);
    const torch::Tensor table = torch::tensor(std::vector<int64_t>(a.mirrored_class.begin(),
                                                                   a.mirrored_class.end()));
    labels = torch::where(flip, table.index_select(0, labels), labels);
  }
  if (a.shift > 0) pictures = shifted(pictures, a.shift);
  if (a.outline > 0) pictures = reshaped(pictures, a.outline);
  inputs = pictures.squeeze(1).unsqueeze(3).expand({-1, -1, -1, 3}).contiguous();
}
