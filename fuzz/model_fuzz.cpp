// Fuzzes the way a model file goes into the program: the verifying loader, the interpreter
// build with the built-in operators, tensor allocation, the program's tensor checks, and one
// run of a model that passes them.
#include <tensorflow/lite/interpreter_builder.h>
#include <tensorflow/lite/kernels/register.h>
#include <tensorflow/lite/model_builder.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <opencv2/core.hpp>

#include "gesture.h"
#include "model_checks.h"

namespace {

// Library diagnostics about broken models are expected by the thousand; keep them quiet.
class Quiet : public tflite::ErrorReporter {
 public:
  int Report(const char*, va_list) override { return 0; }
};

// The board has far less memory than a model can ask for. ASan's new[] ends the process on a
// request it cannot meet, where the library's new[] throws and the program refuses the model:
// above this size new[] throws here, as on the board.
constexpr std::size_t kBoardMemory = 1ULL << 30;

}  // namespace

void* operator new[](std::size_t size) {
  void* memory = size <= kBoardMemory ? std::malloc(size ? size : 1) : nullptr;
  if (!memory) throw std::bad_alloc();
  return memory;
}
void operator delete[](void* memory) noexcept { std::free(memory); }
void operator delete[](void* memory, std::size_t) noexcept { std::free(memory); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Quiet quiet;
  static tflite::ops::builtin::BuiltinOpResolver resolver;
  auto model = tflite::FlatBufferModel::VerifyAndBuildFromBuffer(
      reinterpret_cast<const char*>(data), size, nullptr, &quiet);
  if (!model || !buildable(*model) || !tensors_declared(*model)) return 0;
  std::unique_ptr<tflite::Interpreter> built;
  tflite::InterpreterBuilder(*model, resolver)(&built);  // reports through the model's reporter
  if (!built || !checks_before_allocation(*built) || !allocate(*built) ||
      !checks_after_allocation(*built)) {
    return 0;
  }
  static const cv::Mat silhouette(40, 40, CV_8UC1, cv::Scalar(255));
  silhouette_to_input(silhouette, built->typed_tensor<float>(built->inputs()[0]));
  built->Invoke();
  return 0;
}
