/*
 * Gathers the logits of held-out samples from every fold, fits one temperature on them and prints
 * what it changes. calibrate lines up each member's logits with one shared list of labels and fold
 * numbers, then hands them to fit_and_report, which copies the tensors into plain vectors for the
 * fitting functions. Row i must mean the same sample in every member, in labels and in held_by.
 */
#include "calibration_step.h"

#include <cstdio>
#include <iostream>

#include "calibration.h"
#include "calibration_inputs.h"
#include "confusion.h"

namespace {

// Each member's logits of the same samples, as the calibration takes them.
std::vector<std::vector<float>> member_values(const std::vector<torch::Tensor>& logits) {
  std::vector<std::vector<float>> values;
  for (const torch::Tensor& member : logits) {
    // The copy below walks memory in a straight line, so the rows must lie one after another; this
    // handle also keeps the storage alive until the copy is done.
    const torch::Tensor all = member.contiguous();
    values.emplace_back(all.data_ptr<float>(), all.data_ptr<float>() + all.numel());
  }
  return values;
}

}  // namespace

double fit_and_report(const std::vector<torch::Tensor>& logits, const std::vector<int>& labels,
                      const std::vector<int>& held_by, int varied, const TrainOptions& options,
                      const char* samples_name) {
  const std::vector<std::vector<float>> values = member_values(logits);
  const double temperature =
      options.calibrate_each_session
          ? fit_ensemble_temperature_each_session(values, labels, held_by, kGestureClasses)
          : fit_ensemble_temperature(values, labels, kGestureClasses);
  if (options.calibrate_each_session) {
    std::cout << "calibration: the temperature keeping every held-out session at most "
              << 100 * kSessionWrongBound << "% confidently wrong where one does\n";
  }
  if (varied > 0) {
    std::cout << "calibration: on the " << samples_name << " and a variation of each of their "
              << varied << " frames as another day may bring it\n";
  }
  // A temperature of 1 leaves the logits as they are, so both counts come from the same samples
  // and differ only by the division.
  const SureAnswers before = sure_answers_at(values, labels, kGestureClasses, 1),
                    after = sure_answers_at(values, labels, kGestureClasses, temperature);
  const int n = static_cast<int>(labels.size());
  // The shares below count the variations too, so they differ from the held-out figures later.
  printf("calibration: the logits divided by %.2f, fitted on the %s%s; right with a "
         "score of 0.9 or more %s before, %s after; confident and wrong %s before, %s after\n",
         temperature, samples_name, varied > 0 ? " and their variations" : "",
         percent(before.right, n).c_str(), percent(after.right, n).c_str(),
         percent(before.wrong, n).c_str(), percent(after.wrong, n).c_str());
  return temperature;
}

double calibrate(std::vector<Members>& folds_members, const SampleRoot& root,
                 const std::vector<Fold>& folds, const TrainOptions& options) {
  // Indexed by member first, then by fold, so that each member's pieces can be joined in fold
  // order.
  std::vector<std::vector<torch::Tensor>> logits(options.members);
  std::vector<int> labels, held_by;
  int varied = 0;
  for (size_t k = 0; k < folds.size(); ++k) {
    for (int j = 0; j < options.members; ++j) {
      // The salt is the fold's number and not the member's, so the members of a fold are given the
      // same variations.
      CalibrationSamples fold = calibration_samples(folds_members[k].nets[j], root.samples,
                                                    folds[k].split.validation, options, k);
      logits[j].push_back(fold.logits);
      // The members of a fold share its samples, so labels are taken from the first alone. With 3
      // folds of 100 samples and 4 members, each member ends with 300 rows against 300 labels, not
      // 1200.
      if (j > 0) continue;
      varied += fold.varied;
      held_by.insert(held_by.end(), fold.labels.size(), static_cast<int>(k));
      labels.insert(labels.end(), fold.labels.begin(), fold.labels.end());
    }
  }
  std::vector<torch::Tensor> members;
  // Joins along the rows, in the order the labels were added; torch::cat needs at least one fold.
  for (const std::vector<torch::Tensor>& member : logits) members.push_back(torch::cat(member));
  return fit_and_report(members, labels, held_by, varied, options, "held-out samples");
}
