// The training augmentation on silhouettes of sensor blocks: shifts keep to whole sensor pixels,
// repeat the edge and never push a finger out of the frame, zoom keeps the hand where it is, and
// mirroring trades classes.
#include "augment.h"
#include "soft_targets.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace {

// A batch of one picture from 8 rows of 8 characters, '#' for the hand (0), '.' for the room.
torch::Tensor batch_of(const std::string& rows) {
  torch::Tensor picture = torch::ones({1, 40, 40, 3});
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      if (rows[8 * y + x] == '#') picture.slice(1, 5 * y, 5 * y + 5).slice(2, 5 * x, 5 * x + 5) = 0;
    }
  }
  return picture;
}

std::string rows_of(const torch::Tensor& batch, int64_t i) {
  std::string rows;
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const torch::Tensor block = batch[i].slice(0, 5 * y, 5 * y + 5).slice(1, 5 * x, 5 * x + 5);
      EXPECT_TRUE(block.eq(block[0][0][0]).all().item<bool>()) << "a block split at " << x << "," << y;
      rows += block[0][0][0].item<float>() < 0.5 ? '#' : '.';
    }
  }
  return rows;
}

// A hand in the middle with its arm down to the bottom edge.
const std::string kHand =
    "........"
    "...##..."
    "..####.."
    "..####.."
    "...##..."
    "...##..."
    "...##..."
    "...##...";

// A pointing finger that touches the top edge.
const std::string kFingerAtTop =
    "....#..."
    "..####.."
    "..####.."
    "..####.."
    "...##..."
    "...##..."
    "...##..."
    "...##...";

TEST(Augment, ShiftsByWholeSensorPixelsAndTheArmStillReachesTheEdge) {
  torch::manual_seed(1);
  torch::Tensor inputs = batch_of(kHand).repeat({64, 1, 1, 1});
  torch::Tensor labels = torch::zeros({64}, torch::kLong);
  Augmentation shifts;
  shifts.shift = 1;
  augment(inputs, labels, shifts);
  ASSERT_EQ(inputs.sizes(), (std::vector<int64_t>{64, 40, 40, 3}));
  EXPECT_TRUE(inputs.select(3, 0).eq(inputs.select(3, 2)).all().item<bool>());
  int moved = 0;
  for (int64_t i = 0; i < 64; ++i) {
    const std::string rows = rows_of(inputs, i);
    moved += rows != kHand;
    EXPECT_NE(rows.substr(56).find("##"), std::string::npos) << "the arm left the edge:\n" << rows;
  }
  EXPECT_GT(moved, 40);  // 8 of the 9 moves change the picture
}

// The '#' in one edge line of a picture: the top row or the left column.
int on_edge(const std::string& rows, bool top) {
  int count = 0;
  for (int k = 0; k < 8; ++k) count += rows[top ? k : 8 * k] == '#';
  return count;
}

