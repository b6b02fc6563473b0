// --near's bound on trained networks: a frame unlike every silhouette of training left unsure,
// and what the trainer tells of it.
#pragma once

#include <string>
#include <vector>

#include "confusion.h"
#include "network.h"
#include "sample_root.h"
#include "train_options.h"

// --near: the model unsure of frames unlike every silhouette it trained on; the members share
// their training samples, and so the bound.
void bound_to_training(std::vector<GestureNet>& members, const SampleRoot& root,
                       const std::vector<int>& trained, const TrainOptions& options);

// "near: a frame that differs from every one of the N distinct training silhouettes ...", when
// net holds a bound.
void describe_bound(GestureNet& net);

// What the bound took from the figure below it and what it kept from being a wrong gesture.
// The counts after it are TensorFlow Lite's, before it libtorch's: a score within their
// difference of 0.9 could count on one side alone, never below none.
void describe_bound_cost(const ConfusionMatrix& unbound, const ConfusionMatrix& bound,
                         int pixels, const std::string& samples);
