// Training progress on the terminal: a bar redrawn in place while an epoch runs, then a line
// per epoch. Output that is not a terminal gets the lines alone.
#pragma once

#include <chrono>
#include <ostream>

struct EpochStats {
  double train_loss;
  double train_accuracy;       // 0 to 1
  double validation_loss;      // NaN without validation samples
  double validation_accuracy;  // NaN without validation samples
  double validation_confident;  // right with a score of 0.9 or more, 0 to 1; NaN as above
};

class Progress {
 public:
  Progress(std::ostream& out, bool terminal, int epochs);

  // After each training step: the running loss and accuracy of the epoch so far.
  void step(int epoch, int done, int total, double loss, double accuracy);
  void epoch_done(int epoch, const EpochStats& stats);

 private:
  std::ostream& out_;
  bool terminal_;
  int epochs_;
  std::chrono::steady_clock::time_point last_draw_{};
};
