// Counts of (true class, predicted class) pairs, with a column for answers that were not
// confident.
#pragma once

#include <array>
#include <optional>
#include <ostream>
#include <string>

#include "gesture.h"

class ConfusionMatrix {
 public:
  static constexpr int kNotConfident = -1;

  void add(int truth, int predicted);  // predicted may be kNotConfident
  void merge(const ConfusionMatrix& other);  // adds its counts
  int count(int truth, int predicted) const;
  int samples(int truth) const;
  int total() const;
  int correct() const;  // the diagonal
  // Answers of a confident class that is not the true one: what moves handglow's bars wrongly.
  int confident_wrong() const;

  // "class  samples  correct  accuracy", a line per class: the diagonal against its row.
  void print_per_class(std::ostream& out) const;

  // Rows true class, columns predicted; the "not confident" column only when asked for.
  void print(std::ostream& out, bool not_confident_column) const;

 private:
  static int column(int predicted) {
    return predicted == kNotConfident ? kGestureClasses : predicted;
  }

  std::array<std::array<int, kGestureClasses + 1>, kGestureClasses> counts_{};
};

// "12.5%", or "-" when there is nothing to count; "0.04%" or "99.96%" where one decimal would
// round a part to none or to all.
std::string percent(int part, int whole);

// "confident and wrong: N of M (X%)".
std::string confident_wrong_line(const ConfusionMatrix& judged);

// A class that the models of the held-out sessions were sure of, right, on at least half its
// samples, and the model written on fewer than half as many of its own training samples: a model
// that may seldom recognise it whatever the headline says. The first such class, or none.
std::optional<int> class_lost_in_writing(const ConfusionMatrix& held_out, const ConfusionMatrix& own);
