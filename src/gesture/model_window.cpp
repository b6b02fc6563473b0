// The window a model records, and handglow's warning when it is run over another one.
#include "model_window.h"

#include <tensorflow/lite/schema/schema_generated.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace {

// "L,H" as two different whole degrees.
bool read_pair(const char* text, const char** end, int* low, int* high) {
  char* after = nullptr;
  const long l = strtol(text, &after, 10);
  // When strtol finds no digits it leaves its end pointer at the start of the text, which is how a
  // missing number is told from a zero.
  if (after == text || *after != ',') return false;
  const char* second = after + 1;
  const long h = strtol(second, &after, 10);
  // The range check also catches numbers too long for strtol, which come back as the limits of
  // long, and makes the casts to int lossless. The outputs are written only after every check has
  // passed.
  if (after == second || l == h || l < -1000 || l > 1000 || h < -1000 || h > 1000) return false;
  *low = static_cast<int>(l);
  *high = static_cast<int>(h);
  *end = after;
  return true;
}

}  // namespace

int parse_window_record(const std::string& text, int* low, int* high) {
  const char* end = nullptr;
  // Only the beginning is compared, so text may follow the word.
  if (text.rfind("auto", 0) == 0) return kWindowPerSession;
  // The pair must end the text: "20,30" is a window, while "20,30x" is not recorded even though
  // low and high have been set by then. Callers may use them only with kWindowOne.
  if (read_pair(text.c_str(), &end, low, high) && *end == '\0') return kWindowOne;
  return kWindowNotRecorded;
}

namespace {

// A record names one window for each session the model was trained on, up to 12 bytes each:
// this holds thousands, and a record of another tool's beyond it counts as none.
constexpr size_t kMaxRecord = 64 * 1024;

// The record's text, empty for none.
std::string record_text(const tflite::FlatBufferModel& flat) {
  const tflite::Model* model = flat.GetModel();
  if (model == nullptr || model->metadata() == nullptr || model->buffers() == nullptr) {
    return "";
  }
  for (const tflite::Metadata* entry : *model->metadata()) {
    if (entry == nullptr || entry->name() == nullptr ||
        strcmp(entry->name()->c_str(), kWindowMetadataName) != 0) {
      continue;
    }
    if (entry->buffer() >= model->buffers()->size()) return "";
    const tflite::Buffer* buffer = model->buffers()->Get(entry->buffer());
    if (buffer == nullptr || buffer->data() == nullptr || buffer->data()->size() > kMaxRecord) {
      return "";
    }
    return std::string(reinterpret_cast<const char*>(buffer->data()->data()),
                       buffer->data()->size());
  }
  return "";
}

// For a record of each session's own window ("auto L,H ..."): the windows it names, into
// *windows. False when it names none or is not read to its end.
bool session_windows(const std::string& text, std::vector<std::pair<int, int>>* windows) {
  const char* at = text.c_str() + 4;  // after "auto"
  int l = 0;
  int h = 0;
  const char* end = nullptr;
  while (*at == ' ' && read_pair(at + 1, &end, &l, &h)) {
    windows->emplace_back(l, h);
    at = end;
  }
  return !windows->empty() && *at == '\0';
}

}  // namespace

bool one_room_windows(int low_a, int high_a, int low_b, int high_b) {
  return abs(low_a - low_b) <= kOneRoomDegrees && abs(high_a - high_b) <= kOneRoomDegrees;
}

bool room_unseen(const tflite::FlatBufferModel& model, int low, int high, std::string* windows) {
  const std::string text = record_text(model);
  std::vector<std::pair<int, int>> named;
  if (text.rfind("auto", 0) != 0 || !session_windows(text, &named)) return false;
  std::string listed;
  for (const auto& [l, h] : named) {
    if (one_room_windows(l, h, low, high)) return false;
    listed += (listed.empty() ? "" : ", ") + std::to_string(l) + " " + std::to_string(h);
  }
  *windows = (named.size() == 1 ? "a session over the window " : "sessions over the windows ") + listed;
  return true;
}

int recorded_window(const tflite::FlatBufferModel& flat, int* low, int* high) {
  const std::string text = record_text(flat);
  return text.empty() ? kWindowNotRecorded : parse_window_record(text, low, high);
}

int window_fit(int recorded, int recorded_low, int recorded_high, int low, int high) {
  // A reversed window suits only a model trained over that same reversed window.
  if (recorded == kWindowOne && (low != recorded_low || high != recorded_high)) return kWindowDiffers;
  // A recorded single window that gets here equals the current one, so 30,20 suits a model
  // recorded with 30,20 but is reversed for one recorded as "auto" or not at all.
  if (low > high && !(recorded == kWindowOne && recorded_low > recorded_high)) return kWindowReversed;
  return kWindowSuits;
}

void warn_about_model_window(const tflite::FlatBufferModel& model, const char* path, int tem_l,
                             int tem_h) {
  int low = 0;
  int high = 0;
  const int recorded = recorded_window(model, &low, &high);
  const int fit = window_fit(recorded, low, high, tem_l, tem_h);
  std::string windows;
  if (fit == kWindowSuits && room_unseen(model, tem_l, tem_h, &windows)) {
    // Its sessions showed other rooms: a warmer room's hand fills fewer pixels.
    fprintf(stderr,
            "handglow: warning: %s was trained on %s, none within %d "
            "degrees of %d %d: a room it has not seen, where it may be unsure or wrong; record a "
            "session in this room and train again\n",
            path, windows.c_str(), kOneRoomDegrees, tem_l, tem_h);
    return;
  }
  if (fit == kWindowSuits) return;
  if (recorded == kWindowOne && low < high) {
    fprintf(stderr,
            "handglow: warning: %s was trained over the window %d %d, not %d %d: it will see "
            "other silhouettes than it learned; run handglow %d %d %s\n",
            path, low, high, tem_l, tem_h, low, high, path);
  } else if (recorded == kWindowOne) {
    fprintf(stderr,
            "handglow: warning: %s was trained over the reversed window %d %d, not %d %d; run "
            "handglow %d %d %s\n",
            path, low, high, tem_l, tem_h, low, high, path);
  } else {
    fprintf(stderr,
            "handglow: warning: the window %d %d is reversed (temp_L above temp_H): the hand "
            "shows white, unlike the silhouettes %s learned; run it over the room's window, "
            "handglow-window --live 10 -- handglow %s\n",
            tem_l, tem_h, path, path);
  }
}
