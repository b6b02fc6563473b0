// Fuzzes the way a model file goes into the program: its bytes in memory of their own as the
// program reads them, the program's admission (verifier, graph and operand checks, build,
// allocation, a run on a blank silhouette), and one classification as handle_data makes it.
#include <tensorflow/lite/interpreter_builder.h>
#include <tensorflow/lite/kernels/register.h>
#include <tensorflow/lite/model_builder.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <string>
#include <opencv2/core.hpp>

#include "gesture.h"
#include "model_admission.h"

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
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const auto model = model_from_bytes(bytes, &quiet);
  if (!model) return 0;
  std::unique_ptr<tflite::Interpreter> built;
  if (admit_model(*model, resolver, built) != 0) return 0;
  static const cv::Mat silhouette(40, 40, CV_8UC1, cv::Scalar(255));
  const float* scores = run_model(*built, built->inputs()[0], built->outputs()[0], silhouette);
  if (scores) {
    int best = 0;
    float best_score = 0;
    best_class(scores, &best, &best_score);
  }
  return 0;
}
