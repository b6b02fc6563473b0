/*
 * Picks the labels by raising a round step until integer division fits it into the epochs at most
 * ten times.
 */
#include "epoch_axis.h"

std::vector<int> epoch_labels(int epochs) {
  if (epochs < 1) return {};
  int step = 1;
  for (int scale = 1; epochs / step > 10; scale *= 10) {
    for (const int mantissa : {1, 2, 5, 10}) {
      step = mantissa * scale;
      if (epochs / step <= 10) break;
    }
  }
  std::vector<int> labels{1};
  for (int e = step; e < epochs; e += step) {
    // With 42 epochs the step is 5, and 40 is dropped because 2 * 2 is below 5.
    if (e > 1 && 2 * (epochs - e) >= step) labels.push_back(e);
  }
  if (epochs > 1) labels.push_back(epochs);
  return labels;
}
