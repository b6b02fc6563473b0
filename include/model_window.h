// The temperature window a model was trained over, as handglow-train records it in the model
// file's metadata (which TensorFlow Lite ignores): "L,H" for one window, "auto L,H ..." for a
// model trained on each session's own window. The program, handglow-eval and the trainer read
// it here and compare it with the window they are given.
#pragma once

#include <tensorflow/lite/model_builder.h>

#include <string>

// The metadata entry's name.
constexpr const char* kWindowMetadataName = "handglow_window";

// What a model records.
constexpr int kWindowNotRecorded = 0;
constexpr int kWindowOne = 1;         // one window, into *low and *high
constexpr int kWindowPerSession = 2;  // each session's own; no single window

// Reads the record of a verified model; a record that cannot be read counts as none.
int recorded_window(const tflite::FlatBufferModel& model, int* low, int* high);
// The same, from the record's text.
int parse_window_record(const std::string& text, int* low, int* high);

// Windows whose ends each lie within this many degrees of each other's are one room's: two
// simulated days in one room differed by a degree, and a real room ranged over 5 °C in a day
// (its coolest pixels less); the warm room's window lay 4 to 6 degrees from the cool one's.
constexpr int kOneRoomDegrees = 3;
bool one_room_windows(int low_a, int high_a, int low_b, int high_b);

// Whether a model that records each session's own window names only other rooms than the
// window low..high's, with those windows into *windows ("a session over the window L H" or
// "sessions over the windows L H, L H"). False for any other
// record, and for one not read to its end: a window left unread may be this room's.
bool room_unseen(const tflite::FlatBufferModel& model, int low, int high, std::string* windows);

// How the window low..high suits what a model records.
constexpr int kWindowSuits = 0;
constexpr int kWindowReversed = 1;  // low above high: the hand would show white
constexpr int kWindowDiffers = 2;   // not the one window the model was trained over
int window_fit(int recorded, int recorded_low, int recorded_high, int low, int high);

// handglow's check: one line on standard error when its window tem_l..tem_h does not suit the
// model at path; the run goes on.
void warn_about_model_window(const tflite::FlatBufferModel& model, const char* path, int tem_l,
                             int tem_h);
