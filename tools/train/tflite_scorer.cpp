#include "tflite_scorer.h"

#include <tensorflow/lite/interpreter_builder.h>
#include <tensorflow/lite/stderr_reporter.h>

#include <algorithm>
#include <chrono>
#include <sstream>

#include "model_checks.h"
#include "sample_root.h"

namespace {

long long element_count(const TfLiteTensor* tensor) {
  long long count = 1;
  for (int i = 0; i < tensor->dims->size; ++i) count *= tensor->dims->data[i];
  return count;
}

std::string describe_tensor(const TfLiteTensor* tensor) {
  std::ostringstream text;
  text << TfLiteTypeGetName(tensor->type) << " [";
  for (int i = 0; i < tensor->dims->size; ++i) text << (i ? "," : "") << tensor->dims->data[i];
  text << "]";
  return text.str();
}

}  // namespace

TfliteScorer::TfliteScorer(const std::string& path) {
  // The verifying loader, as the program uses: a damaged file is refused instead of run.
  model_ = tflite::FlatBufferModel::VerifyAndBuildFromFile(path.c_str(), nullptr,
                                                           tflite::DefaultErrorReporter());
  if (!model_) throw ModelError("cannot load " + path + ": not a valid .tflite model");
  // The program's own checks of what the verifier lets through, each saying why it refuses.
  const std::string refused = path + " is refused (the reason is above)";
  if (buildable(*model_)) {
    if (!tensors_declared(*model_)) throw ModelError(refused);
    tflite::InterpreterBuilder(*model_, resolver_)(&interpreter_);
  }
  if (!interpreter_) {
    throw ModelError("cannot build an interpreter for " + path +
                     ": it needs operators that TensorFlow Lite's built-in set lacks");
  }
  if (!checks_before_allocation(*interpreter_)) throw ModelError(refused);
  if (!allocate(*interpreter_)) {
    throw ModelError("cannot prepare " + path + " to run (TensorFlow Lite's reason is above)");
  }
  if (!reasonable_sizes(*interpreter_) || !slices_inside(*interpreter_)) {
    throw ModelError(refused);
  }
  if (interpreter_->inputs().empty() || interpreter_->outputs().empty()) {
    throw ModelError(path + " needs an input and an output tensor");
  }
  const TfLiteTensor* input = interpreter_->input_tensor(0);
  const TfLiteTensor* output = interpreter_->output_tensor(0);
  if (input->type != kTfLiteFloat32 || element_count(input) != kModelInputValues) {
    throw ModelError(path + ": the first input must be float32 with " +
                     std::to_string(kModelInputValues) + " values; it is " +
                     describe_tensor(input));
  }
  if (output->type != kTfLiteFloat32 || element_count(output) < kGestureClasses) {
    throw ModelError(path + ": the first output must be float32 with at least " +
                     std::to_string(kGestureClasses) + " values; it is " +
                     describe_tensor(output));
  }
}

std::array<float, kGestureClasses> TfliteScorer::score(const cv::Mat& silhouette) {
  prepare_input(silhouette, interpreter_->typed_input_tensor<float>(0));
  const auto start = std::chrono::steady_clock::now();
  const TfLiteStatus status = interpreter_->Invoke();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  invoke_seconds_ += took.count();
  ++invokes_;
  if (status != kTfLiteOk) throw ModelError("the model failed to run (Invoke)");
  const float* scores = interpreter_->typed_output_tensor<float>(0);
  std::array<float, kGestureClasses> first;
  std::copy(scores, scores + kGestureClasses, first.begin());
  return first;
}

std::string TfliteScorer::describe() const {
  return "input " + describe_tensor(interpreter_->input_tensor(0)) + ", output " +
         describe_tensor(interpreter_->output_tensor(0));
}

double TfliteScorer::mean_invoke_ms() const {
  return invokes_ ? 1000.0 * invoke_seconds_ / static_cast<double>(invokes_) : 0.0;
}
