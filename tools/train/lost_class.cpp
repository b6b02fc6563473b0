#include "lost_class.h"

#include <iostream>

#include "blank_samples.h"
#include "train_options.h"
#include "train_program.h"

namespace {

// "right and sure of X% of class C's own training samples, where the models of the held-out
// sessions were of Y% of theirs", or, lost by the rule of the class of white silhouettes,
// "..., fewer than half of a class nearly all white (...)": the rule that found it lost, since
// the held-out models may have been unsure of that class too.
std::string lost_class_text(const LostClass& lost, const ConfusionMatrix& own,
                            const ConfusionMatrix& held_out) {
  const int label = lost.label;
  const std::string own_share = "right and sure of " +
                                percent(own.count(label, label), own.samples(label)) +
                                " of class " + std::to_string(label) + "'s own training samples";
  if (lost.blank) {
    return own_share + ", fewer than half of a class nearly all white (frames of nothing warm, "
                       "which a model must be sure of)";
  }
  return own_share + ", where the models of the held-out sessions were of " +
         percent(held_out.count(label, label), held_out.samples(label)) + " of theirs";
}

}  // namespace

uint64_t retry_seed(uint64_t seed, int attempt) {
  return seed + kRetrySeedStep * static_cast<uint64_t>(attempt);
}

std::optional<LostClass> lost_class(const SampleRoot& root, const ConfusionMatrix& held_out,
                                    const ConfusionMatrix& own) {
  if (const auto label = class_lost_in_writing(held_out, own)) return LostClass{*label, false};
  // Four in five of the class's samples are one silhouette: sure of fewer than half of them
  // means that one is not.
  const auto blank = blank_class(root);
  if (blank && 2 * own.count(*blank, *blank) < own.samples(*blank)) return LostClass{*blank, true};
  return std::nullopt;
}

bool train_again_for_lost_class(const SampleRoot& root, const ConfusionMatrix& held_out,
                                const ConfusionMatrix& own, uint64_t seed, int attempt) {
  const auto lost = lost_class(root, held_out, own);
  if (!lost) return false;
  if (attempt == kLostClassRetries) {
    std::cerr << kProgram << ": warning: the model written is "
              << lost_class_text(*lost, own, held_out) << ", trained from "
              << kLostClassRetries + 1 << " seeds: it may seldom recognise class " << lost->label
              << " whatever the headline says\n";
    return false;
  }
  std::cout << "the model written was " << lost_class_text(*lost, own, held_out)
            << ": trained again from seed " << retry_seed(seed, attempt + 1) << "\n";
  return true;
}
