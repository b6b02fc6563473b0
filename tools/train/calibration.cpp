#include "calibration.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kSteps = 200;
constexpr double kSure = 0.9;  // the program's threshold

// Right answers given with a score of kSure or more, less kWrongCost times the wrong ones,
// with the logits divided by temperature.
double gain(const std::vector<float>& logits, const std::vector<int>& labels, int classes,
            double temperature) {
  double sum = 0;
  for (size_t i = 0; i < labels.size(); ++i) {
    const float* row = logits.data() + i * classes;
    const int best = static_cast<int>(std::max_element(row, row + classes) - row);
    double total = 0;
    for (int k = 0; k < classes; ++k) total += std::exp((row[k] - row[best]) / temperature);
    if (1 / total < kSure) continue;
    sum += best == labels[i] ? 1 : -kWrongCost;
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
