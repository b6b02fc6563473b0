// handglow-train SAMPLE_ROOT... OUTPUT.tflite [OPTION...]: trains the gesture model on captured
// samples, writes it as a .tflite file and checks that TensorFlow Lite scores it as trained.
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <array>
#include <iostream>
#include <opencv2/core.hpp>
#include <string>

#include "standard_descriptors.h"
#include "confusion.h"
#include "decision.h"
#include "network.h"
#include "output_file.h"
#include "output_paths.h"
#include "printable.h"
#include "recording_root.h"
#include "report_image.h"
#include "sample_root.h"
#include "shift_choice.h"
#include "split.h"
#include "tflite_export.h"
#include "tflite_scorer.h"
#include "train_options.h"
#include "trainer.h"

namespace {

const char* const kProgram = "handglow-train";
constexpr double kTolerance = 1e-4;  // the largest score difference TensorFlow Lite may show
// Fewer distinct silhouettes than this in a class, and the model has little to learn from.
constexpr int kFewDistinct = 10;

class Failure : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// What the written model scores compared with what the network scored; the confusion matrix
// is the model's, by its best class.
struct Check {
  double largest_difference = 0;
  std::string worst_sample;
  ConfusionMatrix confusion;
  int confident = 0;  // right with a score of 0.9 or more
  std::array<int, kGestureClasses> confident_per_class{};
  double invoke_ms = 0;  // the mean time of one Invoke
};

Check check_model(const std::string& path, GestureNet& net, const std::vector<Sample>& samples,
                  const std::vector<int>& indices) {
  TfliteScorer scorer(path);
  const torch::Tensor expected = scores_of(net, inputs_of(samples, indices)).contiguous();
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
    const Decision decision = decide(scores.data());
    check.confusion.add(sample.label, decision.best);
    const bool right = decision.best == sample.label && decision.confident;
    check.confident += right;
    check.confident_per_class[sample.label] += right;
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

// The split, with what each class holds on either side and warnings where that is thin.
Split split_root(const SampleRoot& root, const std::vector<int>& numbers,
                 const TrainOptions& options) {
  std::vector<int> labels;
  for (const Sample& sample : root.samples) labels.push_back(sample.label);
  const Split split =
      options.split == SplitKind::random
          ? stratified_split(labels, kGestureClasses, options.validation, options.seed)
      : options.split == SplitKind::session ? session_split(root.samples, numbers, options.validation)
                                            : time_split(root.samples, numbers, options.validation);
  if (options.split == SplitKind::random) {
    std::cout << "validating on a random pick: optimistic, since copies of the validation "
                 "frames are in training\n";
  } else if (options.split == SplitKind::session) {
    std::cout << "validating on one session's whole capture of each class that several "
                 "sessions hold, and on the latest samples of a class of one session; no copy "
                 "of them is in training\n";
  } else {
    std::cout << "validating on the latest samples of each session and class; no copy of them "
                 "is in training\n";
  }
  const auto classes = describe_split(root.samples, numbers, split);
  std::cout << "class  samples  distinct  training  distinct  validation  distinct\n";
  for (int label = 0; label < kGestureClasses; ++label) {
    const ClassSplit& c = classes[label];
    printf("%5d  %7d  %8d  %8d  %8d  %10d  %8d\n", label, c.samples, c.distinct, c.train,
           c.train_distinct, c.validation, c.validation_distinct);
  }
  fflush(stdout);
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
    if (c.samples > 0 && c.validation == 0 && options.validation > 0) {
      std::cerr << kProgram << ": warning: class " << label
                << " is not validated: its latest samples are copies of earlier ones\n";
    }
  }
  std::cout << "training on " << split.train.size() << ", validating on "
            << split.validation.size() << " (seed " << options.seed << ", " << options.threads
            << " threads)\n";
  return split;
}

Training train_network(GestureNet& net, const SampleRoot& root, const Split& split,
                        const TrainOptions& options) {
  std::cout << "network: " << kNetworkDescription << "; " << weight_count(net) << " weights\n";
  Augmentation a = options.augmentation;
  std::string why;
  if (options.shift_by_classes) {
    const ShiftChoice choice = choose_shift(root.samples, split.train);
    a.shift = choice.shift;
    char distance[32];
    snprintf(distance, sizeof distance, "%.1f", choice.distance);
    why = choice.distance < 0 ? " (auto: fewer than two classes show a hand)"
          : choice.shift > 0
              ? std::string(" (auto: the classes' hands are held within ") + distance +
                    " sensor pixels of each other)"
              : std::string(" (auto: two classes' hands are held ") + distance +
                    " sensor pixels apart; a shift could make one the other)";
  }
  std::cout << "augmentation: shifts up to " << a.shift << " sensor pixel(s)" << why << ", zoom up to "
            << a.zoom << ", outline changes " << a.outline << ", mirroring " << (a.mirror ? "on" : "off") << "; dropout "
            << options.dropout << ", weight decay " << options.weight_decay << "\n";
  Progress progress(std::cout, isatty(STDOUT_FILENO), options.epochs);
  const auto start = std::chrono::steady_clock::now();
  const Training training =
      train(net, root.samples, split,
            {options.epochs, options.batch, options.learning_rate, options.weight_decay,
             options.seed, a, options.epoch_choice},
            progress);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  printf("training took %.1f s\n", took.count());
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

// Writes the model into its temporary file and fails unless TensorFlow Lite scores every
// checked sample as libtorch did; what the output path held stays until both files are whole.
Check write_model(GestureNet& net, const SampleRoot& root, const std::vector<int>& checked,
                  const char* checked_name, const PendingFile& file, const std::string& path) {
  if (!to_tflite(net).write(file.temporary())) {
    throw Failure("cannot write " + printable(path) + ": " + strerror(errno));
  }
  Check check;
  try {
    check = check_model(file.temporary(), net, root.samples, checked);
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

void print_check(const Check& check, const char* checked_name) {
  const ConfusionMatrix& confusion = check.confusion;
  std::cout << "confusion matrix of the " << checked_name
            << " samples (rows: true class, columns: predicted class):\n";
  confusion.print(std::cout, false);
  std::cout << checked_name << " accuracy per class, right with a score of 0.9 or more:\n"
            << "class  samples  correct  accuracy\n";
  for (int label = 0; label < kGestureClasses; ++label) {
    printf("%5d  %7d  %7d  %8s\n", label, confusion.samples(label),
           check.confident_per_class[label],
           percent(check.confident_per_class[label], confusion.samples(label)).c_str());
  }
  fflush(stdout);
  std::cout << checked_name << " accuracy: " << confusion.correct() << " of " << confusion.total()
            << " (" << percent(confusion.correct(), confusion.total())
            << "); right with a score of 0.9 or more: " << check.confident << " ("
            << percent(check.confident, confusion.total()) << ")\n";
}

int run(const TrainOptions& options) {
  check_train_outputs(options.output, options.png, options.roots);
  set_recording_window(options.window);
  const SampleRoot root = read_roots(options.roots);
  const Split split = split_root(root, silhouette_numbers(root.samples), options);

  torch::set_num_threads(options.threads);
  torch::manual_seed(options.seed);
  GestureNet net(kGestureClasses, options.dropout);
  const std::vector<EpochStats> history = train_network(net, root, split, options).history;

  // Without validation samples the written model is checked on the training samples.
  const std::vector<int>& checked = split.validation.empty() ? split.train : split.validation;
  const char* const checked_name = split.validation.empty() ? "training" : "validation";
  // Both files whole under temporary names first: a failure leaves the old model and picture.
  PendingFile model_file(options.output), picture_file(options.png);
  const Check check = write_model(net, root, checked, checked_name, model_file, options.output);
  print_check(check, checked_name);
  if (!write_report_image(picture_file.temporary(), history, check.confusion,
                          std::string(checked_name) + " samples")) {
    throw Failure("cannot write " + printable(options.png) + ": " + strerror(errno) + "; " +
                  printable(options.output) + " left as it was");
  }
  model_file.commit();
  picture_file.commit();
  std::cout << "wrote " << options.output << " (" << std::filesystem::file_size(options.output)
            << " bytes) and " << options.png << "\n";
  return 0;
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
    std::cerr << kProgram << ": " << e.what() << "\n" << kTrainUsage;
    return 2;
  }
  if (options.help) {
    std::cout << kTrainUsage;
    return 0;
  }
  try {
    return run(options);
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
  }
  return 1;
}
