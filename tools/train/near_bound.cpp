/*
 * Sets one distance bound on a group of trained networks and prints what it means and costs. The
 * bound is built once from the training samples and assigned to each member, whose silhouettes
 * tensor then shares its storage with the others.
 */
#include "near_bound.h"

#include <algorithm>
#include <iostream>

#include "near_training.h"
#include "network_training.h"

void bound_to_training(std::vector<GestureNet>& members, const SampleRoot& root,
                       const std::vector<int>& trained, const TrainOptions& options) {
  // Only a negative number means no bound and leaves the members as they are; 0 still sets one,
  // the strictest.
  if (options.near_pixels < 0) return;
  const NearTraining near = near_training(root.samples, trained, options.near_pixels,
                                          training_shift(root, trained, options).shift);
  for (GestureNet& net : members) net->near = near;
}

void describe_bound(GestureNet& net) {
  if (!net->near.on()) return;
  std::cout << "near: a frame that differs from every one of the " << net->near.silhouettes.size(0)
            << " distinct training silhouettes in more than " << net->near.pixels
            << " sensor pixel(s) gets no score of 0.9\n";
}

// Both matrices must count the same samples, or the differences mean nothing. 80 right without the
// bound and 72 with it print as 8 left unsure; 80 and 81 print as 0.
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
