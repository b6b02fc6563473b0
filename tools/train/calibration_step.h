// The training's calibration step: the temperature that divides the networks' logits, fitted
// on samples that the scoring networks did not train on (calibration.h), and what it did.
#pragma once

#include <torch/torch.h>

#include <vector>

#include "network_training.h"
#include "sample_root.h"
#include "split.h"
#include "train_options.h"

// The temperature fitted on each member's logits of samples that the scoring model did not
// train on (held_by: the held-out session of each, for --calibration=each-session), and what
// it did.
double fit_and_report(const std::vector<torch::Tensor>& logits, const std::vector<int>& labels,
                      const std::vector<int>& held_by, int varied, const TrainOptions& options,
                      const char* samples_name);

// Every member of every fold scores the same samples (its fold's held-out ones and their
// variations, made from the run's seed), so that the members' scores can be averaged.
double calibrate(std::vector<Members>& folds_members, const SampleRoot& root,
                 const std::vector<Fold>& folds, const TrainOptions& options);
