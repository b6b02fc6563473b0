/*
 * Counts network scores as decisions: judged_by scores the chosen samples in one batch and passes
 * each row to add_judged, which drops the best class unless the decision is confident.
 */
#include "judged_samples.h"

#include "decision.h"
#include "trainer.h"

void add_judged(ConfusionMatrix& judged, int label, const float* scores) {
  const Decision decision = decide(scores);
  judged.add(label, decision.confident ? decision.best : ConfusionMatrix::kNotConfident);
}

ConfusionMatrix judged_by(std::vector<GestureNet>& members, const std::vector<Sample>& samples,
                          const std::vector<int>& indices) {
  ConfusionMatrix judged;
  if (indices.empty()) return judged;
  // Made contiguous because the rows are read through a raw pointer, sample i's starting at i *
  // kGestureClasses.
  const torch::Tensor scores = scores_of(members, inputs_of(samples, indices)).contiguous();
  const float* s = scores.data_ptr<float>();
  for (size_t i = 0; i < indices.size(); ++i) {
    add_judged(judged, samples[indices[i]].label, s + i * kGestureClasses);
  }
  return judged;
}
