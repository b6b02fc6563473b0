// Which samples train and which validate. By default, per class, the latest stretch of each
// session: neighbouring samples of a capture are mostly copies of the same sensor frame, so a
// random pick would validate on copies of training frames.
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "gesture.h"
#include "sample_root.h"

struct Split {
  std::vector<int> train;  // sample indices
  std::vector<int> validation;
};

// For each sample, the number of its silhouette among the distinct silhouettes: equal numbers,
// identical pictures.
std::vector<int> silhouette_numbers(const std::vector<Sample>& samples);

// Holds out the last round(fraction * n) samples that each session wrote of each class, never
// all of them. Identical silhouettes never lie on both sides: each distinct silhouette of a
// class goes to the side that holds most of its copies (validation on a tie), all sessions
// counted together; a class that this would leave without a training sample keeps its
// silhouette of the most training copies in training.
Split time_split(const std::vector<Sample>& samples, const std::vector<int>& numbers,
                 double fraction);

// One fold of leaving a session out: a model trained on fold.split.train is scored on
// fold.split.validation, which holds the session's samples of every class that another session
// holds too, and, of a class that only this session holds, its latest stretch as time_split
// holds it out (a class is never held out whole). No copy rule across sessions: another day's
// capture may well repeat a silhouette of this one, as "no hand" does.
struct Fold {
  int session;
  Split split;
  bool latest_only = false;  // a session alone in its room: only its latest stretch held out
};

// A fold for each session that has something to validate: every sample of a class held by two
// sessions or more lies in exactly one fold's validation. rooms (session_rooms' result, or empty
// when the rooms are not told): a session alone in its room is validated only on its latest
// stretch of every class, as time_split holds it out, its earlier samples trained on (left out
// whole it would show the fold a room that the model written has seen); where that stretch holds
// nothing but copies of earlier samples, it is left out whole.
std::vector<Fold> session_folds(const std::vector<Sample>& samples, const std::vector<int>& numbers,
                                double fraction, const std::vector<int>& rooms = {});

// How many sessions hold samples of each class.
std::array<int, kGestureClasses> sessions_per_class(const std::vector<Sample>& samples);

// Holds out round(fraction * n) of each class's n samples at random, but never a class's last
// training sample. The same labels, fraction and seed give the same split. Optimistic: the
// copies of a validation frame stay in training.
Split stratified_split(const std::vector<int>& labels, int classes, double fraction,
                       uint64_t seed);

// What a class holds and how it was split: samples and distinct silhouettes on each side.
struct ClassSplit {
  int samples = 0, distinct = 0;
  int train = 0, train_distinct = 0;
  int validation = 0, validation_distinct = 0;
};
std::array<ClassSplit, kGestureClasses> describe_split(const std::vector<Sample>& samples,
                                                       const std::vector<int>& numbers,
                                                       const Split& split);

// The sessions of a class whose samples are all one silhouette: "ROOT/CLASS (N samples)".
std::vector<std::string> uniform_sessions(const std::vector<Sample>& samples,
                                          const std::vector<int>& numbers,
                                          const std::vector<std::string>& sessions);

// A Fisher-Yates shuffle. The engine's sequence is fixed by the C++ standard, the
// distributions are not: drawing the indices here keeps the order a function of the seed.
class Shuffler {
 public:
  explicit Shuffler(uint64_t seed) : engine_(seed) {}
  void shuffle(std::vector<int>& items);

 private:
  uint64_t below(uint64_t bound);  // uniform in [0, bound)

  std::mt19937_64 engine_;
};
