// The one way a model file comes into use: read into the program's memory, verified, its graph
// admitted, built, allocated and run once, each step refusing with one line on standard error.
// The program's model_init, handglow-eval and the model fuzzer all go through these functions.
#pragma once

#include <tensorflow/lite/error_reporter.h>
#include <tensorflow/lite/interpreter.h>
#include <tensorflow/lite/interpreter_builder.h>
#include <tensorflow/lite/model_builder.h>

#include <memory>
#include <opencv2/core.hpp>
#include <string>

// Reads the whole file into bytes. A path that names no regular file (a directory, a FIFO, a
// device) is refused before it is opened for reading; false then, and when the file cannot be
// opened or read, each time after one line naming the path and the reason.
bool read_model_file(const char* path, std::string& bytes);
// The verified model built from bytes, which must outlive it; empty when the verifier refuses.
std::unique_ptr<tflite::FlatBufferModel> model_from_bytes(const std::string& bytes,
                                                          tflite::ErrorReporter* reporter);
// Both: empty when the file cannot be read or is no model, after a line naming the path.
std::unique_ptr<tflite::FlatBufferModel> load_model_file(const char* path, std::string& bytes,
                                                         tflite::ErrorReporter* reporter);

// Judges what a loaded model's file declares, before anything is built from it: one graph,
// counts, shapes and operand lists of what a gesture model needs, no vector that building
// would copy for many entries, only supported operators, every tensor index declared. true
// when admissible; false after one line on standard error ("Error get interpreter\n" or an
// "Error model..." line). An InterpreterBuilder is made from the model only after this held:
// its constructor already copies the file's metadata.
bool declarations_admissible(const tflite::FlatBufferModel& model);

// Builds the interpreter with builder (made from a model that declarations_admissible
// admitted, and the built-in operators) into built and admits it. 0 when admitted: its
// tensors are allocated, each tensor an operator reads is written before, nothing in it is
// sized while running, and one run on a blank silhouette gave finite scores. -1 after one line
// on standard error: "Error get interpreter\n", "Error AllocateTensors\n", or an "Error
// model..." line saying what is refused. built may then hold an interpreter that must not be
// run.
int build_and_admit(tflite::InterpreterBuilder& builder, std::unique_ptr<tflite::Interpreter>& built);

// Both, with a builder of its own made from model and resolver.
int admit_model(const tflite::FlatBufferModel& model, const tflite::OpResolver& resolver,
                std::unique_ptr<tflite::Interpreter>& built);

// One classification as the program runs it: the silhouette into input tensor in_index with
// silhouette_to_input, Invoke, and the scores read from tensor out_index after checking that
// it still holds at least kGestureClasses float32 values. Null when any of this fails, an
// exception from the library included, or when a score is not a finite number (inf, NaN);
// why, when given, then says which, as a phrase that begins with "the model".
const float* run_model(tflite::Interpreter& built, int in_index, int out_index,
                       const cv::Mat& silhouette, const char** why = nullptr);
