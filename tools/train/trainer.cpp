/*
 * Trains a GestureNet in place and runs trained ones over prepared inputs. train shuffles the
 * samples each epoch, makes one optimizer step per batch, then scores the validation samples with
 * evaluate; unless the last epoch is wanted, it saves the weights whenever better prefers the
 * epoch and copies them back at the end. Totals gathers the figures of both passes, so both are
 * averaged the same way. scores_of and logits_of share in_chunks.
 */
#include "trainer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "decision.h"

namespace {

constexpr int64_t kChunk = 512;  // samples per forward pass when only scoring
constexpr double kNone = std::numeric_limits<double>::quiet_NaN();  // a mean of no samples

struct Totals {
  double loss = 0;  // summed over samples
  int64_t correct = 0;
  int64_t confident = 0;  // right with a score the program acts on
  int64_t samples = 0;

  void add(const torch::Tensor& logits, const torch::Tensor& labels,
           const torch::Tensor& loss_mean) {
    const int64_t n = labels.size(0);
    // Undoes the batch mean, so that a short last batch counts by its size: 32 samples at 0.5 and
    // 8 at 1.0 give 24 over 40, a mean of 0.6 and not 0.75.
    loss += loss_mean.item<double>() * static_cast<double>(n);
    correct += logits.argmax(1).eq(labels).sum().item<int64_t>();
    samples += n;
  }
  void add_confident(const torch::Tensor& logits, const torch::Tensor& labels) {
    // Made contiguous so that row i starts at i times the class count in the raw data; labels must
    // come in contiguous and as int64 for the same kind of access.
    const torch::Tensor scores = torch::softmax(logits, 1).contiguous();
    const float* data = scores.data_ptr<float>();
    const int64_t* label = labels.data_ptr<int64_t>();
    for (int64_t i = 0; i < labels.size(0); ++i) {
      const Decision decision = decide(data + i * scores.size(1));
      confident += decision.confident && decision.best == label[i];
    }
  }
  double mean_loss() const { return samples ? loss / static_cast<double>(samples) : kNone; }
  double accuracy() const {
    return samples ? static_cast<double>(correct) / static_cast<double>(samples) : kNone;
  }
  double confident_share() const {
    return samples ? static_cast<double>(confident) / static_cast<double>(samples) : kNone;
  }
};

// Leaves the network's mode alone, so the caller must have called eval(), or dropout would disturb
// the figures. With no inputs the loop doesn't run and the means are NaN.
Totals evaluate(GestureNet& net, const torch::Tensor& inputs, const torch::Tensor& labels) {
  torch::NoGradGuard no_grad;
  Totals totals;
  for (int64_t start = 0; start < inputs.size(0); start += kChunk) {
    const int64_t end = std::min(start + kChunk, inputs.size(0));
    const torch::Tensor logits = net->forward(inputs.slice(0, start, end));
    const torch::Tensor batch_labels = labels.slice(0, start, end);
    totals.add(logits, batch_labels, torch::nn::functional::cross_entropy(logits, batch_labels));
    totals.add_confident(logits, batch_labels.contiguous());
  }
  return totals;
}

// Whether an epoch's validation figures beat those of the epoch kept so far.
bool better(EpochChoice choice, const Totals& now, const Totals& kept) {
  // Both counts come from the same validation samples, so they compare directly. With 40 confident
  // in each the losses decide, and 0.31 beats 0.35; equal losses keep the earlier epoch, as the
  // comparison is strict.
  if (choice == EpochChoice::accuracy && now.confident != kept.confident) {
    return now.confident > kept.confident;
  }
  return now.mean_loss() < kept.mean_loss();
}

}  // namespace

torch::Tensor inputs_of(const std::vector<Sample>& samples, const std::vector<int>& indices) {
  torch::Tensor inputs =
      torch::empty({static_cast<int64_t>(indices.size()), gesture_net::kSide, gesture_net::kSide,
                    gesture_net::kChannels});
  // The tensor starts uninitialised and its rows are filled through this pointer, so
  // kModelInputValues must equal the product of the last three dimensions.
  float* data = inputs.data_ptr<float>();
  for (size_t i = 0; i < indices.size(); ++i) {
    prepare_input(samples[indices[i]].silhouette, data + i * kModelInputValues);
  }
  return inputs;
}

torch::Tensor labels_of(const std::vector<Sample>& samples, const std::vector<int>& indices) {
  torch::Tensor labels = torch::empty({static_cast<int64_t>(indices.size())}, torch::kLong);
  int64_t* data = labels.data_ptr<int64_t>();
  for (size_t i = 0; i < indices.size(); ++i) data[i] = samples[indices[i]].label;
  return labels;
}

