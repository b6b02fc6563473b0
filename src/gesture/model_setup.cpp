// Loading the model and building its interpreter.
#include <tensorflow/lite/interpreter_builder.h>
#include <tensorflow/lite/kernels/register.h>
#include <tensorflow/lite/model_builder.h>
#include <tensorflow/lite/stderr_reporter.h>

#include <cstdio>
#include <cstring>

#include "gesture.h"
#include "tensor_indices.h"

std::unique_ptr<tflite::Interpreter> interpreter;
int in_index = -1;
int out_index = -1;

namespace {

void report(const char* message) { fwrite(message, 1, strlen(message), stderr); }

long long element_count(const TfLiteTensor* tensor) {
  long long count = 1;
  for (int i = 0; i < tensor->dims->size; ++i) count *= tensor->dims->data[i];
  return count;
}

// The inference reads and writes these tensors as float arrays of these sizes: refuse any
// model whose tensors are not, before anything runs past their ends.
bool usable_tensors() {
  if (interpreter->inputs().empty() || interpreter->outputs().empty()) {
    report("Error model: it needs an input and an output tensor\n");
    return false;
  }
  const TfLiteTensor* input = interpreter->tensor(interpreter->inputs()[0]);
  const TfLiteTensor* output = interpreter->tensor(interpreter->outputs()[0]);
  if (input->type != kTfLiteFloat32 || element_count(input) != kModelInputValues) {
    fprintf(stderr,
            "Error model input: float32 with %d values expected, the first input is %s with "
            "%lld\n",
            kModelInputValues, TfLiteTypeGetName(input->type), element_count(input));
    return false;
  }
  if (output->type != kTfLiteFloat32 || element_count(output) < kGestureClasses) {
    fprintf(stderr,
            "Error model output: float32 with at least %d values expected, the first output "
            "is %s with %lld\n",
            kGestureClasses, TfLiteTypeGetName(output->type), element_count(output));
    return false;
  }
  return true;
}

}  // namespace

int model_init(char* path) {
  // The verifying loader: the plain one crashes on a damaged file instead of refusing it.
  static const std::unique_ptr<tflite::FlatBufferModel> model =
      tflite::FlatBufferModel::VerifyAndBuildFromFile(path, nullptr,
                                                      tflite::DefaultErrorReporter());
  if (!model) {
    report("Error open model\n");
    return -1;
  }
  static tflite::ops::builtin::BuiltinOpResolver resolver;
  static tflite::InterpreterBuilder builder(*model, resolver);
  builder(&interpreter);
  if (!interpreter) {
    report("Error get interpreter\n");
    return -1;
  }
  if (interpreter->AllocateTensors() != kTfLiteOk) {
    report("Error AllocateTensors\n");
    return -1;
  }
  if (!usable_tensors()) {
    return -1;
  }
  in_index = interpreter->inputs()[0];
  out_index = interpreter->outputs()[0];
  printf("in index:%d,out index:%d\n", in_index, out_index);
  return 0;
}
