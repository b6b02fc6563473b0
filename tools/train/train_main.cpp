// handglow-train SAMPLE_ROOT... OUTPUT.tflite [OPTION...]: trains the gesture model on captured
// samples, writes it as a .tflite file and checks that TensorFlow Lite scores it as trained.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <algorithm>
#include <utility>
#include <filesystem>
#include <iterator>
#include <array>
#include <iostream>
#include <opencv2/core.hpp>
#include <string>

#include "calibration.h"
#include "calibration_inputs.h"
#include "standard_descriptors.h"
#include "confusion.h"
#include "decision.h"
#include "headline.h"
#include "network.h"
#include "output_file.h"
#include "output_paths.h"
#include "printable.h"
#include "recording_root.h"
#include "report_image.h"
#include "sample_root.h"
#include "session_rooms.h"
#include "shift_choice.h"
#include "split.h"
#include "tflite_export.h"
#include "tflite_scorer.h"
#include "train_options.h"
#include "trainer.h"
#include "model_window.h"
#include "near_choice.h"
#include "window_record.h"

namespace {

const char* const kProgram = "handglow-train";
constexpr double kTolerance = 1e-4;  // the largest score difference TensorFlow Lite may show
// Fewer distinct silhouettes than this in a class, and the model has little to learn from.
constexpr int kFewDistinct = 10;

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "1 thread", "4 threads".
std::string thread_count(int threads) {
  return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

// One sample's scores judged as handglow judges a frame: its confident class, or none.
void add_judged(ConfusionMatrix& judged, int label, const float* scores) {
  const Decision decision = decide(scores);
  judged.add(label, decision.confident ? decision.best : ConfusionMatrix::kNotConfident);
}

// What the written model scores compared with what the network scored.
struct Check {
  double largest_difference = 0;
  std::string worst_sample;
  ConfusionMatrix judged;  // as handglow judges a frame: confident classes only
  double invoke_ms = 0;  // the mean time of one Invoke
};

Check check_model(const std::string& path, std::vector<GestureNet>& members,
                  const std::vector<Sample>& samples, const std::vector<int>& indices) {
  TfliteScorer scorer(path);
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
        check.largest_difference = std::isnan(difference) ? INFINITY : difference;
        check.worst_sample = sample.path;
      }
    }
    add_judged(check.judged, sample.label, scores.data());
  }
  check.invoke_ms = scorer.mean_invoke_ms();
  return check;
}

SampleRoot read_roots(const std::vector<std::string>& paths) {
  SampleRoot root = read_sessions(paths, kProgram, std::cerr);
  std::cout << root.samples.size() << " samples in " << paths.size() << " session(s) ("
            << class_counts(root) << ")\n";
  for (int label = 0; label < kGestureClasses; ++label) {
    if (root.per_class[label] == 0) {
      std::cerr << kProgram << ": warning: class " << label
                << " has no samples; the model will never recognise it\n";
    }
  }
  return root;
}

