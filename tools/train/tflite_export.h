// The trained network as a TensorFlow Lite model of built-in operators only.
#pragma once

#include <vector>

#include "network.h"
#include "tflite_model.h"

// Input float32 [1,40,40,3] (NHWC, the layout of silhouette_to_input's 4800 values), output
// float32 [1,classes]: softmax scores.
//   AVERAGE_POOL_2D (5x5, VALID) -> CONV_2D (SAME, relu) -> MAX_POOL_2D (2x2, VALID)
//   -> CONV_2D (SAME, relu) -> RESHAPE [1,512] -> FULLY_CONNECTED -> SOFTMAX
TfliteModel to_tflite(GestureNet& net);

// An ensemble as one model: the shared average pool, each member's layers up to its SOFTMAX,
// the scores summed by ADD and scaled by MUL to their mean. One member gives to_tflite's model.
TfliteModel to_tflite(std::vector<GestureNet>& members);
