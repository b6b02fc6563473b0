// Gesture recognition: the model, per-frame inference and the confirmation of a gesture.
#pragma once

#include <tensorflow/lite/interpreter.h>

#include <memory>
#include <opencv2/core.hpp>

constexpr int kModelInputValues = 40 * 40 * 3;  // 40x40 pixels, 3 samples each, in [0, 1]
constexpr int kGestureClasses = 6;

// The interpreter of the model that model_init loaded; empty until then.
extern std::unique_ptr<tflite::Interpreter> interpreter;

// Decision state. index_1: the class last acted on; index_2: the class of the latest confident
// frame (shown by the frame loop); index_3: the class being confirmed; count_color: its
// confident sightings so far. The classes are -1 until the first confident frame.
extern int index_1;
extern int index_2;
extern int index_3;
extern int count_color;

// Loads the model, builds its interpreter and allocates its tensors. 0 on success; -1 after a
// message on standard error.
int model_init(char* path);
// The best of the first kGestureClasses scores, the first with the strictly highest score
// (equal scores keep the lower class), into best and best_score; true when that score, widened
// to double, is 0.9 or more (never for a score that is not a number).
bool best_class(const float* scores, int* best, float* best_score);
// The confirmation rule alone: one confident sighting of class c updates the decision state.
// True when it confirms a change of class, from index_1 to index_3: the caller acts on the
// change, then records it (index_1 = index_3).
bool confirm_sighting(int c);
// Classifies one silhouette and applies the confirmation rule; a confirmed change of class
// redraws the gesture panel. -1 when the model cannot be run or gives no scores (after "Error
// Invoke" on standard output), 0 otherwise; no exception leaves it.
int handle_data(cv::Mat image);

// The model's input from a silhouette (40x40, one 8-bit channel): each pixel's grey value
// three times, divided by 255. Training prepares its samples with this same function.
void silhouette_to_input(const cv::Mat& silhouette, float* input);
// 4800 bytes to 4800 floats, each divided by 255.
void ProcessInputWithFloatModel(unsigned char* src, float* dst);
// The reverse: 4800 values in [0, 1] to a 40x40 three-channel image, floor(v * 255), with
// values outside [0, 1] clamped to 0 and 255.
cv::Mat ProcessOutputWithFloatModel(float* src);
