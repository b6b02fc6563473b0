/*
 * Gathers best_class's outputs, the class, its score and its verdict, into one value.
 */
#include "decision.h"

#include "gesture.h"

Decision decide(const float* scores) {
  Decision decision{0, 0.0f, false};
  decision.confident = best_class(scores, &decision.best, &decision.score);
  return decision;
}
