/*
 * Trains on one split of the samples and writes the model with a picture of its figures. Each
 * attempt trains the members, calibrates them, bounds them, writes the model under a temporary
 * name and then looks for a lost class, which may start another attempt. The order matters: each
 * step changes the networks that the next one judges or writes. Both files take their final names
 * only after the report has been written, so a failure before that leaves the earlier ones in
 * place.
 */
#include "within_sessions.h"

#include <iostream>
#include <string>

#include "calibration_inputs.h"
#include "calibration_step.h"
#include "headline.h"
#include "judged_samples.h"
#include "lost_class.h"
#include "near_bound.h"
#include "network_training.h"
#include "output_file.h"
#include "report_image.h"
#include "train_program.h"
#include "training_samples.h"
#include "written_model.h"

namespace {

const char* const kSameSession =
    "this figure is of the same session(s) as training and reads high on another day: record a "
    "second session (at another hour or on another day) and train on both for a figure that "
    "predicts one";

// The headline of a training within sessions, the bound's cost and the picture.
void report_within_sessions(const SampleRoot& root, const Split& split, const TrainOptions& options,
                            const std::vector<EpochStats>& history, const ConfusionMatrix& unbound,
                            const Check& check, const char* checked_name, bool bound,
                            const PendingFile& picture_file) {
  // This default is left for a time split of one session, and for --split=session when it fell
  // back to the latest samples. An empty validation side is tested first, because then the figure
  // comes from training samples whatever the kind of split.
  std::string meaning = kSameSession;
  if (split.validation.empty()) {
    meaning = "these are the training samples (--validation=0): the figure says nothing of "
              "another day";
  } else if (options.split == SplitKind::random) {
    meaning = "a random pick validates on copies of training frames: the figure reads high "
              "even within the session";
  } else if (options.split == SplitKind::time && root.sessions.size() > 1) {
    meaning = "this figure is of the sessions trained on and reads high on another day: "
              "--split=session (the default) scores each session with a model that never saw it";
  }
  // unbound and check.judged cover the same samples before and after the bound, so their
  // difference is what the bound costs.
  if (bound) {
    describe_bound_cost(unbound, check.judged, options.near_pixels,
                        std::string(checked_name) + " samples");
  }
  print_headline(std::cout, check.judged, meaning);
  // The picture goes to its temporary name, and a failure throws before the caller commits either
  // file.
  if (!write_report_image(picture_file.temporary(), history, check.judged,
                          std::string(checked_name) + " samples")) {
    throw Failure(picture_failure(options));
  }
}

}  // namespace

int run_within_sessions(const SampleRoot& root, const std::vector<int>& numbers,
                        const TrainOptions& options) {
  if (options.split == SplitKind::session) {
    std::cout << (root.sessions.size() == 1
                      ? "one session: validating on its latest samples, for there is no other "
                        "session to score a model on\n"
                      : "no class is held by two sessions: validating on the latest samples of "
                        "each session instead\n");
  }
  // Split once, outside the loop and with the seed as given: every attempt trains and validates on
  // the same samples, and only the training seed changes.
  const Split split = split_root(root, numbers, options);
  // Both files whole under temporary names first: a failure leaves the old model and picture.
  PendingFile model_file(options.output), picture_file(options.png);
  // Without validation samples the written model is checked on the training samples.
  const std::vector<int>& checked = split.validation.empty() ? split.train : split.validation;
  const char* const checked_name = split.validation.empty() ? "training" : "validation";
  TrainOptions attempt_options = options;
  // The loop has no limit of its own; it ends by the return below or by an exception, and
  // train_again_for_lost_class is told the attempt number to decide on another round.
  for (int attempt = 0;; ++attempt) {
    // Derived from the original seed and the attempt number, not from the previous attempt's seed.
    attempt_options.seed = retry_seed(options.seed, attempt);
    Members members = train_members(root, split, attempt_options);
    // Another day's shifts, made on the validation samples' frames, stand in for a session that
    // training did not see.
    std::vector<torch::Tensor> held_logits;
    // Overwritten for each network. Only the logits are collected per network; the labels and the
    // varied count are taken from the last call, which relies on every call having had the same
    // samples and options.
    CalibrationSamples held;
    if (options.calibrate_on_variations && !split.validation.empty()) {
      for (GestureNet& net : members.nets) {
        held = calibration_samples(net, root.samples, split.validation, options, 0);
        held_logits.push_back(held.logits);
      }
    }
    // One temperature is fitted on the logits of all members and applied to each. Dividing logits
    // by a positive number keeps a network's order of classes and changes only how sure it is.
    if (held.varied > 0) {
      const double temperature = fit_and_report(held_logits, held.labels, {}, held.varied, options,
                                                "validation samples");
      for (GestureNet& net : members.nets) divide_logits(net, temperature);
    } else {
      std::cout << "calibration: none, for it needs a session that training did not see"
                << (options.calibrate_on_variations ? " or frames to vary" : "") << "\n";
    }
    // Judged after the calibration and before the bound, to serve as the baseline for the bound's
    // cost.
    const ConfusionMatrix unbound = judged_by(members.nets, root.samples, checked);
    // Given the training side alone, so validation samples are not counted among what the networks
    // have seen.
    bound_to_training(members.nets, root, split.train, options);
    describe_bound(members.nets.front());
    const Check check =
        write_model(members.nets, root, checked, std::string(checked_name) + " samples",
                    model_file, options.output);
    // The model validated is the one written: only the class of white silhouettes is judged.
    if (train_again_for_lost_class(root, {}, judged_by(members.nets, root.samples, split.train),
                                   options.seed, attempt)) {
      // Nothing has been committed yet, so this attempt leaves only a temporary file, and the next
      // one writes under the same name.
      continue;
    }
    report_within_sessions(root, split, options, members.first.history, unbound, check,
                           checked_name, members.nets.front()->near.on(), picture_file);
    // Comes after the last line of the report and before the commits, so that a report that could
    // not be written keeps the old model.
    check_report_written(options);
    model_file.commit();
    picture_file.commit();
    return 0;
  }
}
