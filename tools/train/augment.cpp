#include "augment.h"

namespace {

namespace F = torch::nn::functional;

constexpr int kBlock = 5;               // picture pixels a sensor pixel
constexpr int kGrid = 40 / kBlock;
constexpr double kEdgeShare = 0.4;      // of the outline's pixels that a change moves

// How far each picture may move its content towards the far end of dimension dim of the
// sensor grid hand [n,8,8] (or the near end) without losing any of it: the lines that would
// leave the frame must all equal the line that becomes the new edge (an arm that runs on past
// the edge, or nothing), so each further pixel of room needs one more line equal to the last.
torch::Tensor room_to_move(const torch::Tensor& hand, int64_t dim, int most, bool towards_end) {
  const int64_t n = hand.size(0);
  torch::Tensor room = torch::zeros({n}, torch::kLong);
  torch::Tensor still = torch::ones({n}, torch::kBool);
  for (int k = 1; k <= most; ++k) {
    const int64_t leaving = towards_end ? kGrid - k : k - 1;  // the k-th line from that edge
    const int64_t inner = towards_end ? leaving - 1 : leaving + 1;
    still = still.logical_and(hand.select(dim, leaving).eq(hand.select(dim, inner)).all(1));
    room += still.to(torch::kLong);
  }
  return room;
}

// Moves each picture by whole sensor pixels, moves[i] = (columns, rows), as far towards that as
// it has room; what comes in from an edge repeats the edge, so that an arm entering the frame
// still reaches it. A move never pushes part of the hand out of the frame: a cut-off finger
// would teach the model another shape under this one's name.
torch::Tensor moved(const torch::Tensor& pictures, torch::Tensor moves, int most) {
  const int64_t n = pictures.size(0);
  const torch::Tensor hand =
      F::avg_pool2d(pictures, F::AvgPool2dFuncOptions(kBlock)).view({n, kGrid, kGrid}) < 0.5;
  // moves[:,0] moves columns (the content goes right when positive), moves[:,1] rows.
  for (int64_t axis = 0; axis < 2; ++axis) {
    const int64_t dim = axis == 0 ? 2 : 1;  // columns vary along dim 2 of [n,row,column]
    const torch::Tensor up = room_to_move(hand, dim, most, true);
    const torch::Tensor down = room_to_move(hand, dim, most, false);
    moves.select(1, axis).copy_(torch::max(torch::min(moves.select(1, axis), up), -down));
  }
  moves = (moves * kBlock).view({n, 2, 1});
  const torch::Tensor at = torch::arange(40, torch::kLong).view({1, 1, 40});
  const torch::Tensor from = (at - moves).clamp(0, 39);  // [n, 2, 40]: source column, row
  const torch::Tensor rows = from.select(1, 1).view({n, 1, 40, 1}).expand({n, 1, 40, 40});
  const torch::Tensor columns = from.select(1, 0).view({n, 1, 1, 40}).expand({n, 1, 40, 40});
  return pictures.gather(2, rows).gather(3, columns);
}

torch::Tensor shifted(const torch::Tensor& pictures, int most) {
  return moved(pictures, torch::randint(-most, most + 1, {pictures.size(0), 2}, torch::kLong), most);
}

// Brings each hand nearer or farther by up to the share most, about the hand's own centre, on
// the sensor's grid: what a pixel would read is the share of it that the scaled hand covers,
// and it is part of the hand when that is more than half.
torch::Tensor zoomed(const torch::Tensor& pictures, double most) {
  const int64_t n = pictures.size(0);
  const torch::Tensor hand = 1 - F::avg_pool2d(pictures, F::AvgPool2dFuncOptions(kBlock));  // [n,1,8,8]
  const torch::Tensor at = (torch::arange(kGrid, torch::kFloat) + 0.5) / kGrid * 2 - 1;  // -1..1
  const torch::Tensor mass = hand.sum({2, 3}).clamp_min(1e-6).view({n});
  const torch::Tensor centre_x = (hand.sum(2).view({n, kGrid}) * at).sum(1) / mass;
  const torch::Tensor centre_y = (hand.sum(3).view({n, kGrid}) * at).sum(1) / mass;
  const torch::Tensor scale = 1 / (1 + (torch::rand({n}) * 2 - 1) * most);  // input per output
  const torch::Tensor zero = torch::zeros({n});
  const torch::Tensor theta = torch::stack({torch::stack({scale, zero, centre_x * (1 - scale)}, 1),
                                            torch::stack({zero, scale, centre_y * (1 - scale)}, 1)},
                                           1);  // [n,2,3]
  // Four points each way in a pixel, for the share it covers.
  const int64_t fine = kGrid * 4;
  const torch::Tensor grid = F::affine_grid(theta, {n, 1, fine, fine}, false);
  const torch::Tensor sampled = F::grid_sample(
      hand, grid,
      F::GridSampleFuncOptions().mode(torch::kNearest).padding_mode(torch::kBorder).align_corners(false));
  const torch::Tensor covered = F::avg_pool2d(sampled, F::AvgPool2dFuncOptions(4)) > 0.5;
  return 1 - covered.to(torch::kFloat).repeat_interleave(kBlock, 2).repeat_interleave(kBlock, 3);
}

// Grows the hand (black, 0) by a sensor pixel at some of its edge, or shrinks it there; on the
// sensor's grid, where it is cheap.
torch::Tensor reshaped(const torch::Tensor& pictures, double chance) {
  const int64_t n = pictures.size(0);
  const torch::Tensor hand = 1 - F::avg_pool2d(pictures, F::AvgPool2dFuncOptions(kBlock));
  const auto near = F::MaxPool2dFuncOptions(3).stride(1).padding(1);
  const torch::Tensor grown = F::max_pool2d(hand, near);
  const torch::Tensor shrunk = 1 - F::max_pool2d(1 - hand, near);
  const torch::Tensor some = (torch::rand({n, 1, kGrid, kGrid}) < kEdgeShare).to(torch::kFloat);
  const torch::Tensor draw = torch::rand({n, 1, 1, 1});
  const torch::Tensor grow = (draw < chance / 2).to(torch::kFloat);
  const torch::Tensor shrink = (draw >= chance / 2).logical_and(draw < chance).to(torch::kFloat);
  const torch::Tensor changed = hand + grow * some * (grown - hand) + shrink * some * (shrunk - hand);
  return 1 - (changed > 0.5).to(torch::kFloat).repeat_interleave(kBlock, 2).repeat_interleave(kBlock, 3);
}

}  // namespace

std::vector<torch::Tensor> every_shift(const torch::Tensor& inputs, int most) {
  torch::NoGradGuard no_grad;
  const torch::Tensor pictures = inputs.select(3, 0).unsqueeze(1);  // [N,1,40,40]
  std::vector<torch::Tensor> all;
  for (int64_t rows = -most; rows <= most; ++rows) {
    for (int64_t columns = -most; columns <= most; ++columns) {
      const torch::Tensor moves =
          torch::tensor({columns, rows}, torch::kLong).repeat({pictures.size(0), 1});
      all.push_back(moved(pictures, moves, most).squeeze(1).unsqueeze(3).expand({-1, -1, -1, 3}));
    }
  }
  return all;
}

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
  if (a.zoom > 0) pictures = zoomed(pictures, a.zoom);
  if (a.outline > 0) pictures = reshaped(pictures, a.outline);
  inputs = pictures.squeeze(1).unsqueeze(3).expand({-1, -1, -1, 3}).contiguous();
}
