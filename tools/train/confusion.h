// Counts of (true class, predicted class) pairs, with a column for answers that were not
// confident.
#pragma once

#include <array>
#include <ostream>
#include <string>

#include "gesture.h"

class ConfusionMatrix {
 public:
  static constexpr int kNotConfident = -1;

  void add(int truth, int predicted);  // predicted may be kNotConfident
  int count(int truth, int predicted) const;
  int samples(int truth) const;
  int total() const;
  int correct() const;  // the diagonal

  // Rows true class, columns predicted; the "not confident" column only when asked for.
  void print(std::ostream& out, bool not_confident_column) const;

 private:
  static int column(int predicted) {
    return predicted == kNotConfident ? kGestureClasses : predicted;
  }

  std::array<std::array<int, kGestureClasses + 1>, kGestureClasses> counts_{};
};

// "12.5%", or "-" when there is nothing to count.
std::string percent(int part, int whole);
