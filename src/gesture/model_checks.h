// The checks of model admission (model_admission.cpp), each printing one line on standard
// error when it refuses: what TensorFlow Lite's verifier lets through but its builder or
// kernels would read or write out of bounds, or the program could not use.
#pragma once

#include <tensorflow/lite/interpreter.h>
#include <tensorflow/lite/model_builder.h>

// The memory a model's tensors may take together, constants aside (the file bounds those).
constexpr long long kModelMemoryLimit = 64LL << 20;

// What a gesture model needs, with room to spare: TensorFlow Lite's builder copies and its
// interpreter runs whatever a file declares, however much that is.
constexpr long long kMaxTensors = 1024;
constexpr long long kMaxOperators = 256;
constexpr long long kMaxOperatorCodes = 64;
constexpr long long kMaxMetadata = 64;
constexpr long long kMaxSignatures = 16;
constexpr int kMaxOperands = 32;  // inputs of one operator, and its outputs
constexpr int kMaxRank = 8;
constexpr long long kMaxValues = kModelMemoryLimit;  // of one tensor: at most 1 GB on the board

// True when the file holds one graph and what it declares is within those bounds, each tensor's shape of at most
// kMaxRank sides and kMaxValues values, and the vectors that the builder copies for each entry
// that names them (shapes, operand lists, metadata, signatures) are not shared among entries,
// so that building copies at most the file's size. Asked of a buildable model with one graph
// before an InterpreterBuilder is made from it: its constructor already copies the metadata.
bool declarations_bounded(const tflite::FlatBufferModel& model);

// True when TensorFlow Lite can build an interpreter from the model without reading past
// what the verifier lets through (a model without subgraphs makes its builder crash).
bool buildable(const tflite::FlatBufferModel& model);

// True when every tensor index in the file's graph (its inputs and outputs, its
// operators' inputs and outputs) is -1, "none", or a tensor it declares, and none of its
// tensors is a string or sparse. The interpreter's builder lets through indices into tensors
// it keeps in reserve, whose shapes the kernels then read as if declared. Asked of a
// buildable model.
bool graph_admissible(const tflite::FlatBufferModel& model);

// True when every operator of the file is one of the supported built-in ones (control flow
// and custom operators are not); otherwise false after naming the first that is not.
bool operators_supported(const tflite::FlatBufferModel& model);

// True when every operator's operands have the types, ranks and sides it needs, its options
// (strides, paddings, axes, filter sizes...) fit them, and its output is declared with the
// shape its kernel gives it, and when one run takes at most kModelWorkLimit multiply-adds,
// each operator's call and operands counted with its arithmetic (a valid model can keep the
// board busy for hours a frame). The sensor gives a frame every 100 ms; at about one
// instruction a nanosecond on the board, 50 million multiply-adds leave the loop its pace.
// Asked before allocation, of the declared shapes, and again after.
constexpr long long kModelWorkLimit = 50LL * 1000 * 1000;
bool operands_fit(const tflite::Interpreter& built);

// True when the tensors that are not constants fit in kModelMemoryLimit bytes together, each
// counted at its type's size: before allocation by their shapes (a damaged shape can ask for
// petabytes), after it (and after a run, which may size a kernel's scratch) by what was
// allocated for them.
bool reasonable_sizes(const tflite::Interpreter& built);

// True when every tensor that an operator writes is written by that operator alone and is
// neither a graph input nor a constant (a damaged graph can say otherwise, and the kernels then
// size and fill the same memory twice); otherwise false after a message.
bool single_writers(const tflite::Interpreter& built);

// True when every tensor that an operator reads, and the first output, is a constant, the
// first input (which the program fills), a variable (which the library zeroes), or written by
// an operator that runs before; otherwise false after naming the tensor. Any other holds
// whatever its memory held, and the scores would change from run to run.
bool written_before_read(const tflite::Interpreter& built);

// True when the first input is a float32 tensor of 4800 values that is not a constant and the
// first output float32 with at least 6; otherwise false after a message on standard error.
bool usable_tensors(const tflite::Interpreter& built);

// True when no tensor that operators pass each other is sized only while running (a kernel's
// own scratch may be) and every graph output has its memory. Asked after allocation.
bool sizes_settled(const tflite::Interpreter& built);

// AllocateTensors, false when it fails or the memory it asks for is not there.
bool allocate(tflite::Interpreter& built);
