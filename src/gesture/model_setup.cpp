// Loading the model and building its interpreter.
#include <tensorflow/lite/interpreter_builder.h>
#include <tensorflow/lite/kernels/register.h>
#include <tensorflow/lite/model_builder.h>
#include <tensorflow/lite/stderr_reporter.h>

#include <cstdio>
#include <cstring>

#include "gesture.h"
#include "model_admission.h"
#include "model_window.h"
#include "sensor.h"
#include "tensor_indices.h"

std::unique_ptr<tflite::Interpreter> interpreter;
int in_index = -1;
int out_index = -1;

int model_init(char* path) {
  // The file's bytes, which the model reads as long as it lives: declared first, gone last.
  static std::string model_bytes;
  static const std::unique_ptr<tflite::FlatBufferModel> model =
      load_model_file(path, model_bytes, tflite::DefaultErrorReporter());
  if (!model) {
    fwrite("Error open model\n", 1, strlen("Error open model\n"), stderr);
    return -1;
  }
  // What the file declares is judged before the builder, which copies some of it, exists.
  if (!declarations_admissible(*model)) return -1;
  static tflite::ops::builtin::BuiltinOpResolver resolver;
  static tflite::InterpreterBuilder builder(*model, resolver);
  if (build_and_admit(builder, interpreter) != 0) return -1;
  warn_about_model_window(*model, path, tem_l, tem_h);
  in_index = interpreter->inputs()[0];
  out_index = interpreter->outputs()[0];
  printf("in index:%d,out index:%d\n", in_index, out_index);
  return 0;
}