std::vector<int> every_sample(const SampleRoot& root) {
  std::vector<int> all(root.samples.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  return all;
}

// Warnings about classes with little to learn from: few distinct silhouettes, a session's
// class that is one silhouette throughout, a class that is white throughout.
void warn_thin_classes(const SampleRoot& root, const std::vector<int>& numbers) {
  const auto classes = describe_split(root.samples, numbers, {every_sample(root), {}});
  for (const std::string& session : uniform_sessions(root.samples, numbers, root.sessions)) {
    std::cerr << kProgram << ": warning: " << session << " are all the same silhouette\n";
  }
  // A class whose every silhouette is white shows nothing warm: "no hand", or a window too
  // high for the hand.
  std::array<bool, kGestureClasses> blank;
  blank.fill(true);
  for (const Sample& sample : root.samples) {
    if (blank[sample.label] &&
        static_cast<size_t>(cv::countNonZero(sample.silhouette)) != sample.silhouette.total()) {
      blank[sample.label] = false;
    }
  }
  for (int label = 0; label < kGestureClasses; ++label) {
    const ClassSplit& c = classes[label];
    if (c.samples > 0 && c.distinct < kFewDistinct && blank[label]) {
      std::cerr << kProgram << ": warning: class " << label << " has only " << c.distinct
                << " distinct silhouette(s) in " << c.samples
                << " samples, all white: right for a class of no hand; for a hand the window"
                   " is too high for it (handglow-window finds one)\n";
    } else if (c.samples > 0 && c.distinct < kFewDistinct) {
      std::cerr << kProgram << ": warning: class " << label << " has only " << c.distinct
                << " distinct silhouette(s) in " << c.samples
                << " samples: capture it in more sessions, moving the hand a little\n";
    }
  }
}

// Warnings about a class whose validation says little: none at all, or fewer than
// kFewDistinct distinct silhouettes in a class that has more.
void warn_thin_validation(const std::array<ClassSplit, kGestureClasses>& classes,
                          const TrainOptions& options) {
  for (int label = 0; label < kGestureClasses; ++label) {
    const ClassSplit& c = classes[label];
    if (c.samples > 0 && c.validation == 0 && options.validation > 0) {
      std::cerr << kProgram << ": warning: class " << label
                << " is not validated: its latest samples are copies of earlier ones\n";
    } else if (c.validation > 0 && c.validation_distinct < kFewDistinct &&
               c.distinct >= kFewDistinct) {
      std::cerr << kProgram << ": warning: class " << label << " is validated on only "
                << c.validation_distinct << " distinct silhouette(s) (" << c.validation
                << " samples): its figure says little; record more of it\n";
    }
  }
}

// The split of time or random, with what each class holds on either side, the share validated
// and why it differs from --validation.
Split split_root(const SampleRoot& root, const std::vector<int>& numbers,
                 const TrainOptions& options) {
  std::vector<int> labels;
  for (const Sample& sample : root.samples) labels.push_back(sample.label);
  const Split split =
      options.split == SplitKind::random
          ? stratified_split(labels, kGestureClasses, options.validation, options.seed)
          : time_split(root.samples, numbers, options.validation);
  if (options.split == SplitKind::random) {
    std::cout << "validating on a random pick: optimistic, since copies of the validation "
                 "frames are in training\n";
  } else {
    std::cout << "validating on the latest samples of each session and class; no copy of them "
                 "is in training\n";
  }
  const auto classes = describe_split(root.samples, numbers, split);
  std::cout << "per class, each count of samples followed by its distinct silhouettes:\n"
            << "class  samples  distinct  training  distinct  validation  distinct\n";
  for (int label = 0; label < kGestureClasses; ++label) {
    const ClassSplit& c = classes[label];
    printf("%5d  %7d  %8d  %8d  %8d  %10d  %8d\n", label, c.samples, c.distinct, c.train,
           c.train_distinct, c.validation, c.validation_distinct);
  }
  fflush(stdout);
  warn_thin_validation(classes, options);
  const double share = static_cast<double>(split.validation.size()) /
                       static_cast<double>(root.samples.size());
  char shares[96];
  snprintf(shares, sizeof shares, "%.1f%% of the samples, where --validation asks for %g%%",
           100 * share, 100 * options.validation);
  std::cout << "training on " << split.train.size() << ", validating on "
            << split.validation.size() << " (" << shares;
  // The copy rule moves whole runs of copies; fewer when the latest samples repeat earlier
  // silhouettes, as a capture's runs of one sensor frame do.
  if (options.split != SplitKind::random && std::abs(share - options.validation) > 0.01) {
    std::cout << ": the copies of a silhouette all go to the side that holds most of them";
    if (share < options.validation) std::cout << ", and the latest samples repeat earlier ones";
  }
  std::cout << "; seed " << options.seed << ", " << thread_count(options.threads) << ")\n";
  return split;
}

// The shift a training of the samples train makes: --shift's, or by their classes' places.
ShiftChoice training_shift(const SampleRoot& root, const std::vector<int>& train,
                           const TrainOptions& options) {
  if (!options.shift_by_classes) return {options.augmentation.shift, 0};
  return choose_shift(root.samples, train);
}

// member: which of --members this network is, from 0; the first describes the training.
Training train_network(GestureNet& net, const SampleRoot& root, const Split& split,
                        const TrainOptions& options, int member = 0) {
  const bool describe = member == 0;
  Augmentation a = options.augmentation;
  std::string why;
  if (options.shift_by_classes) {
    const ShiftChoice choice = training_shift(root, split.train, options);
    a.shift = choice.shift;
    char distance[32];
    snprintf(distance, sizeof distance, "%.1f", choice.distance);
    why = choice.distance < 0 ? " (auto: fewer than two classes show a hand)"
          : choice.shift > 0
              ? std::string(" (auto: the classes' hands are held within ") + distance +
                    " sensor pixels of each other; for gestures told apart by place, --shift=0)"
              : std::string(" (auto: two classes' hands are held ") + distance +
                    " sensor pixels apart; a shift could make one the other)";
  }
  if (describe) {
    std::cout << "augmentation: shifts up to " << a.shift << " sensor pixel(s)" << why << ", zoom up to "
              << a.zoom << ", outline changes " << a.outline << ", mirroring " << (a.mirror ? "on" : "off") << "; dropout "
              << options.dropout << ", weight decay " << options.weight_decay << "\n";
  }
  if (describe && options.soft.any()) {
    std::cout << "targets: label smoothing " << options.soft.label_smoothing << ", mixup "
              << options.soft.mixup << "\n";
  }
  FrameVariation frames = options.variation;
  frames.on = options.vary_frames &&
              std::any_of(root.samples.begin(), root.samples.end(),
                          [](const Sample& sample) { return sample.frame.has_value(); });
  if (describe) {
    std::cout << "frame files varied in the temperature domain: "
              << (frames.on ? "on" : options.vary_frames ? "off (no frame files)" : "off");
    if (frames.on && frames.room == 0 && frames.contrast == 0 && frames.window == 0) {
      std::cout << " (the hand's size, place and angle, each pixel's offset and noise; the room, "
                   "the hand's warmth and the window as recorded)";
    }
    std::cout << "\n";
  }
  Progress progress(std::cout, isatty(STDOUT_FILENO), options.epochs);
  const auto start = std::chrono::steady_clock::now();
  const Training training =
      train(net, root.samples, split,
            {options.epochs, options.batch, options.learning_rate, options.weight_decay,
             options.seed, a, options.epoch_choice, frames, options.soft},
            progress);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  if (options.members > 1) {
    printf("training took %.1f s (network %d of %d)\n", took.count(), member + 1, options.members);
  } else {
    printf("training took %.1f s\n", took.count());
  }
  if (training.chosen_epoch != options.epochs) {
    const EpochStats& kept = training.history[training.chosen_epoch - 1];
    if (options.epoch_choice == EpochChoice::accuracy) {
      printf("kept epoch %d, of the most validation samples right with a score of 0.9 or more "
             "(%.1f%%; loss %.4f)\n",
             training.chosen_epoch, 100 * kept.validation_confident, kept.validation_loss);
    } else {
      printf("kept epoch %d, of the lowest validation loss (%.4f)\n", training.chosen_epoch,
             kept.validation_loss);
    }
  }
  return training;
}

// The seed of ensemble member j: the run's own for the first, so that one member trains as a
// single network does.
uint64_t member_seed(uint64_t seed, int member) {
  return seed + kMemberSeedStep * static_cast<uint64_t>(member);
}

// The --members networks of one training, each from its own seed; the first's training (its
// curves and kept epoch) stands for them.
struct Members {
  std::vector<GestureNet> nets;
  Training first;
};

Members train_members(const SampleRoot& root, const Split& split, const TrainOptions& options) {
  Members members;
  for (int j = 0; j < options.members; ++j) {
    TrainOptions member = options;
    member.seed = member_seed(options.seed, j);
    torch::manual_seed(member.seed);
    members.nets.emplace_back(kGestureClasses, options.dropout);
    const Training training = train_network(members.nets.back(), root, split, member, j);
    if (j == 0) members.first = training;
  }
  return members;
}

// Writes the model, with the window it was trained over, into the file's temporary name and
// fails unless TensorFlow Lite scores every checked sample as libtorch did; what the path held
// stays until the file is committed.
Check write_model(std::vector<GestureNet> members, const SampleRoot& root,
                  const std::vector<int>& checked, const char* checked_name,
                  const PendingFile& file, const std::string& path) {
  TfliteModel model = to_tflite(members);
  if (const std::string windows = recorded_windows(); !windows.empty()) {
    model.add_metadata(kWindowMetadataName, windows);
  }
  if (!model.write(file.temporary())) {
    throw Failure("cannot write " + printable(path) + ": " + strerror(errno));
  }
  Check check;
  try {
    check = check_model(file.temporary(), members, root.samples, checked);
  } catch (const std::exception& e) {
    throw Failure(std::string("the written model cannot be run: ") + e.what() + "; " +
                  printable(path) + " left as it was");
  }
  printf("TensorFlow Lite against libtorch on %zu %s samples: largest score difference %.3g\n",
         checked.size(), checked_name, check.largest_difference);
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

std::string picture_failure(const TrainOptions& options) {
  return "cannot write " + printable(options.png) + ": " + strerror(errno) + "; " +
         printable(options.output) + " left as it was";
}

// Each member's logits of the same samples, as the calibration takes them.
std::vector<std::vector<float>> member_values(const std::vector<torch::Tensor>& logits) {
  std::vector<std::vector<float>> values;
  for (const torch::Tensor& member : logits) {
    const torch::Tensor all = member.contiguous();
    values.emplace_back(all.data_ptr<float>(), all.data_ptr<float>() + all.numel());
  }
  return values;
}

// The temperature fitted on each member's logits of samples that the scoring model did not
// train on (held_by: the held-out session of each, for --calibration=each-session), and what
// it did.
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
  const SureAnswers before = sure_answers_at(values, labels, kGestureClasses, 1),
                    after = sure_answers_at(values, labels, kGestureClasses, temperature);
  const int n = static_cast<int>(labels.size());
  printf("calibration: the logits divided by %.2f, fitted on the %s; right with a "
         "score of 0.9 or more %s before, %s after; confident and wrong %s before, %s after\n",
         temperature, samples_name, percent(before.right, n).c_str(), percent(after.right, n).c_str(),
         percent(before.wrong, n).c_str(), percent(after.wrong, n).c_str());
  return temperature;
}

// Every member of every fold scores the same samples (its fold's held-out ones and their
// variations, made from the run's seed), so that the members' scores can be averaged.
double calibrate(std::vector<Members>& folds_members, const SampleRoot& root,
                 const std::vector<Fold>& folds, const TrainOptions& options) {
  std::vector<std::vector<torch::Tensor>> logits(options.members);
  std::vector<int> labels, held_by;
  int varied = 0;
  for (size_t k = 0; k < folds.size(); ++k) {
    for (int j = 0; j < options.members; ++j) {
      CalibrationSamples fold = calibration_samples(folds_members[k].nets[j], root.samples,
                                                    folds[k].split.validation, options, k);
      logits[j].push_back(fold.logits);
      if (j > 0) continue;
      varied += fold.varied;
      held_by.insert(held_by.end(), fold.labels.size(), static_cast<int>(k));
      labels.insert(labels.end(), fold.labels.begin(), fold.labels.end());
    }
  }
  std::vector<torch::Tensor> members;
  for (const std::vector<torch::Tensor>& member : logits) members.push_back(torch::cat(member));
  return fit_and_report(members, labels, held_by, varied, options, "held-out samples");
}

// --near: the model unsure of frames unlike every silhouette it trained on; the members share
// their training samples, and so the bound.
void bound_to_training(std::vector<GestureNet>& members, const SampleRoot& root,
                       const std::vector<int>& trained, const TrainOptions& options) {
  if (options.near_pixels < 0) return;
  const NearTraining near = near_training(root.samples, trained, options.near_pixels,
                                          training_shift(root, trained, options).shift);
  for (GestureNet& net : members) net->near = near;
}

// The samples judged as handglow judges a frame, by the members' own scores.
ConfusionMatrix judged_by(std::vector<GestureNet>& members, const std::vector<Sample>& samples,
                          const std::vector<int>& indices) {
  ConfusionMatrix judged;
  if (indices.empty()) return judged;
  const torch::Tensor scores = scores_of(members, inputs_of(samples, indices)).contiguous();
  const float* s = scores.data_ptr<float>();
  for (size_t i = 0; i < indices.size(); ++i) {
    add_judged(judged, samples[indices[i]].label, s + i * kGestureClasses);
  }
  return judged;
}

// What the bound took from the figure below it and what it kept from being a wrong gesture.
// The counts after it are TensorFlow Lite's, before it libtorch's: a score within their
// difference of 0.9 could count on one side alone, never below none.
void describe_bound_cost(const ConfusionMatrix& unbound, const ConfusionMatrix& bound,
                         int pixels, const std::string& samples) {
  std::cout << "near: of the " << samples << " it leaves unsure "
            << std::max(0, unbound.correct() - bound.correct()) << " right answers and "
            << std::max(0, unbound.confident_wrong() - bound.confident_wrong())
            << " wrong ones that had a score of 0.9 (without it right and sure "
            << percent(unbound.correct(), unbound.total()) << ", confident and wrong "
            << percent(unbound.confident_wrong(), unbound.total()) << "): their silhouettes differ from "
            << "every one of training in more than " << pixels << " sensor pixel(s)\n";
}

void describe_bound(GestureNet& net) {
  if (!net->near.on()) return;
  std::cout << "near: a frame that differs from every one of the " << net->near.silhouettes.size(0)
            << " distinct training silhouettes in more than " << net->near.pixels
            << " sensor pixel(s) gets no score of 0.9\n";
}

const char* const kSameSession =
    "this figure is of the same session(s) as training and reads high on another day: record a "
    "second session (at another hour or on another day) and train on both for a figure that "
    "predicts one";

// One training on a split of the samples (--split=time or random, or a single session), the
// figure of its own validation samples.
int run_within_sessions(const SampleRoot& root, const std::vector<int>& numbers,
                        const TrainOptions& options) {
  if (options.split == SplitKind::session) {
    std::cout << (root.sessions.size() == 1
                      ? "one session: validating on its latest samples, for there is no other "
                        "session to score a model on\n"
                      : "no class is held by two sessions: validating on the latest samples of "
                        "each session instead\n");
  }
  const Split split = split_root(root, numbers, options);
  Members members = train_members(root, split, options);
  const std::vector<EpochStats>& history = members.first.history;
  // Another day's shifts, made on the validation samples' frames, stand in for a session that
  // training did not see.
  std::vector<torch::Tensor> held_logits;
  CalibrationSamples held;
  if (options.calibrate_on_variations && !split.validation.empty()) {
    for (GestureNet& net : members.nets) {
      held = calibration_samples(net, root.samples, split.validation, options, 0);
      held_logits.push_back(held.logits);
    }
  }
  if (held.varied > 0) {
    const double temperature =
        fit_and_report(held_logits, held.labels, {}, held.varied, options, "validation samples");
    for (GestureNet& net : members.nets) divide_logits(net, temperature);
  } else {
    std::cout << "calibration: none, for it needs a session that training did not see"
              << (options.calibrate_on_variations ? " or frames to vary" : "") << "\n";
  }
  // Without validation samples the written model is checked on the training samples.
  const std::vector<int>& checked = split.validation.empty() ? split.train : split.validation;
  const char* const checked_name = split.validation.empty() ? "training" : "validation";
  const ConfusionMatrix unbound = judged_by(members.nets, root.samples, checked);
  bound_to_training(members.nets, root, split.train, options);
  describe_bound(members.nets.front());
  // Both files whole under temporary names first: a failure leaves the old model and picture.
  PendingFile model_file(options.output), picture_file(options.png);
  const Check check =
      write_model(members.nets, root, checked, checked_name, model_file, options.output);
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
  if (members.nets.front()->near.on()) {
    describe_bound_cost(unbound, check.judged, options.near_pixels,
                        std::string(checked_name) + " samples");
  }
  print_headline(std::cout, check.judged, meaning);
  if (!write_report_image(picture_file.temporary(), history, check.judged,
                          std::string(checked_name) + " samples")) {
    throw Failure(picture_failure(options));
  }
  model_file.commit();
  picture_file.commit();
  return 0;
}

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
      if (sample.label == label) session = root.sessions[sample.session];
    }
    std::cout << "class " << label << " is held by one session only (" << session
              << "): validated on its latest samples (--validation, " << options.validation
              << "), a figure of the same session that reads high on another day\n";
  }
  for (const Fold& fold : folds) {
    if (!fold.latest_only) continue;
    std::cout << root.sessions[fold.session] << " is the only session of its room (window "
              << window_text(*session_windows(root.samples, static_cast<int>(root.sessions.size()))
                                  [static_cast<size_t>(fold.session)])
              << "): validated on its latest samples (--validation, " << options.validation
              << "), since the model written has seen that room; a figure of the same session, "
                 "which says little of another day there\n";
  }
  warn_thin_validation(classes, options);
}

