/*
 * Settles the training options that were left to the samples. held_at_one_place comes first, since
 * its verdict and reason feed the three choose functions. Each of those returns at once when its
 * option was not left open, and otherwise may write its result into the options and prints it with
 * a reason.
 */
#include "auto_choices.h"

#include <algorithm>
#include <cstdio>
#include <iostream>

#include "frame_variation.h"
#include "near_choice.h"
#include "shift_choice.h"
#include "training_samples.h"

OnePlace held_at_one_place(const TrainOptions& options, const SampleRoot& root) {
  if (!options.shift_by_classes) {
    const std::string given = "--shift=" + std::to_string(options.augmentation.shift);
    return options.augmentation.shift > 0
               ? OnePlace{true, given + ": the classes' hands are held at one place"}
               : OnePlace{false, given + ": the classes are told apart by place"};
  }
  const ShiftChoice place = choose_shift(root.samples, every_sample(root));
  // A negative distance means there were no two classes to compare, so it must be tested before
  // the shift; the cautious answer is then false.
  if (place.distance < 0) return {false, "auto: fewer than two classes show a hand"};
  if (place.shift > 0) return {true, "auto: the classes' hands are held at one place"};
  return {false, "auto: the classes are told apart by place"};
}

void choose_variation(TrainOptions& options, const SampleRoot& root, const OnePlace& place) {
  if (!options.size_by_classes && !options.place_by_classes) return;
  // Without a single sample that carries a frame there is nothing to vary, so the options stay as
  // they are and no line is printed.
  if (std::none_of(root.samples.begin(), root.samples.end(),
                   [](const Sample& sample) { return sample.frame.has_value(); })) {
    return;
  }
  if (place.one_place && options.size_by_classes) options.variation.size = kOnePlaceSize;
  if (place.one_place && options.place_by_classes) options.variation.shift = kOnePlacePlace;
  // The size is stored as a share above 1, so 0.25 would print as a factor of 1.25. Where the
  // classes are not at one place, this reports the values already set.
  printf("frame variation: the hand's size by a factor of up to %g, its place by up to %g sensor "
         "pixels (%s)\n",
         1 + options.variation.size, options.variation.shift, place.why.c_str());
  fflush(stdout);
}

void choose_dropout(TrainOptions& options, const OnePlace& place) {
  if (!options.dropout_by_classes) return;
  if (place.one_place) options.dropout = kOnePlaceDropout;
  std::cout << "dropout: " << options.dropout << " of the dense layer's inputs (" << place.why
            << ")\n";
}

void choose_bound(TrainOptions& options, const SampleRoot& root, const OnePlace& place) {
  if (!options.near_auto) return;
  // Without a window the per-root argument is false, and the pointed-to setting is not read.
  const NearChoice choice = choose_near(root.samples, static_cast<int>(root.sessions.size()),
                                        options.window && options.window->per_root, place.one_place);
  options.near_pixels = choice.pixels;
  std::cout << "near: auto: " << choice.reason << "\n";
}
