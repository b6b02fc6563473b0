// Loading the model and building its interpreter.
#include <tensorflow/lite/interpreter_builder.h>
#include <tensorflow/lite/kernels/register.h>
#include <tensorflow/lite/model_builder.h>
#include <tensorflow/lite/stderr_reporter.h>

#include <cstdio>
#include <cstring>

#include "gesture.h"
#include "model_checks.h"
#include "tensor_indices.h"

std::unique_ptr<tflite::Interpreter> interpreter;
int in_index = -1;
int out_index = -1;

namespace {

void report(const char* message) { fwrite(message, 1, strlen(message), stderr); }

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
  if (buildable(*model)) {
    if (!tensors_declared(*model)) return -1;
    builder(&interpreter);
  }
  if (!interpreter) {
    report("Error get interpreter\n");
    return -1;
  }
  if (!checks_before_allocation(*interpreter)) return -1;
  if (!allocate(*interpreter)) {
    report("Error AllocateTensors\n");
    return -1;
  }
  // After allocation, when every shape is final.
  if (!checks_after_allocation(*interpreter)) return -1;
  in_index = interpreter->inputs()[0];
  out_index = interpreter->outputs()[0];
  printf("in index:%d,out index:%d\n", in_index, out_index);
  return 0;
}
