#include "sessions_left_out.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <iterator>
#include <memory>
#include <string>
#include <system_error>
#include <utility>

#include "calibration_step.h"
#include "confusion.h"
#include "headline.h"
#include "judged_samples.h"
#include "lost_class.h"
#include "near_bound.h"
#include "network_training.h"
#include "output_file.h"
#include "output_paths.h"
#include "printable.h"
#include "report_image.h"
#include "session_rooms.h"
#include "train_program.h"
#include "training_samples.h"
#include "written_model.h"

namespace {

// Whether some fold holds out only the latest samples of a session alone in its room.
bool some_session_alone(const std::vector<Fold>& folds) {
  return std::any_of(folds.begin(), folds.end(), [](const Fold& fold) { return fold.latest_only; });
}

// Leaves each session out in turn; see run_leaving_sessions_out.
void describe_folds(const SampleRoot& root, const std::vector<int>& numbers,
                    const std::vector<Fold>& folds, const TrainOptions& options) {
  const bool some_alone = some_session_alone(folds);
  std::cout << "validating by leaving one session out: " << folds.size()
            << " models, each trained without one session"
            << (some_alone ? " (a session alone in its room: without its latest samples)" : "")
            << " and scored on it; then the model written, trained on all "
            << root.sessions.size() << " sessions (seed " << options.seed << ", "
            << thread_count(options.threads) << ")\n";
  const std::vector<int> every = every_sample(root);
  Split pooled;  // validation: every sample some fold validates
  for (const Fold& fold : folds) {
    pooled.validation.insert(pooled.validation.end(), fold.split.validation.begin(),
                             fold.split.validation.end());
  }
  std::sort(pooled.validation.begin(), pooled.validation.end());
  std::set_difference(every.begin(), every.end(), pooled.validation.begin(),
                      pooled.validation.end(), std::back_inserter(pooled.train));
  const auto classes = describe_split(root.samples, numbers, pooled);
  const auto sessions = sessions_per_class(root.samples);
  std::cout << "per class, each count of samples followed by its distinct silhouettes:\n"
            << "class  samples  distinct  sessions  validated  distinct\n";
  for (int label = 0; label < kGestureClasses; ++label) {
    const ClassSplit& c = classes[label];
    printf("%5d  %7d  %8d  %8d  %9d  %8d\n", label, c.samples, c.distinct, sessions[label],
           c.validation, c.validation_distinct);
  }
  fflush(stdout);
  for (int label = 0; label < kGestureClasses; ++label) {
    if (sessions[label] != 1) continue;
    std::string session;
    for (const Sample& sample : root.samples) {
      if (sample.label == label) session = printable(root.sessions[sample.session]);
    }
    std::cout << "class " << label << " is held by one session only (" << session
              << "): validated on its latest samples (--validation, " << options.validation
              << "), a figure of the same session that reads high on another day\n";
  }
  for (const Fold& fold : folds) {
    if (!fold.latest_only) continue;
    std::cout << printable(root.sessions[fold.session]) << " is the only session of its room (window "
              << window_text(*session_windows(root.samples, static_cast<int>(root.sessions.size()))
                                  [static_cast<size_t>(fold.session)])
              << "): validated on its latest samples (--validation, " << options.validation
              << "), since the model written has seen that room; a figure of the same session, "
                 "which says little of another day there\n";
  }
  warn_thin_validation(classes, options);
}

// What the headline's meaning leaves out: a class that one session alone holds was scored on
// that session's latest samples, which read high on another day.
std::string classes_of_one_session(const SampleRoot& root) {
  const auto sessions = sessions_per_class(root.samples);
  std::string classes;
  int count = 0;
  for (int label = 0; label < kGestureClasses; ++label) {
    if (sessions[label] != 1) continue;
    classes += (classes.empty() ? "" : ", ") + std::to_string(label);
    ++count;
  }
  if (count == 0) return "";
  return std::string(count == 1 ? "; but class " : "; but classes ") + classes +
         (count == 1 ? ", held by one session only, was" : ", each held by one session only, were") +
         " scored on its latest samples, which read high on another day: record " +
         (count == 1 ? "it" : "them") + " in a second session";
}

// The written model of a run leaving sessions out: every sample, the epochs the folds kept, the
// folds' calibration; its training's history. A model that has lost a class is trained again
// (lost_class.h).
std::vector<EpochStats> train_all(const SampleRoot& root, int epochs_kept, size_t folds,
                                  double temperature, const ConfusionMatrix& held_out,
                                  const TrainOptions& options, const PendingFile& model_file) {
  TrainOptions final_options = options;
  final_options.epochs = static_cast<int>(
      std::lround(static_cast<double>(epochs_kept) / static_cast<double>(folds)));
  std::cout << "the model written: trained on all " << root.samples.size() << " samples for "
            << final_options.epochs << " epochs";
  if (options.epoch_choice != EpochChoice::last) std::cout << ", the mean of the folds' kept epochs";
  std::cout << "\n";
  const std::vector<int> all = every_sample(root);
  for (int attempt = 0;; ++attempt) {
    final_options.seed = retry_seed(options.seed, attempt);
    Members members = train_members(root, {all, {}}, final_options);
    for (GestureNet& net : members.nets) divide_logits(net, temperature);
    bound_to_training(members.nets, root, all, options);
    describe_bound(members.nets.front());
    const Check check =
        write_model(members.nets, root, all, "training samples", model_file, options.output);
    if (!train_again_for_lost_class(root, held_out, check.judged, options.seed, attempt)) {
      return members.first.history;
    }
  }
}

// What a fold trained without, as its line and the kept models' line name it.
std::string fold_label(const Fold& fold, const std::string& session) {
  return fold.latest_only ? "the latest samples of " + session : "without " + session;
}

}  // namespace