// A move towards an edge that a finger touches would push the finger out and leave another
// shape under this one's name; the other moves still happen.
TEST(Augment, ShiftsNeverPushAFingerOutOfTheFrame) {
  const struct {
    const char* name;
    std::string rows;
    bool top;  // the edge the finger touches: the top row, else the left column
  } cases[] = {
      {"a finger up to the top edge", kFingerAtTop, true},
      {"a thumb out to the left edge",
       "........"
       "...###.."
       "#####..."
       "..####.."
       "..####.."
       "...##..."
       "...##..."
       "...##...",
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    torch::manual_seed(4);
    torch::Tensor inputs = batch_of(c.rows).repeat({64, 1, 1, 1});
    torch::Tensor labels = torch::zeros({64}, torch::kLong);
    Augmentation shifts;
    shifts.shift = 1;
    augment(inputs, labels, shifts);
    int moved = 0;
    for (int64_t i = 0; i < 64; ++i) {
      const std::string rows = rows_of(inputs, i);
      moved += rows != c.rows;
      EXPECT_EQ(on_edge(rows, c.top), on_edge(c.rows, c.top)) << "the finger was cut:\n" << rows;
    }
    EXPECT_GT(moved, 30);  // the moves along the edge and away from it remain
  }
}

// Every shift a training could draw, as far as each has room: a finger at the top edge gives
// the picture itself, moved sideways and down, never up.
TEST(Augment, EveryShiftIsEachMoveThatKeepsTheHandWhole) {
  const std::string& finger = kFingerAtTop;
  const std::vector<torch::Tensor> all = every_shift(batch_of(finger), 1);
  ASSERT_EQ(all.size(), 9u);
  std::set<std::string> distinct;
  for (const torch::Tensor& one : all) {
    ASSERT_EQ(one.sizes(), (std::vector<int64_t>{1, 40, 40, 3}));
    const std::string rows = rows_of(one, 0);
    EXPECT_EQ(on_edge(rows, true), 1) << rows;
    distinct.insert(rows);
  }
  EXPECT_EQ(distinct.size(), 6u);
  EXPECT_EQ(distinct.count(finger), 1u);
  EXPECT_EQ(distinct.count(finger.substr(8) + "...##..."), 0u);  // no move up
}

TEST(Augment, ZoomKeepsTheHandInPlaceAndChangesItsSize) {
  torch::manual_seed(2);
  torch::Tensor inputs = batch_of(kHand).repeat({64, 1, 1, 1});
  torch::Tensor labels = torch::zeros({64}, torch::kLong);
  Augmentation zoom;
  zoom.shift = 0;
  zoom.outline = 0;
  zoom.zoom = 0.3;
  augment(inputs, labels, zoom);
  const int original = static_cast<int>(std::count(kHand.begin(), kHand.end(), '#'));
  int larger = 0, smaller = 0;
  for (int64_t i = 0; i < 64; ++i) {
    const std::string rows = rows_of(inputs, i);
    const int area = static_cast<int>(std::count(rows.begin(), rows.end(), '#'));
    larger += area > original;
    smaller += area < original;
    EXPECT_GT(area, 0) << "the hand vanished";
    EXPECT_EQ(rows[8 * 2 + 3], '#') << "the palm moved away:\n" << rows;
  }
  EXPECT_GT(larger, 5);
  EXPECT_GT(smaller, 5);
}

TEST(Augment, MirroringTradesTheClassesAsAsked) {
  torch::manual_seed(3);
  const std::string left =
      "........"
      "##......"
      "##......"
      "##......"
      ".#......"
      ".#......"
      ".#......"
      ".#......";
  torch::Tensor inputs = batch_of(left).repeat({32, 1, 1, 1});
  torch::Tensor labels = torch::zeros({32}, torch::kLong);
  Augmentation mirror;
  mirror.shift = 0;
  mirror.zoom = mirror.outline = 0;
  mirror.mirror = true;
  mirror.mirrored_class = {2, 1, 0, 3, 4, 5};
  augment(inputs, labels, mirror);
  int flipped = 0;
  for (int64_t i = 0; i < 32; ++i) {
    const std::string rows = rows_of(inputs, i);
    const bool is_flipped = rows != left;
    flipped += is_flipped;
    EXPECT_EQ(labels[i].item<int64_t>(), is_flipped ? 2 : 0);
    if (is_flipped) {
      EXPECT_EQ(rows.substr(8, 8), "......##");
    }
  }
  EXPECT_GT(flipped, 5);
  EXPECT_LT(flipped, 27);
}

// Smoothed targets spread their share over every class; mixup blends each sample with one
// partner, its target by the same share, its own class keeping at least half.
TEST(SoftTargets, SmoothingAndMixupBlendTargetsAsTheInputs) {
  const torch::Tensor labels = torch::tensor(std::vector<int64_t>{0, 1, 0, 1, 0, 1, 0, 1});
  const torch::Tensor smooth = target_rows(labels, 6, 0.3);
  EXPECT_NEAR(smooth[0][0].item<float>(), 0.75, 1e-6);
  EXPECT_NEAR(smooth[0][3].item<float>(), 0.05, 1e-6);
  EXPECT_TRUE(torch::allclose(smooth.sum(1), torch::ones({8})));

  torch::manual_seed(4);
  // Class 0's pictures all room (1), class 1's all hand (0): a blend's pixels tell its share.
  torch::Tensor inputs = (1 - labels.to(torch::kFloat)).view({8, 1, 1, 1}).expand({8, 40, 40, 3}).contiguous();
  torch::Tensor targets = target_rows(labels, 6, 0);
  mix_up(inputs, targets, 0.4);
  EXPECT_TRUE(torch::allclose(targets.sum(1), torch::ones({8})));
  int blended = 0;
  for (int64_t i = 0; i < 8; ++i) {
    EXPECT_TRUE(inputs[i].eq(inputs[i][0][0][0]).all().item<bool>());
    EXPECT_NEAR(inputs[i][0][0][0].item<float>(), targets[i][0].item<float>(), 1e-6) << i;
    EXPECT_GE(targets[i][labels[i].item<int64_t>()].item<float>(), 0.5) << i;
    blended += targets[i][0].item<float>() > 0 && targets[i][0].item<float>() < 1;
  }
  EXPECT_GT(blended, 0);
}

}  // namespace
