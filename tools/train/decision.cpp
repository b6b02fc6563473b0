#include "decision.h"

#include "gesture.h"

namespace {
constexpr double kConfident = 0.9;
}  // namespace

Decision decide(const float* scores) {
  Decision decision{0, scores[0], false};
  for (int k = 1; k < kGestureClasses; ++k) {
    if (scores[k] > decision.score) {
      decision.best = k;
      decision.score = scores[k];
    }
  }
  decision.confident = static_cast<double>(decision.score) >= kConfident;
  return decision;
}
