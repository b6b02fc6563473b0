// Small models for the tests, built with TensorFlow Lite's own schema.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "tflite_model.h"

using Scores = std::array<float, 6>;

// The lookup model: input [1,40,40,3] -> RESHAPE [1,4800] -> FULLY_CONNECTED -> scores [1,6].
// Only the first sample of each switch pixel has weights: with switch pixel j white and the
// other switch pixels black, the scores are exactly table[j], whatever the other pixels show.
TfliteModel lookup_model(const std::vector<Scores>& table, const std::vector<int>& switch_pixels);

// Scores sure of class c alone.
Scores one_hot(int c);

// The class model: a lookup model whose switch pixel for class c is pixel 5 * c, the top-left
// one of the sensor's block c in the top row, and whose row for it is one_hot(c).
constexpr int kClassSwitchStep = 5;
TfliteModel class_model();

// Models that handglow must refuse, by what is wrong with them.
enum class Unusable {
  small_input,     // float32 input of 1200 values
  uint8_input,     // uint8 input of 4800 values, cast to float inside
  few_scores,      // 5 scores
  no_input,        // a constant output and no input at all
  custom_operator, // an operator the built-in resolver lacks
  old_schema,      // claims schema version 2
  unlisted_operator,  // a FLOOR, a built-in operator outside the supported list
  control_flow,    // a WHILE looping over two further subgraphs
  two_subgraphs,   // a sound graph and an empty second one
  string_tensor,   // a sound graph with one more tensor, of strings
  constant_input,  // the first input is a constant
  nan_scores,      // scores that are not numbers, for every silhouette (a bias of NaN)
  no_subgraph,     // no subgraph at all (the file holds none; a crash of the builder, found by fuzzing)
  computed_slice,  // a SLICE whose begin is a second input, known only while running
  grows_when_prepared,  // a RESIZE to 4000x4000 whose output the file declares as 40x40
};
TfliteModel unusable_model(Unusable what);

// A sound model whose only output is [1, scores] from a FULLY_CONNECTED of the 4800 inputs:
// scores * 4800 float weights (3500 scores make 67 MB of them).
TfliteModel wide_model(int scores);

// One operator on the silhouette input [1,40,40,3], with the message that admission refuses it
// with (after "Error model: "), or "" for an operator that is sound and must be admitted.
struct OperatorCase {
  std::string name;
  TfliteModel model;
  std::string refusal;
};
std::vector<OperatorCase> operator_cases();
