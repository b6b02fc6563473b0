// The training picture's epoch axis: labelled from the first epoch to the last.
#include "epoch_axis.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(EpochAxis, LabelsTheFirstEpochRoundStepsAndTheLast) {
  const struct {
    int epochs;
    std::vector<int> labels;
  } cases[] = {
      {30, {1, 5, 10, 15, 20, 25, 30}},  // the default: its labels stopped at 28
      {45, {1, 5, 10, 15, 20, 25, 30, 35, 40, 45}},
      {7, {1, 2, 3, 4, 5, 6, 7}},
      {47, {1, 5, 10, 15, 20, 25, 30, 35, 40, 47}},  // 45 would touch 47
      {12, {1, 2, 4, 6, 8, 10, 12}},
      {100, {1, 10, 20, 30, 40, 50, 60, 70, 80, 90, 100}},
      {2, {1, 2}},
      {1, {1}},
      {0, {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(epoch_labels(c.epochs), c.labels) << c.epochs << " epochs";
  }
}

}  // namespace
