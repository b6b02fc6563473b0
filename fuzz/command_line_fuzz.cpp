// Fuzzes the command line: the input split at NUL bytes into up to six arguments.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "command_line.h"
#include "sensor.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static FILE* quiet = freopen("/dev/null", "w", stderr);
  (void)quiet;
  std::vector<std::string> words{"handglow"};
  std::string word;
  for (size_t i = 0; i < size && words.size() < 6; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word += static_cast<char>(data[i]);
    }
  }
  if (words.size() < 6) words.push_back(word);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  tem_l = 19;
  tem_h = 32;
  char* model = nullptr;
  const int mode = read_command_line(static_cast<int>(words.size()), argv.data(), &model);
  // What the program then relies on: a window that is never empty, a model path among argv.
  if (mode == kCaptureMode || mode == kRecognitionMode) {
    if (tem_l == tem_h) __builtin_trap();
  }
  if (mode == kRecognitionMode && model != argv[3]) __builtin_trap();
  return 0;
}
