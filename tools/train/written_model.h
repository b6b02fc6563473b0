// The model as handglow-train writes it: the trained networks as one .tflite file, with the
// window they were trained over, checked against libtorch before it may replace what the path
// held.
#pragma once

#include <string>
#include <vector>

#include "confusion.h"
#include "network.h"
#include "output_file.h"
#include "sample_root.h"
#include "train_options.h"

// What the written model scores compared with what the network scored.
struct Check {
  double largest_difference = 0;
  std::string worst_sample;
  ConfusionMatrix judged;  // as handglow judges a frame: confident classes only
  double invoke_ms = 0;  // the mean time of one Invoke
};

// Writes the model, with the window it was trained over, into the file's temporary name and
// fails unless TensorFlow Lite scores every checked sample as libtorch did; what the path held
// stays until the file is committed. checked_name: the checked samples as its line names them
// ("training samples", "held-out samples of SESSION").
Check write_model(std::vector<GestureNet> members, const SampleRoot& root,
                  const std::vector<int>& checked, const std::string& checked_name,
                  const PendingFile& file, const std::string& path);

// "cannot write PNG: WHY; OUTPUT left as it was", errno saying why: a picture that cannot be
// written keeps the model from being committed too.
std::string picture_failure(const TrainOptions& options);

// Throws Failure "cannot write standard output: WHY; OUTPUT left as it was" unless the report
// printed so far reached standard output (a full disk, a reader gone with SIGPIPE ignored): a
// run that ends with status 1 keeps the files of the run before, as it does when the
// signal ends it.
void check_report_written(const TrainOptions& options);
