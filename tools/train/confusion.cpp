/*
 * Keeps a table of answers by true class, with one extra column for unsure ones, and turns it into
 * totals, printed tables and shares. The sums are worked out from the table at each call, so add
 * and merge have nothing else to keep in step. Every sample is either correct, confidently wrong
 * or in the extra column, and the three together make total.
 */
#include "confusion.h"

#include <cstdio>
#include <string>

// Neither index is checked: truth must be a class, and predicted a class or kNotConfident.
void ConfusionMatrix::add(int truth, int predicted) { ++counts_[truth][column(predicted)]; }

void ConfusionMatrix::merge(const ConfusionMatrix& other) {
  for (int truth = 0; truth < kGestureClasses; ++truth) {
    // The bound is inclusive so that the column of unsure answers is merged too.
    for (int k = 0; k <= kGestureClasses; ++k) counts_[truth][k] += other.counts_[truth][k];
  }
}

int ConfusionMatrix::count(int truth, int predicted) const {
  return counts_[truth][column(predicted)];
}

int ConfusionMatrix::samples(int truth) const {
  int sum = 0;
  // Covers the unsure column as well, so an unsure answer lowers a class's accuracy just as a
  // wrong one does.
  for (int n : counts_[truth]) sum += n;
  return sum;
}

int ConfusionMatrix::total() const {
  int sum = 0;
  for (int truth = 0; truth < kGestureClasses; ++truth) sum += samples(truth);
  return sum;
}

int ConfusionMatrix::correct() const {
  int sum = 0;
  for (int truth = 0; truth < kGestureClasses; ++truth) sum += counts_[truth][truth];
  return sum;
}

int ConfusionMatrix::confident_wrong() const {
  int sum = 0;
  for (int truth = 0; truth < kGestureClasses; ++truth) {
    // Stops before the last column: an unsure answer is not a wrong one here.
    for (int k = 0; k < kGestureClasses; ++k) sum += k == truth ? 0 : counts_[truth][k];
  }
  return sum;
}

void ConfusionMatrix::print_per_class(std::ostream& out) const {
  out << "class  samples  correct  accuracy\n";
  char line[64];
  for (int label = 0; label < kGestureClasses; ++label) {
    snprintf(line, sizeof line, "%5d  %7d  %7d  %8s\n", label, samples(label),
             count(label, label), percent(count(label, label), samples(label)).c_str());
    out << line;
  }
}

void ConfusionMatrix::print(std::ostream& out, bool not_confident_column) const {
  char cell[32];
  out << "true\\predicted";
  for (int k = 0; k < kGestureClasses; ++k) {
    snprintf(cell, sizeof cell, "%7d", k);
    out << cell;
  }
  if (not_confident_column) out << "  not confident";
  out << "\n";
  for (int truth = 0; truth < kGestureClasses; ++truth) {
    // The widths match the header: 14 characters for its first cell, 7 for each class and 15 for
    // the unsure column.
    snprintf(cell, sizeof cell, "%14d", truth);
    out << cell;
    for (int k = 0; k < kGestureClasses; ++k) {
      snprintf(cell, sizeof cell, "%7d", counts_[truth][k]);
      out << cell;
    }
    if (not_confident_column) {
      snprintf(cell, sizeof cell, "%15d", counts_[truth][kGestureClasses]);
      out << cell;
    }
    out << "\n";
  }
}

// 3 of 10000 gives "0.03%" and 9996 of 10000 gives "99.96%", while 1 of 100000 gives "<0.01%",
// since two decimals would still round it to none.
std::string percent(int part, int whole) {
  if (whole == 0) return "-";
  const double share = 100.0 * part / whole;
  char text[16];
  // A few mistakes in many thousands are not none, nor all but a few all: two decimals then.
  if ((part > 0 && share < 0.05) || (part < whole && share >= 99.95)) {
    if (part > 0 && share < 0.005) return "<0.01%";
    if (part < whole && share >= 99.995) return ">99.99%";
    snprintf(text, sizeof text, "%.2f%%", share);
  } else {
    snprintf(text, sizeof text, "%.1f%%", share);
  }
  return text;
}

std::string confident_wrong_line(const ConfusionMatrix& judged) {
  return "confident and wrong: " + std::to_string(judged.confident_wrong()) + " of " +
         std::to_string(judged.total()) + " (" + percent(judged.confident_wrong(), judged.total()) +
         ")";
}

std::optional<int> class_lost_in_writing(const ConfusionMatrix& held_out, const ConfusionMatrix& own) {
  for (int label = 0; label < kGestureClasses; ++label) {
    // A class without samples on either side has no share to compare, and would divide by zero.
    if (held_out.samples(label) == 0 || own.samples(label) == 0) continue;
    const double held = static_cast<double>(held_out.count(label, label)) / held_out.samples(label);
    const double kept = static_cast<double>(own.count(label, label)) / own.samples(label);
    // Held at 0.8, a class is reported when kept is 0.3 but not at 0.4, which is exactly half.
    if (held >= 0.5 && kept < held / 2) return label;
  }
  return std::nullopt;
}
