/*
 * Compares the window a model carries with the window its samples are rendered over, and words the
 * warning when the two do not suit. The record is read from the model once and then passed to the
 * describing and scoring functions, while the training check needs only the option, there being no
 * model yet. Nothing is printed here: callers receive text, and an empty optional or list means
 * there is nothing to say.
 */
#include "window_record.h"

#include "model_window.h"
#include "printable.h"

namespace {

// Begins with a space because both users append it straight after a window's text and then add
// their own advice.
const char* const kReversed =
    " is reversed (L above H): the hand shows white and the room black, the opposite of what "
    "handglow shows over a window L below H";

}  // namespace

// The window starts zeroed and is filled through the pointers; its values count only when kind is
// kWindowOne.
RecordedWindow recorded_window_of(const tflite::FlatBufferModel& model) {
  RecordedWindow recorded{kWindowNotRecorded, {}};
  recorded.kind = recorded_window(model, &recorded.window.low, &recorded.window.high);
  return recorded;
}

std::string describe(const RecordedWindow& recorded) {
  if (recorded.kind == kWindowOne) return window_text(recorded.window);
  if (recorded.kind == kWindowPerSession) {
    return "each session's own, chosen by handglow-window's rule (--window=auto)";
  }
  return "not recorded";
}

std::optional<std::string> scoring_window_warning(const RecordedWindow& recorded,
                                                  const std::optional<WindowOption>& option,
                                                  const std::vector<TemperatureWindow>& windows) {
  if (!option) return std::nullopt;
  // Each root has its own window here, so only a model trained over a single window can disagree.
  // The first root that differs settles it: for a model of 18,26 and roots over 18,26 and 20,28,
  // the warning names 20,28.
  if (option->per_root) {
    if (recorded.kind != kWindowOne) return std::nullopt;
    for (const TemperatureWindow window : windows) {
      if (window != recorded.window) {
        return "the model was trained over the window " + window_text(recorded.window) +
               ", and --window=auto rendered a root over " + window_text(window) +
               ": its figures are of other silhouettes than it learned; score it with "
               "--window=" + window_text(recorded.window);
      }
    }
    return std::nullopt;
  }
  // One window was given for every root, so the windows list is not consulted from here on.
  const TemperatureWindow given = option->window;
  const int fit = window_fit(recorded.kind, recorded.window.low, recorded.window.high, given.low,
                             given.high);
  if (fit == kWindowDiffers) {
    return "the model was trained over the window " + window_text(recorded.window) + ", not " +
           window_text(given) + ": its figures are of other silhouettes than it learned; score it "
           "with --window=" + window_text(recorded.window);
  }
  // The advice is the model's own window when it records one, and auto otherwise.
  if (fit == kWindowReversed) {
    return "the window " + window_text(given) + kReversed + "; score it with --window=" +
           (recorded.kind == kWindowOne ? window_text(recorded.window) : "auto");
  }
  // Tested after the reversed case, so that a reversed window given to such a model is reported as
  // reversed rather than merely as a single window.
  if (recorded.kind == kWindowPerSession) {
    return "the model was trained on each session's own window; --window=" + window_text(given) +
           " scores every root over one: score it with --window=auto";
  }
  return std::nullopt;
}

std::vector<std::string> unseen_room_warnings(const tflite::FlatBufferModel& model,
                                              const std::vector<std::string>& roots,
                                              const std::vector<TemperatureWindow>& windows) {
  std::vector<std::string> warnings;
  // windows[i] belongs to roots[i], so both lists must be in the same order; the loop stops at the
  // shorter one.
  for (size_t i = 0; i < roots.size() && i < windows.size(); ++i) {
    std::string trained;
    // trained is used only when room_unseen returns true, as the text naming what the model was
    // trained on.
    if (!room_unseen(model, windows[i].low, windows[i].high, &trained)) continue;
    // The same words as handglow's when it runs such a model over such a window.
    warnings.push_back("the model was trained on " + trained +
                       ", none within " + std::to_string(kOneRoomDegrees) + " degrees of " +
                       printable(roots[i]) + "'s " + std::to_string(windows[i].low) + " " +
                       std::to_string(windows[i].high) +
                       ": a room it has not seen, where it may be unsure or wrong; record a "
                       "session in this room and train again");
  }
  return warnings;
}

// Windows chosen per root pass without a check. For --window=26,18 the low end is 26 and the high
// end 18, so the message suggests 18,26.
std::optional<std::string> training_window_warning(const std::optional<WindowOption>& option) {
  if (!option || option->per_root || option->window.low < option->window.high) return std::nullopt;
  return "the window " + window_text(option->window) + kReversed +
         "; the model will learn inverted silhouettes (--window=" +
         std::to_string(option->window.high) + "," + std::to_string(option->window.low) +
         " meant?)";
}