// Where a fold's model is written: kept in --fold-models, else a temporary file.
std::string fold_model_path(const TrainOptions& options, int session) {
  if (!options.fold_models.empty()) {
    return (std::filesystem::path(options.fold_models) /
            ("fold-" + std::to_string(session + 1) + ".tflite"))
        .string();
  }
  return (std::filesystem::temp_directory_path() /
          ("handglow-train-" + std::to_string(getpid()) + "-fold.tflite"))
      .string();
}

// The written model of a run leaving sessions out: every sample, the epochs the folds kept, the
// folds' calibration; its training's history.
std::vector<EpochStats> train_all(const SampleRoot& root, int epochs_kept, size_t folds,
                                  double temperature, const TrainOptions& options,
                                  const PendingFile& model_file) {
  TrainOptions final_options = options;
  final_options.epochs = static_cast<int>(
      std::lround(static_cast<double>(epochs_kept) / static_cast<double>(folds)));
  std::cout << "the model written: trained on all " << root.samples.size() << " samples for "
            << final_options.epochs << " epochs";
  if (options.epoch_choice != EpochChoice::last) std::cout << ", the mean of the folds' kept epochs";
  std::cout << "\n";
  const std::vector<int> all = every_sample(root);
  Members members = train_members(root, {all, {}}, final_options);
  for (GestureNet& net : members.nets) divide_logits(net, temperature);
  bound_to_training(members.nets, root, all, options);
  describe_bound(members.nets.front());
  write_model(members.nets, root, all, "training", model_file, options.output);
  return members.first.history;
}

