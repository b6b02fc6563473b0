// The seeded hold-out of validation samples, the same share of every class, and the seeded
// order of the training samples.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

struct Split {
  std::vector<int> train;  // sample indices
  std::vector<int> validation;
};

// Holds out round(fraction * n) of each class's n samples, but never a class's last training
// sample. The same labels, fraction and seed give the same split.
Split stratified_split(const std::vector<int>& labels, int classes, double fraction,
                       uint64_t seed);

// A Fisher-Yates shuffle. The engine's sequence is fixed by the C++ standard, the
// distributions are not: drawing the indices here keeps the order a function of the seed.
class Shuffler {
 public:
  explicit Shuffler(uint64_t seed) : engine_(seed) {}
  void shuffle(std::vector<int>& items);

 private:
  uint64_t below(uint64_t bound);  // uniform in [0, bound)

  std::mt19937_64 engine_;
};
