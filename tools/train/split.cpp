#include "split.h"

#include <algorithm>
#include <cmath>
#include <utility>

uint64_t Shuffler::below(uint64_t bound) {
  // Rejects the top of the range that would favour small values.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  uint64_t draw;
  do {
    draw = engine_();
  } while (draw >= limit);
  return draw % bound;
}

void Shuffler::shuffle(std::vector<int>& items) {
  for (size_t i = items.size(); i > 1; --i) {
    std::swap(items[i - 1], items[below(i)]);
  }
}

Split stratified_split(const std::vector<int>& labels, int classes, double fraction,
                       uint64_t seed) {
  Shuffler shuffler(seed);
  Split split;
  for (int label = 0; label < classes; ++label) {
    std::vector<int> members;
    for (size_t i = 0; i < labels.size(); ++i) {
      if (labels[i] == label) members.push_back(static_cast<int>(i));
    }
    shuffler.shuffle(members);
    const double share = fraction * static_cast<double>(members.size());
    const size_t wanted = static_cast<size_t>(std::lround(share));
    const size_t held = members.empty() ? 0 : std::min(wanted, members.size() - 1);
    split.validation.insert(split.validation.end(), members.begin(), members.begin() + held);
    split.train.insert(split.train.end(), members.begin() + held, members.end());
  }
  return split;
}
