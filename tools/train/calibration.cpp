#include "calibration.h"

#include <algorithm>
#include <cmath>

#include "decision.h"

namespace {

constexpr int kSteps = 200;

// Right answers that handglow acts on (its own decision on the scores), less kWrongCost times
// the wrong ones, with the logits divided by temperature.
double gain(const std::vector<float>& logits, const std::vector<int>& labels, int classes,
            double temperature) {
  std::vector<float> scores(classes);
  double sum = 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    const float* row = logits.data() + i * classes;
    const float top = *std::max_element(row, row + classes);
    double total = 0;
    for (int k = 0; k < classes; ++k) total += std::exp((row[k] - top) / temperature);
    for (int k = 0; k < classes; ++k) {
      scores[k] = static_cast<float>(std::exp((row[k] - top) / temperature) / total);
    }
    const Decision decision = decide(scores.data());
    if (!decision.confident) continue;
    sum += decision.best == labels[i] ? 1 : -kWrongCost;
  }
  return sum;
}

}  // namespace

double fit_temperature(const std::vector<float>& logits, const std::vector<int>& labels,
                       int classes) {
  double chosen = 1, best = gain(logits, labels, classes, 1);
  for (int step = 1; step < kSteps; ++step) {
    const double temperature = std::exp(std::log(kMaxTemperature) * step / (kSteps - 1));
    const double now = gain(logits, labels, classes, temperature);
    if (now > best) {
      best = now;
      chosen = temperature;
    }
  }
  return chosen;
}
