// Models that attack the admission's cost rather than its checks: files that make TensorFlow
// Lite's builder or interpreter spend memory and time out of all proportion to their size, by
// entries that share one vector, by counts, or by operators that cost more than their
// arithmetic. Each is a family: the sizes are the caller's, so that attacks larger or smaller
// than the tests' can be made from them (make_hostile_models writes them to files).
#pragma once

#include <cstdint>
#include <vector>

#include "tflite_model.h"

// A sound model (its input [1,4800] through FULLY_CONNECTED to [1,6]) with vectors shared by
// many entries. Each field left at 0 adds nothing.
struct Sharing {
  int tensors = 0;           // this many more tensors, each naming the one shape vector below
  int rank = 0;              // that shape's sides (each 1)
  int quantized = 0;         // a quantization of this many scales, named by each of those tensors
  int operators = 0;         // this many more CONCATENATIONs of the input, each naming the one
  int operands = 0;          // input list of this many entries
  int metadata = 0;          // metadata entries, each naming the one buffer of
  int metadata_bytes = 0;    // this many bytes
  int signatures = 0;        // signatures, each naming one list of
  int signature_entries = 0;  // this many inputs, all with one name of
  int name_bytes = 0;        // this many characters
};
std::vector<uint8_t> shared_vectors_model(const Sharing& sharing);

// The input [1,4800] through n RELUs, one after the other, into the output.
TfliteModel relu_chain(int n);
// One CONCATENATION of n copies of a one-value constant into the output [n].
TfliteModel wide_concatenation(int n);
// A sound convolution of the silhouette [1,40,40,3] by `filters` filters of side x side into
// the output, whose multiply-adds are 4800 * filters * side * side / 3 * 3.
TfliteModel convolution(int filters, int side);

// Scores of +inf for a white silhouette (the mean of 800 values of FLT_MAX), 0 for a black one.
TfliteModel overflowing_model();

// Models whose scores depend on memory nothing wrote.
enum class Unwritten {
  second_input,   // ADD of the input and a second graph input, which the program never fills
  read_too_early,  // an operator reads a tensor that the operator after it writes
  output,         // the first output is a second graph input, which the program never fills
};
TfliteModel unwritten_model(Unwritten what);
