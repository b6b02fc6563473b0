// The choices that the options leave to the samples (--vary-size, --vary-place and --dropout not
// given, --near=auto), made once the sessions are read, mostly by whether the classes' hands are
// held at one place, and each told on a line of its own.
#pragma once

#include <string>

#include "sample_root.h"
#include "train_options.h"

// Whether the classes are held at one place and told apart by shape, and why: --shift when
// given (0 says that a shift could make one class another), else --shift=auto's rule over
// every sample.
struct OnePlace {
  bool one_place;
  std::string why;
};

OnePlace held_at_one_place(const TrainOptions& options, const SampleRoot& root);

// --vary-size and --vary-place not given: the wider ranges when the classes' hands are held at
// one place, for frame files, which alone are varied.
void choose_variation(TrainOptions& options, const SampleRoot& root, const OnePlace& place);

// --dropout not given: kOnePlaceDropout when the classes' hands are held at one place, frame
// files and captured images alike.
void choose_dropout(TrainOptions& options, const OnePlace& place);

// --near=auto: the bound chosen from the sessions as read (near_choice.h), and why.
void choose_bound(TrainOptions& options, const SampleRoot& root, const OnePlace& place);
