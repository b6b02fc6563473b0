/*
 * Member networks are seeded, built and trained one after another, all on the same split.
 * train_members gives member j its own seed and hands the network to train_network, which settles
 * the shift and the frame variation, calls train and prints what came of it. Member 0 alone prints
 * the settings, while the time is printed for each member. The order matters: the seed has to be
 * set before a network is built.
 */
#include "network_training.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <string>

#include "progress.h"

namespace {

// member: which of --members this network is, from 0; the first describes the training.
Training train_network(GestureNet& net, const SampleRoot& root, const Split& split,
                        const TrainOptions& options, int member = 0) {
  const bool describe = member == 0;
  Augmentation a = options.augmentation;
  std::string why;
  // The options stay as they are: the chosen shift goes into the copy a. Only split.train is
  // passed on, so validation samples have no say in it.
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
  // Asking for variation is not enough: captured images carry no raw frame to vary, so it is on
  // only if at least one sample of the root has one.
  frames.on = options.vary_frames &&
              std::any_of(root.samples.begin(), root.samples.end(),
                          [](const Sample& sample) { return sample.frame.has_value(); });
  if (describe) {
    const bool shape_only = frames.room == 0 && frames.contrast == 0 && frames.window == 0;
    std::cout << "frame files varied in the temperature domain: "
              << (frames.on ? (shape_only ? "shape" : "on")
                  : options.vary_frames ? "off (no frame files)" : "off");
    if (frames.on && shape_only) {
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
  // Epochs count from 1 and history from 0: epoch 7 of 20 is found at history[6]. When the last
  // epoch is the chosen one, no line about it is printed.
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
  // Member 0 adds nothing to the seed. The sum is unsigned, so a large seed wraps round instead of
  // overflowing.
  return seed + kMemberSeedStep * static_cast<uint64_t>(member);
}

}  // namespace

ShiftChoice training_shift(const SampleRoot& root, const std::vector<int>& train,
                           const TrainOptions& options) {
  // With a fixed shift no distance is measured, and the 0 only fills the field.
  if (!options.shift_by_classes) return {options.augmentation.shift, 0};
  return choose_shift(root.samples, train);
}

Members train_members(const SampleRoot& root, const Split& split, const TrainOptions& options) {
  Members members;
  for (int j = 0; j < options.members; ++j) {
    TrainOptions member = options;
    member.seed = member_seed(options.seed, j);
    // Building a network draws its first weights from libtorch's global generator, so seeding
    // after the next line would leave them to whatever had used the generator before. The same
    // seed also reaches train, through the member's options.
    torch::manual_seed(member.seed);
    members.nets.emplace_back(kGestureClasses, options.dropout);
    const Training training = train_network(members.nets.back(), root, split, member, j);
    if (j == 0) members.first = training;
  }
  return members;
}
