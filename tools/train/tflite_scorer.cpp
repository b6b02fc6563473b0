/*
 * Runs a .tflite model on silhouettes through the program's own loader, admission and run
 * functions, and times each run. The constructor either leaves a ready interpreter or throws
 * ModelError with a reason, so the other methods use interpreter_ without testing it. Each score
 * call adds to the total time and count that mean_invoke_ms divides.
 */
#include "tflite_scorer.h"

#include <tensorflow/lite/stderr_reporter.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <system_error>

#include "model_admission.h"
#include "printable.h"

namespace {

std::string describe_tensor(const TfLiteTensor* tensor) {
  std::ostringstream text;
  text << TfLiteTypeGetName(tensor->type) << " [";
  // A comma goes before each dimension but the first: sizes 1 and 6 give [1,6], and no dimensions
  // give [].
  for (int i = 0; i < tensor->dims->size; ++i) text << (i ? "," : "") << tensor->dims->data[i];
  text << "]";
  return text.str();
}

// Why a file did not load, for one that the loader's own line above does not explain.
std::string load_failure(const std::string& path) {
  const std::string name = printable(path);
  std::error_code error;
  const auto status = std::filesystem::status(path, error);
  // Tested before error, because a missing path may set error as well.
  if (status.type() == std::filesystem::file_type::not_found) {
    return "cannot load " + name + ": no such file";
  }
  if (status.type() == std::filesystem::file_type::directory) {
    return "cannot load " + name + ": it is a directory";
  }
  // A failed status has a type that is not regular either, so error is ruled out first.
  if (!error && status.type() != std::filesystem::file_type::regular) {
    return "cannot load " + name + ": it is not a regular file";
  }
  if (error) return "cannot load " + name + ": " + error.message();
  return "cannot load " + name + ": not a valid .tflite model";
}

}  // namespace

TfliteScorer::TfliteScorer(const std::string& path) {
  // The program's own loading and admission: what handglow refuses is refused here too.
  model_ = load_model_file(path.c_str(), bytes_, tflite::DefaultErrorReporter());
  if (!model_) throw ModelError(load_failure(path));
  if (admit_model(*model_, resolver_, interpreter_) != 0) {
    throw ModelError(printable(path) + " is refused (the reason is above)");
  }
}

std::array<float, kGestureClasses> TfliteScorer::score(const cv::Mat& silhouette) {
  const auto start = std::chrono::steady_clock::now();
  const char* why = nullptr;
  const float* scores = run_model(*interpreter_, interpreter_->inputs()[0],
                                  interpreter_->outputs()[0], silhouette, &why);
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  // Added before the null check below, so a failed run counts in the mean too.
  invoke_seconds_ += took.count();
  ++invokes_;
  // Scores that are not finite fail the run: inf would count as confident.
  if (!scores) throw ModelError(why);
  std::array<float, kGestureClasses> first;
  std::copy(scores, scores + kGestureClasses, first.begin());
  return first;
}

std::string TfliteScorer::describe() const {
  return "input " + describe_tensor(interpreter_->input_tensor(0)) + ", output " +
         describe_tensor(interpreter_->output_tensor(0));
}

double TfliteScorer::mean_invoke_ms() const {
  // Zero before the first run, instead of dividing by zero; 3 runs in 0.006 s give 2 ms.
  return invokes_ ? 1000.0 * invoke_seconds_ / static_cast<double>(invokes_) : 0.0;
}
