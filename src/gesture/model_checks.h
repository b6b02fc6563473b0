// The checks a model passes before the program runs it, shared with the model fuzzer.
#pragma once

#include <tensorflow/lite/interpreter.h>
#include <tensorflow/lite/model_builder.h>

// True when TensorFlow Lite can build an interpreter from the model without reading past
// what the verifier lets through (a model without subgraphs makes its builder crash).
bool buildable(const tflite::FlatBufferModel& model);

// True when every tensor index in the model's graphs (their inputs and outputs, their operators'
// inputs and outputs) is -1, "none", or a tensor that graph declares; otherwise false after a
// message. The interpreter's builder lets through indices into tensors it keeps in reserve,
// whose shapes the kernels then read as if declared. Asked of a buildable model.
bool tensors_declared(const tflite::FlatBufferModel& model);

// True when no RESHAPE has "none" (-1) for an input: its kernel reads every input it is given,
// unlike the kernels that check for a missing one; otherwise false after a message.
bool inputs_present(const tflite::Interpreter& built);

// True when the tensors that the model declares fit in kModelMemoryLimit bytes together, so
// that allocating them cannot fail (a damaged shape can ask for petabytes); otherwise false
// after a message on standard error.
constexpr long long kModelMemoryLimit = 64LL << 20;
bool reasonable_sizes(const tflite::Interpreter& built);

// True when every tensor that an operator writes is written by that operator alone and is
// neither a graph input nor a constant (a damaged graph can say otherwise, and the kernels then
// size and fill the same memory twice); otherwise false after a message.
bool single_writers(const tflite::Interpreter& built);

// True when every SLICE has constant begin and size, one value for each dimension of its input,
// stays inside that input and declares an output of the size it cuts (TensorFlow Lite's kernel
// checks none of this: it copies from past the input's end, or writes past the output's);
// otherwise false after a message. Asked after allocation, when the shapes are final.
bool slices_inside(const tflite::Interpreter& built);

// True when the first input is float32 with 4800 values and the first output float32 with at
// least 6; otherwise false after a message on standard error.
bool usable_tensors(const tflite::Interpreter& built);

// The checks above in the order model_init asks them: those of the graph before allocation,
// those of the final shapes after it. Each prints its own message when it refuses.
bool checks_before_allocation(const tflite::Interpreter& built);
bool checks_after_allocation(const tflite::Interpreter& built);

// AllocateTensors, false when it fails or the memory it asks for is not there.
bool allocate(tflite::Interpreter& built);
