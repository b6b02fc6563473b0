// Admission of a model: the graph judged before it is built, its operators' operands before
// anything is allocated, the settled sizes after, and one run before the program relies on it.
#include "model_admission.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gesture.h"
#include "model_checks.h"

namespace {

void report(const char* message) { fwrite(message, 1, strlen(message), stderr); }

// The one run at admission, on an all-black silhouette: scores the program can read, and
// finite, before the first window opens.
bool runs_on_blank(tflite::Interpreter& built) {
  static const cv::Mat blank(40, 40, CV_8UC1, cv::Scalar(0));
  const float* scores = run_model(built, built.inputs()[0], built.outputs()[0], blank);
  if (!scores) {
    report("Error model: it fails to run on a blank silhouette\n");
    return false;
  }
  for (int k = 0; k < kGestureClasses; ++k) {
    if (!std::isfinite(scores[k])) {
      report("Error model: its scores for a blank silhouette are not finite\n");
      return false;
    }
  }
  return true;
}

}  // namespace

int admit_model(const tflite::FlatBufferModel& model, tflite::InterpreterBuilder& builder,
                std::unique_ptr<tflite::Interpreter>& built) {
  built.reset();
  if (buildable(model)) {
    if (!operators_supported(model) || !graph_admissible(model)) return -1;
    builder(&built);
  }
  if (!built) {
    report("Error get interpreter\n");
    return -1;
  }
  // The declared shapes first: the kernels' Prepare reads them while allocating.
  if (!reasonable_sizes(*built) || !single_writers(*built) || !usable_tensors(*built) ||
      !operands_fit(*built)) {
    return -1;
  }
  if (!allocate(*built)) {
    report("Error AllocateTensors\n");
    return -1;
  }
  // Again with the shapes allocation settled, which must be those declared.
  if (!sizes_settled(*built) || !reasonable_sizes(*built) || !operands_fit(*built) ||
      !usable_tensors(*built)) {
    return -1;
  }
  // The run may have sized a kernel's scratch: counted too.
  return runs_on_blank(*built) && sizes_settled(*built) && reasonable_sizes(*built) ? 0 : -1;
}

const float* run_model(tflite::Interpreter& built, int in_index, int out_index,
                       const cv::Mat& silhouette) {
  // Whatever the library throws (std::bad_alloc when memory runs out) fails this one run.
  try {
    const TfLiteTensor* input = built.tensor(in_index);
    if (!input || input->type != kTfLiteFloat32 || !input->data.raw ||
        input->bytes < kModelInputValues * sizeof(float)) {
      return nullptr;
    }
    silhouette_to_input(silhouette, built.typed_tensor<float>(in_index));
    if (built.Invoke() != kTfLiteOk) return nullptr;
    const TfLiteTensor* output = built.tensor(out_index);
    if (!output || output->type != kTfLiteFloat32 || !output->data.raw ||
        output->bytes < kGestureClasses * sizeof(float)) {
      return nullptr;
    }
    return built.typed_tensor<float>(out_index);
  } catch (...) {
    return nullptr;
  }
}
