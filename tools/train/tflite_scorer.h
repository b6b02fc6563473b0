// A .tflite model run as the program runs it: loaded, admitted and invoked by the program's own
// functions.
#pragma once

#include <tensorflow/lite/interpreter.h>
#include <tensorflow/lite/kernels/register.h>
#include <tensorflow/lite/model_builder.h>

#include <array>
#include <memory>
#include <opencv2/core.hpp>
#include <stdexcept>
#include <string>

#include "gesture.h"

class ModelError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class TfliteScorer {
 public:
  // Throws ModelError, saying what is wrong, for a file that cannot be loaded or a model whose
  // tensors the program would refuse.
  explicit TfliteScorer(const std::string& path);

  // The first kGestureClasses scores of a silhouette, prepared as the program prepares it.
  // Throws ModelError when the run fails, as the program's would: a score that is not a
  // finite number among them.
  std::array<float, kGestureClasses> score(const cv::Mat& silhouette);

  // "input float32 [1,40,40,3], output float32 [1,6]".
  std::string describe() const;
  // The loaded model, for what its file records besides the graph.
  const tflite::FlatBufferModel& model() const { return *model_; }
  // The mean time of the Invoke calls so far, in milliseconds.
  double mean_invoke_ms() const;

 private:
  tflite::ops::builtin::BuiltinOpResolver resolver_;  // the interpreter keeps its operators
  std::string bytes_;  // the file, which the model reads as long as it lives
  std::unique_ptr<tflite::FlatBufferModel> model_;
  std::unique_ptr<tflite::Interpreter> interpreter_;
  double invoke_seconds_ = 0;
  long long invokes_ = 0;
};
