#include "split.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>

#include "session_rooms.h"

uint64_t Shuffler::below(uint64_t bound) {
  // Rejects the top of the range that would favour small values.
  const uint64_t limit = UINT64_MAX - UINT64_MAX % bound;
  uint64_t draw;
  // The limit is a multiple of bound, so each remainder is equally likely among the accepted
  // draws. If draws ran from 0 to 255 and bound were 10, the limit would be 250 and 250 to 255
  // would be drawn again. bound must not be 0; shuffle passes 2 or more.
  do {
    draw = engine_();
  } while (draw >= limit);
  return draw % bound;
}

void Shuffler::shuffle(std::vector<int>& items) {
  // Fills the places from the back: place i - 1 takes one of the items 0 to i - 1, possibly its
  // own. Lists of no item or one are left alone and use no draw.
  for (size_t i = items.size(); i > 1; --i) {
    std::swap(items[i - 1], items[below(i)]);
  }
}

Split stratified_split(const std::vector<int>& labels, int classes, double fraction,
                       uint64_t seed) {
  // One shuffler runs on through all the classes, so the size of an earlier class affects the pick
  // in later ones. Labels outside 0 to classes - 1 land on neither side.
  Shuffler shuffler(seed);
  Split split;
  for (int label = 0; label < classes; ++label) {
    std::vector<int> members;
    for (size_t i = 0; i < labels.size(); ++i) {
      if (labels[i] == label) members.push_back(static_cast<int>(i));
    }
    shuffler.shuffle(members);
    const double share = fraction * static_cast<double>(members.size());
    const size_t wanted = static_cast<size_t>(std::lround(share));
    // The empty case comes first because size() - 1 would wrap around. With a fraction of 0.2, 3
    // members give round(0.6) = 1 held, 2 give round(0.4) = 0; a single member is never held.
    const size_t held = members.empty() ? 0 : std::min(wanted, members.size() - 1);
    split.validation.insert(split.validation.end(), members.begin(), members.begin() + held);
    split.train.insert(split.train.end(), members.begin() + held, members.end());
  }
  return split;
}

std::vector<int> silhouette_numbers(const std::vector<Sample>& samples) {
  std::unordered_map<std::string, int> known;
  std::vector<int> numbers;
  numbers.reserve(samples.size());
  for (const Sample& sample : samples) {
    const cv::Mat& picture = sample.silhouette;
    std::string pixels;
    // Copied row by row, as the rows of a cv::Mat need not lie back to back in memory.
    for (int row = 0; row < picture.rows; ++row) {
      pixels.append(picture.ptr<char>(row), picture.cols * picture.elemSize());
    }
    // Numbers follow first appearance: pictures A, B, A get 0, 1, 0. For a known picture emplace
    // inserts nothing and returns the existing entry, so the number offered here is dropped.
    const auto [at, added] = known.emplace(std::move(pixels), static_cast<int>(known.size()));
    numbers.push_back(at->second);
  }
  return numbers;
}

namespace {

// The split that `held` marks, each distinct silhouette of a class moved to the side that
// holds most of its copies (validation on a tie).
Split without_copies_across(const std::vector<Sample>& samples, const std::vector<int>& numbers,
                            const std::vector<bool>& held) {
  std::map<std::pair<int, int>, std::pair<int, int>> copies;  // trained, held, per silhouette
  for (size_t i = 0; i < samples.size(); ++i) {
    auto& [trained, validated] = copies[{samples[i].label, numbers[i]}];
    ++(held[i] ? validated : trained);
  }
  // A class whose every silhouette has most of its copies among the latest (a --validation of
  // a half or more) would train on nothing and never be recognised: its silhouette with the
  // most copies in training stays there, the first of them on a tie.
  std::set<int> trained_classes;
  for (const auto& [key, count] : copies) {
    if (count.second < count.first) trained_classes.insert(key.first);
  }
  std::map<int, std::pair<int, int>> kept;  // per class left untrained: trained copies, silhouette
  for (const auto& [key, count] : copies) {
    if (trained_classes.count(key.first)) continue;
    const auto [at, added] = kept.emplace(key.first, std::pair{count.first, key.second});
    if (!added && count.first > at->second.first) at->second = {count.first, key.second};
  }
  Split split;
  for (size_t i = 0; i < samples.size(); ++i) {
    const auto& [trained, validated] = copies[{samples[i].label, numbers[i]}];
    const auto stays = kept.find(samples[i].label);
    const bool validates = validated >= trained &&
                           !(stays != kept.end() && stays->second.second == numbers[i]);
    (validates ? split.validation : split.train).push_back(static_cast<int>(i));
  }
  return split;
}

// The last round(fraction * n) samples that each session wrote of each class, never all of them.
std::vector<bool> latest_stretch(const std::vector<Sample>& samples, double fraction) {
  // The samples of each session and class, in the order written.
  std::map<std::pair<int, int>, std::vector<int>> groups;
  for (size_t i = 0; i < samples.size(); ++i) {
    groups[{samples[i].label, samples[i].session}].push_back(static_cast<int>(i));
  }
  std::vector<bool> late(samples.size(), false);
  for (auto& [key, members] : groups) {
    // Stable, so samples with equal written values keep their order in the sample vector and the
    // result is repeatable.
    std::stable_sort(members.begin(), members.end(),
                     [&](int a, int b) { return samples[a].written < samples[b].written; });
    const size_t wanted = static_cast<size_t>(std::lround(fraction * static_cast<double>(members.size())));
    // A group exists only once a sample was put in it, so size() - 1 cannot wrap. Of 10 members at
    // a fraction of 0.2, places 8 and 9 are marked.
    const size_t held = std::min(wanted, members.size() - 1);
    for (size_t k = members.size() - held; k < members.size(); ++k) late[members[k]] = true;
  }
  return late;
}

}  // namespace

