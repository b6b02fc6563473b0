/*
 * Shows training progress on a stream: step redraws one status line in place, and epoch_done
 * replaces it with a line that stays. On a terminal both first return to the line's start and
 * erase it, so that a shorter line leaves no remains of a longer one.
 */
#include "progress.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

constexpr int kBarWidth = 30;
// Redrawing more often than this only costs time.
constexpr std::chrono::milliseconds kRedraw{50};

}  // namespace

Progress::Progress(std::ostream& out, bool terminal, int epochs)
    : out_(out), terminal_(terminal), epochs_(epochs) {}

void Progress::step(int epoch, int done, int total, double loss, double accuracy) {
  if (!terminal_) return;
  const auto now = std::chrono::steady_clock::now();
  // The last step of an epoch is drawn even within the interval, so that the bar ends full.
  if (done < total && now - last_draw_ < kRedraw) return;
  last_draw_ = now;
  // With 7 of 20 steps done, 30 * 7 / 20 gives 10 marks and 20 dots. A total of 0 gives a full bar
  // instead of a division by zero.
  const int filled = total ? kBarWidth * done / total : kBarWidth;
  const std::string bar = std::string(filled, '#') + std::string(kBarWidth - filled, '.');
  char line[160];
  snprintf(line, sizeof line, "\r\033[Kepoch %d/%d [%s] %d/%d  loss %.4f  accuracy %.1f%%",
           epoch, epochs_, bar.c_str(), done, total, loss, 100 * accuracy);
  out_ << line << std::flush;
}

void Progress::epoch_done(int epoch, const EpochStats& stats) {
  char line[160];
  int n = snprintf(line, sizeof line, "epoch %d/%d  loss %.4f  accuracy %.1f%%", epoch, epochs_,
                   stats.train_loss, 100 * stats.train_accuracy);
  // NaN stands for no validation samples. Otherwise the second part is written from offset n,
  // where the first ended.
  if (!std::isnan(stats.validation_loss)) {
    snprintf(line + n, sizeof line - n, "  validation loss %.4f  accuracy %.1f%%  sure %.1f%%",
             stats.validation_loss, 100 * stats.validation_accuracy,
             100 * stats.validation_confident);
  }
  if (terminal_) out_ << "\r\033[K";
  out_ << line << std::endl;
}
