// Admission of a model: what the file declares judged before anything is built from it, the
// built graph and its operators' operands before anything is allocated, the settled sizes
// after, and one run before the program relies on it.
#include "model_admission.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gesture.h"
#include "model_checks.h"

namespace {

void report(const char* message) { fwrite(message, 1, strlen(message), stderr); }

bool finite(const float* scores) {
  for (int k = 0; k < kGestureClasses; ++k) {
    if (!std::isfinite(scores[k])) return false;
  }
  return true;
}

// One run: the scores as the model gives them, or null with the reason in why.
const float* invoke(tflite::Interpreter& built, int in_index, int out_index,
                    const cv::Mat& silhouette, const char*& why) {
  // Whatever the library throws (std::bad_alloc when memory runs out) fails this one run.
  try {
    const TfLiteTensor* input = built.tensor(in_index);
    if (!input || input->type != kTfLiteFloat32 || !input->data.raw ||
        input->bytes < kModelInputValues * sizeof(float)) {
      why = "the model's input no longer holds a silhouette's 4800 float32 values";
      return nullptr;
    }
    silhouette_to_input(silhouette, built.typed_tensor<float>(in_index));
    why = "the model failed to run (Invoke)";
    if (built.Invoke() != kTfLiteOk) return nullptr;
    const TfLiteTensor* output = built.tensor(out_index);
    if (!output || output->type != kTfLiteFloat32 || !output->data.raw ||
        output->bytes < kGestureClasses * sizeof(float)) {
      why = "the model's output no longer holds 6 float32 scores";
      return nullptr;
    }
    return built.typed_tensor<float>(out_index);
  } catch (...) {
    why = "the model failed to run (Invoke)";
    return nullptr;
  }
}

// The one run at admission, on an all-black silhouette: scores the program can read, and
// finite, before the first window opens.
bool runs_on_blank(tflite::Interpreter& built) {
  static const cv::Mat blank(40, 40, CV_8UC1, cv::Scalar(0));
  const char* why = nullptr;
  const float* scores = invoke(built, built.inputs()[0], built.outputs()[0], blank, why);
  if (!scores) {
    report("Error model: it fails to run on a blank silhouette\n");
    return false;
  }
  if (!finite(scores)) {
    report("Error model: its scores for a blank silhouette are not finite\n");
    return false;
  }
  return true;
}

}  // namespace

bool declarations_admissible(const tflite::FlatBufferModel& model) {
  if (!buildable(model)) {
    report("Error get interpreter\n");
    return false;
  }
  // The operators first: naming one that is not supported says the most (a WHILE brings the
  // subgraphs that the bounds would refuse).
  return operators_supported(model) && declarations_bounded(model) && graph_admissible(model);
}

int build_and_admit(tflite::InterpreterBuilder& builder, std::unique_ptr<tflite::Interpreter>& built) {
  built.reset();
  builder(&built);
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
      !usable_tensors(*built) || !written_before_read(*built)) {
    return -1;
  }
  // The run may have sized a kernel's scratch: counted too.
  return runs_on_blank(*built) && sizes_settled(*built) && reasonable_sizes(*built) ? 0 : -1;
}

int admit_model(const tflite::FlatBufferModel& model, const tflite::OpResolver& resolver,
                std::unique_ptr<tflite::Interpreter>& built) {
  built.reset();
  if (!declarations_admissible(model)) return -1;
  tflite::InterpreterBuilder builder(model, resolver);
  return build_and_admit(builder, built);
}

const float* run_model(tflite::Interpreter& built, int in_index, int out_index,
                       const cv::Mat& silhouette, const char** why) {
  const char* reason = nullptr;
  const float* scores = invoke(built, in_index, out_index, silhouette, reason);
  // A score of inf or NaN is no judgement of the silhouette: the run failed.
  if (scores && !finite(scores)) {
    reason = "the model's scores are not all finite numbers";
    scores = nullptr;
  }
  if (!scores && why) *why = reason;
  return scores;
}