Split time_split(const std::vector<Sample>& samples, const std::vector<int>& numbers,
                 double fraction) {
  return without_copies_across(samples, numbers, latest_stretch(samples, fraction));
}

std::array<int, kGestureClasses> sessions_per_class(const std::vector<Sample>& samples) {
  std::array<std::set<int>, kGestureClasses> sessions;
  for (const Sample& sample : samples) sessions[sample.label].insert(sample.session);
  std::array<int, kGestureClasses> counts{};
  for (int label = 0; label < kGestureClasses; ++label) {
    counts[label] = static_cast<int>(sessions[label].size());
  }
  return counts;
}

std::vector<Fold> session_folds(const std::vector<Sample>& samples, const std::vector<int>& numbers,
                                double fraction, const std::vector<int>& rooms) {
  const std::array<int, kGestureClasses> sessions = sessions_per_class(samples);
  // A class of one session, and a session alone in its room, are validated on their latest
  // stretch, in that session's fold.
  const Split within = time_split(samples, numbers, fraction);
  std::vector<bool> late(samples.size(), false);
  for (int i : within.validation) late[i] = true;
  std::set<int> all_sessions;
  for (const Sample& sample : samples) all_sessions.insert(sample.session);
  const auto fold_of = [&](int session, bool latest_only) {
    Fold fold{session, {}, latest_only};
    for (size_t i = 0; i < samples.size(); ++i) {
      const bool whole = sessions[samples[i].label] > 1 && !latest_only;
      const bool held = samples[i].session == session && (whole || late[i]);
      (held ? fold.split.validation : fold.split.train).push_back(static_cast<int>(i));
    }
    return fold;
  };
  std::vector<Fold> folds;
  for (const int session : all_sessions) {
    Fold fold = fold_of(session, alone_in_its_room(rooms, session));
    // Latest samples that all repeat earlier ones leave nothing new: the session out whole.
    if (fold.latest_only && fold.split.validation.empty()) fold = fold_of(session, false);
    if (!fold.split.validation.empty()) folds.push_back(std::move(fold));
  }
  return folds;
}

std::array<ClassSplit, kGestureClasses> describe_split(const std::vector<Sample>& samples,
                                                       const std::vector<int>& numbers,
                                                       const Split& split) {
  std::array<ClassSplit, kGestureClasses> classes{};
  std::array<std::set<int>, kGestureClasses> all, trained, validated;
  for (int i : split.train) {
    ++classes[samples[i].label].train;
    trained[samples[i].label].insert(numbers[i]);
    all[samples[i].label].insert(numbers[i]);
  }
  for (int i : split.validation) {
    ++classes[samples[i].label].validation;
    validated[samples[i].label].insert(numbers[i]);
    all[samples[i].label].insert(numbers[i]);
  }
  for (int label = 0; label < kGestureClasses; ++label) {
    ClassSplit& c = classes[label];
    c.samples = c.train + c.validation;
    // Counted from the union of both sides: a silhouette found in training and in validation
    // counts once here but once on each side too, so the two side counts can add up to more than
    // this.
    c.distinct = static_cast<int>(all[label].size());
    c.train_distinct = static_cast<int>(trained[label].size());
    c.validation_distinct = static_cast<int>(validated[label].size());
  }
  return classes;
}

std::vector<std::string> uniform_sessions(const std::vector<Sample>& samples,
                                          const std::vector<int>& numbers,
                                          const std::vector<std::string>& sessions) {
  std::map<std::pair<int, int>, std::pair<std::set<int>, int>> groups;  // distinct, samples
  for (size_t i = 0; i < samples.size(); ++i) {
    auto& [distinct, count] = groups[{samples[i].session, samples[i].label}];
    distinct.insert(numbers[i]);
    ++count;
  }
  std::vector<std::string> uniform;
  for (const auto& [key, group] : groups) {
    // A lone sample is trivially one silhouette, so at least two are needed for a group to be
    // reported.
    if (group.first.size() == 1 && group.second > 1) {
      uniform.push_back(sessions[key.first] + "/" + std::to_string(key.second) + " (" +
                        std::to_string(group.second) + " samples)");
    }
  }
  return uniform;
}
