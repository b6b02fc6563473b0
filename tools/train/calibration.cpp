/*
 * Fits a temperature by trying a fixed row of candidates and judging each by the answers it would
 * make sure. The four fitting functions all end in sure_answers, which counts right and wrong sure
 * answers per group of samples, and gain or worst_wrong_share then turns the counts into one
 * figure to compare. The single-model functions wrap their logits as an ensemble of one. No state
 * is kept between calls.
 */
#include "calibration.h"

#include <algorithm>
#include <cmath>

#include "decision.h"

namespace {

constexpr int kSteps = 200;

// The temperatures tried: from 1 to kMaxTemperature, evenly spaced in their logarithm.
double temperature_at(int step) {
  // Step 0 gives exactly 1 and step 199 gives 20; each step multiplies the last by about 1.015.
  return step == 0 ? 1 : std::exp(std::log(kMaxTemperature) * step / (kSteps - 1));
}

// Of the answers that handglow acts on (its own decision on the scores) with the logits
// divided by temperature, how many are right and wrong in each group of samples.
struct Sure {
  int right = 0, wrong = 0, samples = 0;
};

// members[m]: member m's logits; the scores are the mean of the members' softmax scores.
std::vector<Sure> sure_answers(const std::vector<std::vector<float>>& members,
                               const std::vector<int>& labels, const std::vector<int>& groups,
                               int group_count, int classes, double temperature) {
  // Empty groups put every sample in group 0; otherwise each entry must lie from 0 to group_count
  // - 1, since it indexes sure unchecked.
  std::vector<Sure> sure(group_count);
  std::vector<double> sum(classes);
  std::vector<float> scores(classes);
  for (size_t i = 0; i < labels.size(); ++i) {
    std::fill(sum.begin(), sum.end(), 0.0);
    for (const std::vector<float>& logits : members) {
      const float* row = logits.data() + i * classes;
      // With the top logit taken off, every exponent is at most 0 and the largest term is 1, so
      // large logits cannot overflow and total is never 0.
      const float top = *std::max_element(row, row + classes);
      double total = 0;
      for (int k = 0; k < classes; ++k) total += std::exp((row[k] - top) / temperature);
      for (int k = 0; k < classes; ++k) sum[k] += std::exp((row[k] - top) / temperature) / total;
    }
    for (int k = 0; k < classes; ++k) {
      scores[k] = static_cast<float>(sum[k] / static_cast<double>(members.size()));
    }
    Sure& group = sure[groups.empty() ? 0 : groups[i]];
    ++group.samples;
    const Decision decision = decide(scores.data());
    // An unsure answer still counts in samples, so it lowers the group's wrong share.
    if (!decision.confident) continue;
    ++(decision.best == labels[i] ? group.right : group.wrong);
  }
  return sure;
}

// Right answers that handglow acts on, less kWrongCost times the wrong ones.
double gain(const std::vector<Sure>& sure) {
  // 40 right and 1 wrong give 40 - 30 = 10; a second wrong one brings it to -20.
  double sum = 0;
  for (const Sure& group : sure) sum += group.right - kWrongCost * group.wrong;
  return sum;
}

double worst_wrong_share(const std::vector<Sure>& sure) {
  double worst = 0;
  for (const Sure& group : sure) {
    // A session number without samples is skipped, which avoids dividing by zero.
    if (group.samples > 0) worst = std::max(worst, static_cast<double>(group.wrong) / group.samples);
  }
  return worst;
}

}  // namespace

double fit_temperature(const std::vector<float>& logits, const std::vector<int>& labels,
                       int classes) {
  return fit_ensemble_temperature({logits}, labels, classes);
}

double fit_ensemble_temperature(const std::vector<std::vector<float>>& members,
                                const std::vector<int>& labels, int classes) {
  double chosen = 1, best = 0;
  for (int step = 0; step < kSteps; ++step) {
    const double temperature = temperature_at(step);
    const double now = gain(sure_answers(members, labels, {}, 1, classes, temperature));
    // Step 0 is taken whatever its gain, which may be negative; after it only a strictly better
    // gain wins, so ties keep the lower temperature.
    if (step == 0 || now > best) {
      best = now;
      chosen = temperature;
    }
  }
  return chosen;
}

double fit_temperature_each_session(const std::vector<float>& logits,
                                    const std::vector<int>& labels,
                                    const std::vector<int>& sessions, int classes) {
  return fit_ensemble_temperature_each_session({logits}, labels, sessions, classes);
}

double fit_ensemble_temperature_each_session(const std::vector<std::vector<float>>& members,
                                             const std::vector<int>& labels,
                                             const std::vector<int>& sessions, int classes) {
  const int count =
      sessions.empty() ? 1 : *std::max_element(sessions.begin(), sessions.end()) + 1;
  // No share exceeds 1, so starting at 2 lets step 0 set the fallback if it breaks the bound.
  double chosen = 1, best = 0, least_worst = 2;
  bool bounded = false;  // whether some temperature kept every session within the bound
  for (int step = 0; step < kSteps; ++step) {
    const double temperature = temperature_at(step);
    const std::vector<Sure> sure =
        sure_answers(members, labels, sessions, count, classes, temperature);
    const double worst = worst_wrong_share(sure), now = gain(sure);
    if (worst <= kSessionWrongBound) {
      // The first temperature within the bound replaces the fallback whatever its gain. With worst
      // shares of 0.10, 0.07 and 0.05, the first two only move the fallback and the third ends its
      // use.
      if (!bounded || now > best) {
        best = now;
        chosen = temperature;
      }
      bounded = true;
    } else if (!bounded && worst < least_worst) {
      least_worst = worst;
      chosen = temperature;
    }
  }
  return chosen;
}

SureAnswers sure_answers_at(const std::vector<std::vector<float>>& members,
                            const std::vector<int>& labels, int classes, double temperature) {
  const Sure sure = sure_answers(members, labels, {}, 1, classes, temperature).front();
  return {sure.right, sure.wrong};
}
