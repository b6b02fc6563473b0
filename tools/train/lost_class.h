// A model written that has lost a class: most often the class of no hand, a single white
// silhouette that every hand's silhouette lies near, whose margin the fitted temperature can take
// below 0.9 while the models that made the headline kept it. Such a model is trained again from
// other seeds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "confusion.h"
#include "sample_root.h"

// The model written is trained again at most this many times.
inline constexpr int kLostClassRetries = 2;

// The seed of the model written's training number attempt (0 first): --seed + attempt * 100.
uint64_t retry_seed(uint64_t seed, int attempt);

// A class the model written has lost, and by which rule.
struct LostClass {
  int label;
  bool blank;  // by the rule of the class of white silhouettes, not the held-out comparison
};

// The class the model written has lost, judged on its own training samples (own): one the
// held-out sessions' models recognised (class_lost_in_writing), or the class of white
// silhouettes (blank_class), of which it is sure of fewer than half. held_out empty: the latter only.
std::optional<LostClass> lost_class(const SampleRoot& root, const ConfusionMatrix& held_out,
                                    const ConfusionMatrix& own);

// After the model written's training number attempt: whether to train it again. When it has lost
// a class, says so on standard output with the seed of the next training, or after the last one
// warns on standard error that it may seldom recognise the class.
bool train_again_for_lost_class(const SampleRoot& root, const ConfusionMatrix& held_out,
                                const ConfusionMatrix& own, uint64_t seed, int attempt);
