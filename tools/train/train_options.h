// handglow-train's command line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "augment.h"
#include "epoch_choice.h"
#include "frame_variation.h"
#include "recording_root.h"
#include "soft_targets.h"
#include "usage_error.h"

// The dropout for classes held at one place and told apart by shape (as --shift tells it or
// its auto rule finds): on simulated sessions like real ones, over eight seeds, a session left
// out was sure and right of a fifth more (21.5% against 17.0%), a model of one session was at
// most 2.7% confidently wrong on the other where 0.7 let it be 15.1%, and on the same rooms
// recorded again as right or more, with as many false gestures; classes told apart by place
// lost a tenth of their sure answers with it, and keep 0.7.
inline constexpr double kOnePlaceDropout = 0.5;

// What validates: each session in turn, scored by a model trained on the others (with one
// session, its latest samples); each session's latest samples of each class; or a random pick.
enum class SplitKind { session, time, random };

struct TrainOptions {
  std::vector<std::string> roots;  // one capture session each
  std::string output;
  std::string png;  // the training picture; OUTPUT.png unless given
  int epochs = 30;
  int batch = 32;
  double learning_rate = 0.003;
  double weight_decay = 0.01;
  double dropout = 0.7;
  bool dropout_by_classes = true;  // --dropout not given: kOnePlaceDropout for shapes, once read
  double validation = 0.2;  // the share of each class held out
  SplitKind split = SplitKind::session;
  std::string fold_models;  // where the models of the held-out sessions are kept; none if empty
  // An epoch chosen by the validation samples would make their figure read high.
  EpochChoice epoch_choice = EpochChoice::last;
  Augmentation augmentation;
  // --shift=auto: the shift is chosen from where the classes' hands are (shift_choice.h).
  bool shift_by_classes = true;
  uint64_t seed = 1;
  int threads = 0;  // the machine's cores, at most 4, unless given
  std::optional<WindowOption> window;  // what recordings are rendered over
  // Frame files varied in the temperature domain (frame_variation.h), by default the hand's
  // shape alone (--vary-frames=shape): on simulated sessions of one room recorded again it kept
  // the sure answers and cut the most a session was confidently wrong from 5-6% to under 1.5%.
  bool vary_frames = true;
  FrameVariation variation = shape_variation();  // its ranges; --vary-frames=on adds the room's
  // --vary-size and --vary-place not given: the wider ranges for classes held at one place
  // (frame_variation.h), chosen once the samples are read.
  bool size_by_classes = true, place_by_classes = true;
  SoftTargets soft;  // label smoothing and mixup: off unless asked for
  // Leaving sessions out: the temperature the highest that keeps every held-out session's
  // confidently wrong share within kSessionWrongBound, rather than the pooled gain's best.
  bool calibrate_each_session = false;
  // The temperature fitted on the held-out samples and as many variations of their frames
  // (calibration_variation): the shifts another day brings, which the sessions trained on may
  // not show. With one session, on its validation samples and their variations.
  bool calibrate_on_variations = true;
  // Leaving sessions out: the written model is the mean of the fold models' calibrated scores
  // instead of a model trained on every session.
  bool ensemble_folds = false;
  // The networks trained from seeds of their own and averaged into the model. On simulated
  // sessions of another day one network's sure right share moved by up to 48 points with the
  // seed; the mean of four moved less but was as often right and wrong on average, for four
  // times the training and the model's cost a frame: one by default.
  int members = 1;
  // --near: a frame that differs from every training silhouette in more than this many sensor
  // pixels gets no score of 0.9 (near_training.h); below 0, no such bound. With near_auto
  // (--near=auto, the default) it is chosen from the sessions once they are read (near_choice.h).
  int near_pixels = -1;
  bool near_auto = true;
  bool help = false;
};

// The most networks --members takes: each adds a training and a pass per frame.
inline constexpr int kMostMembers = 16;
// Member j trains from the seed --seed + j * kMemberSeedStep, the first from --seed itself.
inline constexpr uint64_t kMemberSeedStep = 1000;
// The model written trained again because it lost a class: from --seed + k * kRetrySeedStep.
inline constexpr uint64_t kRetrySeedStep = 100;

using UsageError = cli::UsageError;

// The --help text.
std::string train_usage();

// Throws UsageError naming the offending argument (train_cli.cpp, where every option is
// defined).
TrainOptions parse_train_options(const std::vector<std::string>& args);
