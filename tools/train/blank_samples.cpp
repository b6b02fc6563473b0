#include "blank_samples.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "printable.h"
#include "window_choice.h"

void leave_out_blank_samples(SampleRoot& root, std::ostream& out) {
  const size_t sessions = root.sessions.size();
  std::vector<std::array<int, kGestureClasses>> blank(sessions), all(sessions), warm(sessions);
  for (const Sample& sample : root.samples) {
    ++all[sample.session][sample.label];
    if (!is_blank(sample.silhouette)) continue;
    ++blank[sample.session][sample.label];
    // A white frame that still shows a warm object held the hand below the window's threshold.
    if (sample.frame && holds_warm_object(*sample.frame)) ++warm[sample.session][sample.label];
  }
  // Left out where fewer than half of a session's class are white: that class shows a hand.
  const auto leaves_out = [&](int session, int label) {
    const int white = blank[session][label];
    return white > 0 && 2 * white < all[session][label];
  };
  for (size_t session = 0; session < sessions; ++session) {
    for (int label = 0; label < kGestureClasses; ++label) {
      if (!leaves_out(static_cast<int>(session), label)) continue;
      const int white = blank[session][label], in_view = warm[session][label];
      out << printable(root.sessions[session]) << "/" << label << ": " << white << " of " << all[session][label];
      if (2 * in_view > white) {
        out << " samples are white, " << in_view << " of them frames whose hand was in view "
            << "below the window's threshold (a window too high for them)";
      } else {
        out << " samples show nothing warm (the hand not yet or no longer in view)";
      }
      out << ": left out of training, so that they do not teach class " << label
          << " a silhouette of no hand\n";
      root.per_class[label] -= blank[session][label];
    }
  }
  std::erase_if(root.samples, [&](const Sample& sample) {
    return is_blank(sample.silhouette) && leaves_out(sample.session, sample.label);
  });
}

std::optional<int> blank_class(const SampleRoot& root) {
  std::array<int, kGestureClasses> blank{}, all{};
  for (const Sample& sample : root.samples) {
    ++all[sample.label];
    if (is_blank(sample.silhouette)) ++blank[sample.label];
  }
  for (int label = 0; label < kGestureClasses; ++label) {
    // Four in five: a recording of no hand may show something warm passing by.
    if (all[label] > 0 && 5 * blank[label] >= 4 * all[label]) return label;
  }
  return std::nullopt;
}