// Each session scored by a model trained on the others, the scores calibrated on what they
// held out, then the written model trained on every sample and calibrated alike (or, with
// --ensemble=folds, the mean of the fold models).
int run_leaving_sessions_out(const SampleRoot& root, const std::vector<int>& numbers,
                             const std::vector<Fold>& folds, const TrainOptions& options) {
  describe_folds(root, numbers, folds, options);
  if (!options.fold_models.empty()) {
    std::error_code error;
    std::filesystem::create_directories(options.fold_models, error);
    if (error) throw Failure("cannot make " + options.fold_models + ": " + error.message());
  }
  std::vector<Members> nets;  // each fold's members
  std::vector<EpochStats> last_history;  // the last fold's, for the picture of an ensemble
  int epochs_kept = 0;
  for (size_t k = 0; k < folds.size(); ++k) {
    const std::string& session = root.sessions[folds[k].session];
    std::cout << "fold " << k + 1 << " of " << folds.size() << ": "
              << (folds[k].latest_only ? "the latest samples of " + session : "without " + session)
              << ", training on " << folds[k].split.train.size()
              << ", validating on " << folds[k].split.validation.size() << "\n";
    // Each fold starts as a training of its sessions alone, from the run's seeds.
    nets.push_back(train_members(root, folds[k].split, options));
    epochs_kept += nets.back().first.chosen_epoch;
    last_history = nets.back().first.history;
  }
  const double temperature = calibrate(nets, root, folds, options);

  ConfusionMatrix pooled, unbound;
  std::vector<std::pair<std::string, ConfusionMatrix>> per_session;
  for (size_t k = 0; k < folds.size(); ++k) {
    for (GestureNet& net : nets[k].nets) divide_logits(net, temperature);
    unbound.merge(judged_by(nets[k].nets, root.samples, folds[k].split.validation));
    bound_to_training(nets[k].nets, root, folds[k].split.train, options);
    const std::string path = fold_model_path(options, folds[k].session);
    PendingFile fold_file(path);
    const Check check =
        write_model(nets[k].nets, root, folds[k].split.validation, "held-out", fold_file, path);
    if (!options.fold_models.empty()) fold_file.commit();
    const std::string& session = root.sessions[folds[k].session];
    per_session.emplace_back(
        folds[k].latest_only ? session + " (its latest samples)" : session,
        check.judged);
    pooled.merge(check.judged);
  }

  PendingFile model_file(options.output), picture_file(options.png);
  std::vector<EpochStats> history;
  if (options.ensemble_folds) {
    std::cout << "the model written: the mean of the " << folds.size()
              << " fold models' scores, each calibrated alike\n";
    history = last_history;
    std::vector<GestureNet> every;
    for (const Members& fold : nets) every.insert(every.end(), fold.nets.begin(), fold.nets.end());
    write_model(every, root, every_sample(root), "training", model_file, options.output);
  } else {
    history = train_all(root, epochs_kept, folds.size(), temperature, options, model_file);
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
  print_headline(std::cout, pooled,
                 some_alone ? "this is the figure to expect on another day in a room that training "
                              "has seen, but of a session alone in its room it is of its latest "
                              "samples, which say little of another day there: record a second "
                              "session in each room for a figure that predicts one"
                 : one_room ? "this is the figure to expect on another day in the same room: no "
                              "session was scored by a model that had seen it; in another room "
                              "expect fewer sure answers"
                            : "this is the figure to expect on another day: no session was scored "
                              "by a model that had seen it");
  if (!write_report_image(picture_file.temporary(), history, pooled, "held-out samples")) {
    throw Failure(picture_failure(options));
  }
  model_file.commit();
  picture_file.commit();
  return 0;
}

// Whether the classes are held at one place and told apart by shape, and why: --shift when
// given (0 says that a shift could make one class another), else --shift=auto's rule over
// every sample.
struct OnePlace {
  bool one_place;
  std::string why;
};

OnePlace held_at_one_place(const TrainOptions& options, const SampleRoot& root) {
  if (!options.shift_by_classes) {
    const std::string given = "--shift=" + std::to_string(options.augmentation.shift);
    return options.augmentation.shift > 0
               ? OnePlace{true, given + ": the classes' hands are held at one place"}
               : OnePlace{false, given + ": the classes are told apart by place"};
  }
  const ShiftChoice place = choose_shift(root.samples, every_sample(root));
  if (place.distance < 0) return {false, "auto: fewer than two classes show a hand"};
  if (place.shift > 0) return {true, "auto: the classes' hands are held at one place"};
  return {false, "auto: the classes are told apart by place"};
}

// --vary-size and --vary-place not given: the wider ranges when the classes' hands are held at
// one place, for frame files, which alone are varied.
void choose_variation(TrainOptions& options, const SampleRoot& root, const OnePlace& place) {
  if (!options.size_by_classes && !options.place_by_classes) return;
  if (std::none_of(root.samples.begin(), root.samples.end(),
                   [](const Sample& sample) { return sample.frame.has_value(); })) {
    return;
  }
  if (place.one_place && options.size_by_classes) options.variation.size = kOnePlaceSize;
  if (place.one_place && options.place_by_classes) options.variation.shift = kOnePlacePlace;
  printf("frame variation: the hand's size by a factor of up to %g, its place by up to %g sensor "
         "pixels (%s)\n",
         1 + options.variation.size, options.variation.shift, place.why.c_str());
  fflush(stdout);
}

// --dropout not given: kOnePlaceDropout when the classes' hands are held at one place, frame
// files and captured images alike.
void choose_dropout(TrainOptions& options, const OnePlace& place) {
  if (!options.dropout_by_classes) return;
  if (place.one_place) options.dropout = kOnePlaceDropout;
  std::cout << "dropout: " << options.dropout << " of the dense layer's inputs (" << place.why
            << ")\n";
}

// --near=auto: the bound chosen from the sessions as read (near_choice.h), and why.
void choose_bound(TrainOptions& options, const SampleRoot& root, const OnePlace& place) {
  if (!options.near_auto) return;
  const NearChoice choice = choose_near(root.samples, static_cast<int>(root.sessions.size()),
                                        options.window && options.window->per_root, place.one_place);
  options.near_pixels = choice.pixels;
  std::cout << "near: auto: " << choice.reason << "\n";
}

int run(TrainOptions options) {
  check_train_outputs(options.output, options.png, options.roots);
  set_window_option(options.window);
  if (const auto warning = training_window_warning(options.window)) {
    std::cerr << kProgram << ": warning: " << *warning << "\n";
  }
  const SampleRoot root = read_roots(options.roots);
  const std::vector<int> numbers = silhouette_numbers(root.samples);
  warn_thin_classes(root, numbers);
  const OnePlace place = held_at_one_place(options, root);
  choose_bound(options, root, place);
  choose_variation(options, root, place);
  choose_dropout(options, place);
  torch::set_num_threads(options.threads);
  GestureNet shape(kGestureClasses, options.dropout);
  std::cout << "network: " << kNetworkDescription << "; " << weight_count(shape) << " weights";
  if (options.members > 1) {
    std::cout << "; the model the mean of " << options.members
              << " such networks' scores, each trained from its own seed (--members)";
  }
  std::cout << "\n";

  const auto sessions = sessions_per_class(root.samples);
  const bool across_sessions =
      options.split == SplitKind::session &&
      std::any_of(sessions.begin(), sessions.end(), [](int n) { return n > 1; });
  // Sessions of rooms apart: a session alone in its room is not left out whole (split.h).
  const std::vector<int> rooms =
      session_rooms(root.samples, static_cast<int>(root.sessions.size()),
                    options.window && options.window->per_root);
  const int status =
      across_sessions
          ? run_leaving_sessions_out(
                root, numbers, session_folds(root.samples, numbers, options.validation, rooms),
                options)
          : run_within_sessions(root, numbers, options);
  std::cout << "wrote " << options.output << " (" << std::filesystem::file_size(options.output)
            << " bytes) and " << options.png << "\n";
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (open_standard_descriptors() != 0) {
    perror("handglow-train: /dev/null");
    return 1;
  }
  TrainOptions options;
  try {
    options = parse_train_options({argv + 1, argv + argc});
  } catch (const UsageError& e) {
    std::cerr << kProgram << ": " << e.what() << "\n" << train_usage();
    return 2;
  }
  if (options.help) {
    std::cout << train_usage();
    return 0;
  }
  try {
    return run(options);
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
  }
  return 1;
}
