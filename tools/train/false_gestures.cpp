/*
 * Replays each class of each session as one steady hold through the confirmation rule and counts
 * the gestures it confirms. The samples are ordered by session, class and the written field
 * through an index, so samples and decisions stay parallel and untouched. The rule's history lives
 * in shared variables, which start_decision clears at every new hold and once more at the end.
 */
#include "false_gestures.h"

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <tuple>

#include "gesture.h"

namespace {

void start_decision() {
  index_1 = index_2 = index_3 = -1;
  count_color = 0;
}

}  // namespace

FalseGestures count_false_gestures(const std::vector<Sample>& samples,
                                   const std::vector<Decision>& decisions) {
  std::vector<size_t> order(samples.size());
  std::iota(order.begin(), order.end(), size_t{0});
  const auto hold_of = [&](size_t i) { return std::tie(samples[i].session, samples[i].label); };
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return std::tie(samples[a].session, samples[a].label, samples[a].written) <
           std::tie(samples[b].session, samples[b].label, samples[b].written);
  });
  FalseGestures found;
  for (size_t k = 0; k < order.size(); ++k) {
    const size_t i = order[k];
    if (k == 0 || hold_of(i) != hold_of(order[k - 1])) start_decision();  // a new hold
    const int sightings = samples[i].frame ? kPassesPerFrame : 1;
    // Counted before the check for confidence, because unsure frames take up time as well.
    found.passes += sightings;
    if (!decisions[i].confident) continue;
    for (int pass = 0; pass < sightings; ++pass) {
      if (!confirm_sighting(decisions[i].best)) continue;
      ++found.count;
      index_1 = index_3;
    }
  }
  start_decision();
  return found;
}

std::string false_gestures_line(const FalseGestures& found) {
  char line[128];
  const double seconds = found.passes / kPassesPerSecond;
  // 2 gestures in 300 seconds give 4.0; no passes give 0 instead of a division by zero.
  const double per_ten_minutes = seconds > 0 ? found.count * 600 / seconds : 0.0;
  snprintf(line, sizeof line, "false gestures in steady holds: %d in %.1f s (%.1f in ten minutes)",
           found.count, seconds, per_ten_minutes);
  return line;
}
