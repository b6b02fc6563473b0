// The window a model records (model_window.h), as handglow-eval prints it, and the warnings of
// handglow-eval and handglow-train about a window that does not suit a model.
#pragma once

#include <tensorflow/lite/model_builder.h>

#include <optional>
#include <string>
#include <vector>

#include "frame_render.h"
#include "recording_root.h"

struct RecordedWindow {
  int kind;  // kWindowNotRecorded, kWindowOne or kWindowPerSession
  TemperatureWindow window;  // kWindowOne's
};

RecordedWindow recorded_window_of(const tflite::FlatBufferModel& model);

// "18,26", "each session's own, chosen by handglow-window's rule (--window=auto)" or "not
// recorded".
std::string describe(const RecordedWindow& recorded);

// Why scoring the model over --window (or each root's own, windows) misleads, with what to
// give instead; nothing when it suits.
std::optional<std::string> scoring_window_warning(const RecordedWindow& recorded,
                                                  const std::optional<WindowOption>& option,
                                                  const std::vector<TemperatureWindow>& windows);

// For a model trained on each session's own window, scored with --window=auto: a warning for each
// root whose window is none of the model's sessions' rooms, naming it.
std::vector<std::string> unseen_room_warnings(const tflite::FlatBufferModel& model,
                                              const std::vector<std::string>& roots,
                                              const std::vector<TemperatureWindow>& windows);

// Why training over --window misleads (a reversed window); nothing when it does not.
std::optional<std::string> training_window_warning(const std::optional<WindowOption>& option);
