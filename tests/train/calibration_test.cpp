// The temperature fitted on held-out logits: an overconfident model is made less sure, so that
// confidently wrong answers become rare while most confident right ones stay; a model that is
// not overconfident is left alone.
#include "calibration.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

namespace {

constexpr int kClasses = 6;

struct Sure {
  int right = 0, wrong = 0;
};

// How many of the samples handglow would act on, right and wrong, with the logits divided by t.
Sure sure_at(const std::vector<float>& logits, const std::vector<int>& labels, double t) {
  Sure sure;
  for (size_t i = 0; i < labels.size(); ++i) {
    const float* row = logits.data() + i * kClasses;
    int best = 0;
    for (int k = 1; k < kClasses; ++k) best = row[k] > row[best] ? k : best;
    double total = 0;
    for (int k = 0; k < kClasses; ++k) total += std::exp((row[k] - row[best]) / t);
    if (1 / total < 0.9) continue;
    ++(best == labels[i] ? sure.right : sure.wrong);
  }
  return sure;
}

// n samples: the right class's logit `right_margin` above the rest, or a wrong class's
// `wrong_margin` above the rest for a share `wrong` of them; margins spread by a normal.
void make(std::vector<float>& logits, std::vector<int>& labels, int n, double wrong,
          double right_margin, double wrong_margin, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> pick(0, 1);
  std::normal_distribution<double> spread(0, 1.5);
  for (int i = 0; i < n; ++i) {
    const int label = i % kClasses;
    const bool mistaken = pick(rng) < wrong;
    const int top = mistaken ? (label + 1) % kClasses : label;
    for (int k = 0; k < kClasses; ++k) {
      logits.push_back(k == top ? static_cast<float>((mistaken ? wrong_margin : right_margin) +
                                                     spread(rng))
                                : 0.0f);
    }
    labels.push_back(label);
  }
}

// The sure answers of made-up logits before and after the temperature fitted on them.
struct Fitted {
  Sure before, after;
  double t = 1;
};

Fitted fit_made(int n, double wrong, double right_margin, double wrong_margin, unsigned seed) {
  std::vector<float> logits;
  std::vector<int> labels;
  make(logits, labels, n, wrong, right_margin, wrong_margin, seed);
  Fitted fitted;
  fitted.before = sure_at(logits, labels, 1);
  fitted.t = fit_temperature(logits, labels, kClasses);
  fitted.after = sure_at(logits, labels, fitted.t);
  EXPECT_EQ(fit_temperature(logits, labels, kClasses), fitted.t) << "not the same for the same logits";
  return fitted;
}

TEST(Calibration, AnOverconfidentModelIsMadeLessSureWithoutLosingItsSureRightAnswers) {
  // A model right on 70% of another day's samples, nearly as sure of its mistakes as of the rest.
  const Fitted f = fit_made(3000, 0.3, 9, 5, 1);
  EXPECT_GT(f.t, 1.2);
  EXPECT_LE(f.t, kMaxTemperature);
  EXPECT_LT(f.after.wrong, f.before.wrong / 2) << "T " << f.t;
  EXPECT_GT(f.after.right, f.before.right / 2) << "T " << f.t;
}

// Right 19 times for each mistake and as sure of both: better than the odds of 9 that a score
// of 0.9 states, yet another day's mistakes come in runs that confirm a wrong gesture, so the
// fit gives up the sure answers with the mistakes.
TEST(Calibration, MistakesAsSureAsTheRightAnswersAreNotWorthKeeping) {
  const Fitted f = fit_made(3000, 0.05, 9, 9, 3);
  ASSERT_GT(f.before.right, 15 * f.before.wrong);
  EXPECT_LT(f.after.wrong, f.before.wrong / 10) << "T " << f.t;
}

TEST(Calibration, AModelThatIsNotOverconfidentKeepsItsScores) {
  std::vector<float> logits;
  std::vector<int> labels;
  make(logits, labels, 600, 0.02, 3, 0.5, 2);  // right nearly always, yet barely sure
  EXPECT_EQ(fit_temperature(logits, labels, kClasses), 1);
  EXPECT_EQ(fit_temperature({}, {}, kClasses), 1);
}

// One session as sure of its many mistakes as of its right answers, beside two that are rarely
// wrong: the pooled gain leaves it wrong more often than one frame in 20, each-session does
// not, and still keeps sure right answers.
TEST(Calibration, EachSessionKeepsEverySessionWithinTheBound) {
  std::vector<float> logits;
  std::vector<int> labels, sessions;
  for (int session = 0; session < 3; ++session) {
    if (session == 2) {
      make(logits, labels, 400, 0.3, 12, 9, 12);
    } else {
      make(logits, labels, 3000, 0.01, 7, 7, static_cast<unsigned>(10 + session));
    }
    sessions.resize(labels.size(), session);
  }
  const auto worst = [&](double t) {
    double share = 0;
    for (int session = 0; session < 3; ++session) {
      std::vector<float> l;
      std::vector<int> y;
      for (size_t i = 0; i < labels.size(); ++i) {
        if (sessions[i] != session) continue;
        l.insert(l.end(), logits.begin() + i * kClasses, logits.begin() + (i + 1) * kClasses);
        y.push_back(labels[i]);
      }
      share = std::max(share, static_cast<double>(sure_at(l, y, t).wrong) / y.size());
    }
    return share;
  };
  const double pooled = fit_temperature(logits, labels, kClasses);
  const double each = fit_temperature_each_session(logits, labels, sessions, kClasses);
  EXPECT_GT(worst(pooled), kSessionWrongBound) << "T " << pooled;
  EXPECT_LE(worst(each), kSessionWrongBound) << "T " << each;
  EXPECT_GT(each, pooled);
  EXPECT_GT(sure_at(logits, labels, each).right, static_cast<int>(labels.size()) / 40) << "T " << each;
  // Without sessions it is the pooled bound over all samples; with none, 1.
  EXPECT_LE(static_cast<double>(
                sure_at(logits, labels, fit_temperature_each_session(logits, labels, {}, kClasses))
                    .wrong) / labels.size(),
            kSessionWrongBound);
  EXPECT_EQ(fit_temperature_each_session({}, {}, {}, kClasses), 1);
}

// Two networks of another day, each sure of its own 30% of mistakes, seldom of the same ones:
// their mean is unsure where they disagree, so that the temperature fitted on it keeps more
// sure right answers for fewer sure mistakes than either member's own. One member is the single
// network's fit.
TEST(Calibration, TheMeanOfTwoNetworksIsSureOfFewerOfTheirMistakes) {
  std::vector<float> first, second;
  std::vector<int> labels, same;
  make(first, labels, 3000, 0.3, 9, 6, 1);
  make(second, same, 3000, 0.3, 9, 6, 2);
  ASSERT_EQ(labels, same);
  const std::vector<std::vector<float>> both{first, second};
  const double t = fit_ensemble_temperature(both, labels, kClasses);
  const SureAnswers mean = sure_answers_at(both, labels, kClasses, t);
  for (const std::vector<float>* one : {&first, &second}) {
    const double own = fit_temperature(*one, labels, kClasses);
    const SureAnswers alone = sure_answers_at({*one}, labels, kClasses, own);
    EXPECT_LT(mean.wrong, alone.wrong) << "T " << t << " against " << own;
    EXPECT_GT(mean.right - kWrongCost * mean.wrong, alone.right - kWrongCost * alone.wrong);
    EXPECT_EQ(fit_ensemble_temperature({*one}, labels, kClasses), own);
  }
}

}  // namespace
