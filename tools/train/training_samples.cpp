/*
 * Reads the capture sessions into one set of samples, divides it into training and validation
 * indices, and tells what each class holds on the way. Reading comes first, because it may drop
 * samples and the indices used afterwards are positions in what remains. The two functions that
 * look at a whole root take their per-class counts from describe_split, and the split hands its
 * counts on to the validation warnings. Those warnings go to standard error and let the run
 * continue, while fewer than two classes with samples ends it.
 */
#include "training_samples.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <opencv2/core.hpp>

#include "blank_samples.h"
#include "repeated_sessions.h"
#include "train_program.h"

std::string thread_count(int threads) {
  return std::to_string(threads) + (threads == 1 ? " thread" : " threads");
}

// Repeated sessions are dealt with and blank samples left out before the totals are printed, so
// the line describes the samples that training will draw from.
SampleRoot read_roots(const std::vector<std::string>& paths) {
  SampleRoot root = read_sessions(paths, kProgram, std::cerr);
  refuse_repeated_sessions(root);
  leave_out_blank_samples(root, std::cout);
  std::cout << root.samples.size() << " samples in " << paths.size() << " session(s) ("
            << class_counts(root) << ")\n";
  // A model of one class is sure of it whatever it sees, and its validation reads 100%.
  const auto held = std::count_if(root.per_class.begin(), root.per_class.end(),
                                  [](int n) { return n > 0; });
  if (held < 2) {
    const auto only = std::find_if(root.per_class.begin(), root.per_class.end(),
                                   [](int n) { return n > 0; });
    throw SampleRootError("only class " + std::to_string(only - root.per_class.begin()) +
                          " has samples: a model tells classes apart, so it needs samples of "
                          "two at least (a directory 0 to 5 for each, in every root)");
  }
  // With two classes held, an absent one is no error: the others keep their numbers and the run
  // goes on.
  for (int label = 0; label < kGestureClasses; ++label) {
    if (root.per_class[label] == 0) {
      std::cerr << kProgram << ": warning: class " << label
                << " has no samples; the model will never recognise it\n";
    }
  }
  return root;
}

// A Split names samples by int index, so the list can serve directly as one side of a split;
// warn_thin_classes uses it that way.
std::vector<int> every_sample(const SampleRoot& root) {
  std::vector<int> all(root.samples.size());
  for (size_t i = 0; i < all.size(); ++i) all[i] = static_cast<int>(i);
  return all;
}

// Works before any split exists: describe_split is given one whose training side is the whole root
// and whose validation side is empty, so only the samples and distinct counts are read here.
void warn_thin_classes(const SampleRoot& root, const std::vector<int>& numbers) {
  const auto classes = describe_split(root.samples, numbers, {every_sample(root), {}});
  for (const std::string& session : uniform_sessions(root.samples, numbers, root.sessions)) {
    std::cerr << kProgram << ": warning: " << session << " are all the same silhouette\n";
  }
  // A class whose every silhouette is white shows nothing warm: "no hand", or a window too
  // high for the hand.
  std::array<bool, kGestureClasses> blank;
  // Each class starts as blank and loses the flag at its first silhouette that is not. A class
  // without samples keeps it, which is harmless because both branches below first ask for samples
  // > 0.
  blank.fill(true);
  for (const Sample& sample : root.samples) {
    if (blank[sample.label] && !is_blank(sample.silhouette)) {
      blank[sample.label] = false;
    }
  }
  for (int label = 0; label < kGestureClasses; ++label) {
    const ClassSplit& c = classes[label];
    // A class of 50 samples with 3 distinct silhouettes, all white, gets this message; one warm
    // silhouette among them sends it to the next branch. At 10 distinct silhouettes neither
    // applies. This test has to come first, since the next condition is also true of white
    // classes.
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

void warn_thin_validation(const std::array<ClassSplit, kGestureClasses>& classes,
                          const TrainOptions& options) {
  // With --validation=0 nothing is printed: the first branch asks for a share above 0, and the
  // second for validation samples.
  for (int label = 0; label < kGestureClasses; ++label) {
    const ClassSplit& c = classes[label];
    if (c.samples > 0 && c.validation == 0 && options.validation > 0) {
      std::cerr << kProgram << ": warning: class " << label << " is not validated: ";
      // At a share of 0.2, 4 samples come to 0.8 of a sample, so the class is too small to hold
      // any out. With 5 samples the product is 1, and the copies are given as the cause instead.
      if (c.samples * options.validation < 1) {
        std::cerr << "its " << c.samples << " sample(s) are too few to hold any out\n";
      } else {
        std::cerr << "its latest samples are copies of earlier ones\n";
      }
    } else if (c.validation > 0 && c.validation_distinct < kFewDistinct &&
               c.distinct >= kFewDistinct) {
      // A class of 40 distinct silhouettes with 8 of them in validation is warned about here. One
      // with only 9 in total is not, because that shortage belongs to warn_thin_classes.
      std::cerr << kProgram << ": warning: class " << label << " is validated on only "
                << c.validation_distinct << " distinct silhouette(s) (" << c.validation
                << " samples): its figure says little; record more of it\n";
    }
  }
}

Split split_root(const SampleRoot& root, const std::vector<int>& numbers,
                 const TrainOptions& options) {
  // Labels are gathered in the order of root.samples, so the indices that stratified_split returns
  // point into root.samples too. Any kind but random takes time_split, including session when
  // run_within_sessions falls back to it; the seed plays no part in that choice.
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
  // The table goes through C's stdout; flushing puts it ahead of the warnings that follow on
  // standard error.
  fflush(stdout);
  warn_thin_validation(classes, options);
  // The divisor is the whole root, not the two sides added up. It is above 0 because read_roots
  // refuses a root with fewer than two classes held.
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
    // The explanation appears only when the share is off by more than one percentage point. Asked
    // for 20%, a share of 19.5% prints nothing more, 23% prints the first clause, and 17% prints
    // both.
    std::cout << ": the copies of a silhouette all go to the side that holds most of them";
    if (share < options.validation) std::cout << ", and the latest samples repeat earlier ones";
  }
  std::cout << "; seed " << options.seed << ", " << thread_count(options.threads) << ")\n";
  return split;
}