int run_leaving_sessions_out(const SampleRoot& root, const std::vector<int>& numbers,
                             const std::vector<Fold>& folds, const TrainOptions& options) {
  describe_folds(root, numbers, folds, options);
  if (!options.fold_models.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options.fold_models, error);
    if (error) {
      throw Failure("cannot make " + printable(options.fold_models) + ": " + error.message());
    }
  }
  std::vector<Members> nets;  // each fold's members
  std::vector<EpochStats> last_history;  // the last fold's, for the picture of an ensemble
  int epochs_kept = 0;
  for (size_t k = 0; k < folds.size(); ++k) {
    const std::string session = printable(root.sessions[folds[k].session]);
    std::cout << "fold " << k + 1 << " of " << folds.size() << ": " << fold_label(folds[k], session)
              << ", training on " << folds[k].split.train.size()
              << ", validating on " << folds[k].split.validation.size() << "\n";
    // Each fold starts as a training of its sessions alone, from the run's seeds.
    nets.push_back(train_members(root, folds[k].split, options));
    epochs_kept += nets.back().first.chosen_epoch;
    last_history = nets.back().first.history;
  }
  const double temperature = calibrate(nets, root, folds, options);

  // Made before the fold models, so that the signal handler's slots hold the model's and the
  // picture's temporary files however many sessions wait beside them.
  PendingFile model_file(options.output), picture_file(options.png);
  // Committed with the model, once it is whole: a run that fails or is ended before then leaves
  // the fold models of the run before, which match the model it left.
  std::vector<std::unique_ptr<PendingFile>> kept_folds;
  std::string kept_names;  // each kept fold model and the session it scored, for the user
  ConfusionMatrix pooled, unbound;
  std::vector<std::pair<std::string, ConfusionMatrix>> per_session;
  for (size_t k = 0; k < folds.size(); ++k) {
    for (GestureNet& net : nets[k].nets) divide_logits(net, temperature);
    unbound.merge(judged_by(nets[k].nets, root.samples, folds[k].split.validation));
    bound_to_training(nets[k].nets, root, folds[k].split.train, options);
    const std::string path = fold_file_path(options.fold_models, folds[k].session);
    auto fold_file = std::make_unique<PendingFile>(path);
    const std::string session = printable(root.sessions[folds[k].session]);  // as printed
    const Check check = write_model(nets[k].nets, root, folds[k].split.validation,
                                    "held-out samples of " + session, *fold_file, path);
    if (!options.fold_models.empty()) {
      kept_folds.push_back(std::move(fold_file));
      kept_names += (kept_names.empty() ? "" : ", ") + printable(path) + " (" +
                    fold_label(folds[k], session) + ")";
    }
    per_session.emplace_back(
        folds[k].latest_only ? session + " (its latest samples)" : session,
        check.judged);
    pooled.merge(check.judged);
  }

  std::vector<EpochStats> history;
  if (options.ensemble_folds) {
    std::cout << "the model written: the mean of the " << folds.size()
              << " fold models' scores, each calibrated alike\n";
    history = last_history;
    std::vector<GestureNet> every;
    for (const Members& fold : nets) every.insert(every.end(), fold.nets.begin(), fold.nets.end());
    write_model(every, root, every_sample(root), "training samples", model_file, options.output);
  } else {
    history = train_all(root, epochs_kept, folds.size(), temperature, pooled, options, model_file);
  }

  const bool some_alone = some_session_alone(folds);
  std::cout << "each session scored by the model trained without it"
            << (some_alone ? " (a session alone in its room: without its latest samples)" : "")
            << ":\n";
  for (const auto& [session, judged] : per_session) print_session_figure(std::cout, session, judged);
  if (options.near_pixels >= 0) {
    describe_bound_cost(unbound, pooled, options.near_pixels, "held-out samples");
  }
  // Sessions of one room say nothing of another: the bound chosen for that leaves the model
  // unsure there, which no held-out session shows.
  const bool one_room = options.near_auto && options.near_pixels >= 0;
  const std::string meaning =
      some_alone ? "this is the figure to expect on another day in a room that training has seen, "
                   "but of a session alone in its room it is of its latest samples, which say "
                   "little of another day there: record a second session in each room for a "
                   "figure that predicts one"
      : one_room ? "this is the figure to expect on another day in the same room: no session was "
                   "scored by a model that had seen it; in another room expect fewer sure answers"
                 : "this is the figure to expect on another day: no session was scored by a model "
                   "that had seen it";
  print_headline(std::cout, pooled, meaning + classes_of_one_session(root));
  print_few_sure_hint(std::cout, pooled);
  if (!write_report_image(picture_file.temporary(), history, pooled, "held-out samples")) {
    throw Failure(picture_failure(options));
  }
  check_report_written(options);
  model_file.commit();
  picture_file.commit();
  for (const auto& fold_file : kept_folds) fold_file->commit();
  // Nothing else of the report names them or says which session each one scores.
  if (!kept_names.empty()) std::cout << "kept the held-out sessions' models: " << kept_names << "\n";
  return 0;
}