Training train(GestureNet& net, const std::vector<Sample>& samples, const Split& split,
               const TrainSettings& settings, Progress& progress) {
  torch::optim::AdamW optimizer(
      net->parameters(),
      torch::optim::AdamWOptions(settings.learning_rate).weight_decay(settings.weight_decay));
  const torch::Tensor validation_inputs = inputs_of(samples, split.validation);
  const torch::Tensor validation_labels = labels_of(samples, split.validation);
  Shuffler shuffler(settings.seed);
  std::vector<int> order = split.train;
  const int total = static_cast<int>(order.size());
  Training training{{}, settings.epochs};
  std::vector<torch::Tensor> best;  // the chosen epoch's weights
  std::optional<Totals> kept;  // the chosen epoch's validation figures
  for (int epoch = 1; epoch <= settings.epochs; ++epoch) {
    shuffler.shuffle(order);
    net->train();
    Totals running;
    for (int start = 0; start < total; start += settings.batch) {
      const std::vector<int> batch(order.begin() + start,
                                   order.begin() + std::min(start + settings.batch, total));
      torch::Tensor labels = labels_of(samples, batch);
      torch::Tensor inputs =
          settings.frames.on
              ? varied_inputs_of(samples, batch, settings.frames, epoch_seed(settings.seed, epoch))
              : inputs_of(samples, batch);
      // Comes before the targets are built, because augment is given the labels too and mirroring
      // can swap classes.
      if (settings.augmentation.any()) augment(inputs, labels, settings.augmentation);
      optimizer.zero_grad();
      torch::Tensor targets;
      if (settings.soft.any()) {
        targets = target_rows(labels, net->dense->options.out_features(),
                              settings.soft.label_smoothing);
        if (settings.soft.mixup > 0) mix_up(inputs, targets, settings.soft.mixup);
      }
      const torch::Tensor logits = net->forward(inputs);
      // libtorch's cross-entropy takes rows of class shares as targets as well as labels.
      const torch::Tensor loss =
          torch::nn::functional::cross_entropy(logits, settings.soft.any() ? targets : labels);
      loss.backward();
      optimizer.step();
      // The accuracy is against the labels even when the loss is against soft targets. Both are
      // taken while the weights change and dropout is on, so they aren't directly comparable with
      // the validation figures.
      running.add(logits.detach(), labels, loss.detach());
      progress.step(epoch, static_cast<int>(running.samples), total, running.mean_loss(),
                    running.accuracy());
    }
    net->eval();
    const Totals validation = evaluate(net, validation_inputs, validation_labels);
    const EpochStats stats{running.mean_loss(), running.accuracy(), validation.mean_loss(),
                           validation.accuracy(), validation.confident_share()};
    progress.epoch_done(epoch, stats);
    training.history.push_back(stats);
    // With EpochChoice::last or no validation samples nothing is saved, the final weights stand
    // and chosen_epoch keeps the epoch count it started with. Otherwise the first epoch is kept
    // unconditionally, as there is nothing to compare it with.
    if (settings.choice != EpochChoice::last && validation.samples > 0 &&
        (!kept || better(settings.choice, validation, *kept))) {
      kept = validation;
      training.chosen_epoch = epoch;
      best.clear();
      // Cloned because the optimizer updates the parameters in place; detach alone would share
      // their storage and follow each later step.
      for (const torch::Tensor& p : net->parameters()) best.push_back(p.detach().clone());
    }
  }
  if (!best.empty()) {
    // libtorch refuses an in-place copy into a parameter that requires gradients while they are
    // being recorded.
    torch::NoGradGuard no_grad;
    auto parameters = net->parameters();
    for (size_t i = 0; i < parameters.size(); ++i) parameters[i].copy_(best[i]);
  }
  return training;
}

namespace {

// A function of the network over inputs, without gradients, in chunks.
template <typename Pass>
torch::Tensor in_chunks(GestureNet& net, const torch::Tensor& inputs, Pass pass) {
  torch::NoGradGuard no_grad;
  // Set here, unlike in evaluate, so callers needn't do it; the network stays in eval mode
  // afterwards.
  net->eval();
  std::vector<torch::Tensor> chunks;
  for (int64_t start = 0; start < inputs.size(0); start += kChunk) {
    const int64_t end = std::min(start + kChunk, inputs.size(0));
    chunks.push_back(pass(inputs.slice(0, start, end)));
  }
  // torch::cat fails on an empty list, so no inputs give a tensor of no rows that still has a
  // column per class.
  return chunks.empty() ? torch::empty({0, net->dense->options.out_features()})
                        : torch::cat(chunks);
}

}  // namespace

torch::Tensor scores_of(GestureNet& net, const torch::Tensor& inputs) {
  return in_chunks(net, inputs, [&](const torch::Tensor& x) { return net->scores(x); });
}

torch::Tensor logits_of(GestureNet& net, const torch::Tensor& inputs) {
  return in_chunks(net, inputs, [&](const torch::Tensor& x) { return net->forward(x); });
}

torch::Tensor scores_of(std::vector<GestureNet>& members, const torch::Tensor& inputs) {
  // There must be at least one member, since front() of an empty vector is undefined. Scores are
  // averaged, not logits: 0.9 and 0.7 for a class give 0.8.
  torch::Tensor sum = scores_of(members.front(), inputs);
  for (size_t k = 1; k < members.size(); ++k) sum = sum + scores_of(members[k], inputs);
  return members.size() == 1 ? sum : sum / static_cast<double>(members.size());
}
