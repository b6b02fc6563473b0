/*
 * Exports the trained networks to a TensorFlow Lite file, runs that file on the checked samples,
 * and refuses it unless its scores agree with libtorch's. The file stays under its temporary name
 * throughout; committing it is left to the caller. The figures returned come from the exported
 * model, so what is reported is what the file does. The remaining functions word failures that
 * likewise leave the old model in place.
 */
#include "written_model.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "judged_samples.h"
#include "model_window.h"
#include "printable.h"
#include "recording_root.h"
#include "standard_output.h"
#include "tflite_export.h"
#include "tflite_scorer.h"
#include "train_program.h"
#include "trainer.h"

namespace {

// The failure text in write_model spells this value out, so the two have to change together.
constexpr double kTolerance = 1e-4;  // the largest score difference TensorFlow Lite may show

Check check_model(const std::string& path, std::vector<GestureNet>& members,
                  const std::vector<Sample>& samples, const std::vector<int>& indices) {
  TfliteScorer scorer(path);
  // Made contiguous because the scores are read through a raw pointer, row after row: with six
  // classes, class 3 of the third sample is at 2 * 6 + 3 = 15. The tensor must outlive that
  // pointer.
  const torch::Tensor expected = scores_of(members, inputs_of(samples, indices)).contiguous();
  const float* torch_scores = expected.data_ptr<float>();
  Check check;
  for (size_t i = 0; i < indices.size(); ++i) {
    const Sample& sample = samples[indices[i]];
    const auto scores = scorer.score(sample.silhouette);
    for (int k = 0; k < kGestureClasses; ++k) {
      const double difference = std::abs(static_cast<double>(scores[k]) -
                                         torch_scores[i * kGestureClasses + k]);
      // Written so that a score that is not a number counts as the worst difference.
      if (!(difference <= check.largest_difference)) {
        // Infinity is stored instead of NaN because every comparison with NaN is false: the next
        // ordinary difference would replace it and hide the bad score.
        check.largest_difference = std::isnan(difference) ? INFINITY : difference;
        check.worst_sample = sample.path;
      }
    }
    add_judged(check.judged, sample.label, scores.data());
  }
  check.invoke_ms = scorer.mean_invoke_ms();
  return check;
}

}  // namespace

Check write_model(std::vector<GestureNet> members, const SampleRoot& root,
                  const std::vector<int>& checked, const std::string& checked_name,
                  const PendingFile& file, const std::string& path) {
  TfliteModel model = to_tflite(members);
  // Metadata has to be added before the write below, which puts the model on disk.
  if (const std::string windows = recorded_windows(); !windows.empty()) {
    model.add_metadata(kWindowMetadataName, windows);
  }
  if (!model.write(file.temporary())) {
    throw Failure("cannot write " + printable(path) + ": " + strerror(errno));
  }
  Check check;
  // Whatever stops the file from loading or running becomes a Failure that also says the old model
  // is untouched.
  try {
    check = check_model(file.temporary(), members, root.samples, checked);
  } catch (const std::exception& e) {
    throw Failure(std::string("the written model cannot be run: ") + e.what() + "; " +
                  printable(path) + " left as it was");
  }
  printf("TensorFlow Lite against libtorch on %zu %s: largest score difference %.3g\n",
         checked.size(), checked_name.c_str(), check.largest_difference);
  // Negated like the test in check_model, so a NaN would fail as well; 5e-5 passes and 3e-4 is
  // refused.
  if (!(check.largest_difference <= kTolerance)) {
    char difference[32];
    snprintf(difference, sizeof difference, "%.3g", check.largest_difference);
    throw Failure(std::string("the written model does not score as the trained network: ") +
                  "a difference of " + difference + " on " + printable(check.worst_sample) +
                  " (at most 1e-4 allowed); " + printable(path) + " left as it was");
  }
  printf("mean Invoke time: %.3f ms\n", check.invoke_ms);
  return check;
}

void check_report_written(const TrainOptions& options) {
  if (const std::string why = standard_output_failure(); !why.empty()) {
    throw Failure("cannot write standard output: " + why + "; " + printable(options.output) +
                  " left as it was");
  }
}

// Reads errno as it stands, so it must be called directly after the failed write, before another
// call can change it.
std::string picture_failure(const TrainOptions& options) {
  return "cannot write " + printable(options.png) + ": " + strerror(errno) + "; " +
         printable(options.output) + " left as it was";
}
