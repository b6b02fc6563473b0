// make_hostile_models DIR [SCALE]: writes the families of models that attack admission's cost
// (tests/support/hostile_models.h) into DIR, at sizes that grow with SCALE (default 1, the
// sizes of the attacks that were seen; larger ones for a run of the attack, smaller ones for
// the fuzzer's seeds), and calibration models of each kind of work at the edge of the limit.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "hostile_models.h"

namespace {

bool write(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(file);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2 || argc > 3) {
    fprintf(stderr, "usage: make_hostile_models DIR [SCALE]\n");
    return 2;
  }
  const std::string dir = argv[1];
  const double scale = argc == 3 ? atof(argv[2]) : 1.0;
  const auto n = [scale](double base) { return static_cast<int>(base * scale); };
  const auto sharing = [](auto set) {
    Sharing s;
    set(s);
    return shared_vectors_model(s);
  };
  bool ok = true;
  ok &= write(dir + "/shared-shape.tflite", sharing([&](Sharing& s) { s.tensors = n(200), s.rank = 1000000; }));
  ok &= write(dir + "/shared-quantization.tflite",
              sharing([&](Sharing& s) { s.tensors = n(1000), s.rank = 1, s.quantized = 300000; }));
  ok &= write(dir + "/shared-operands.tflite", sharing([&](Sharing& s) { s.operators = n(200), s.operands = 1000000; }));
  ok &= write(dir + "/shared-metadata.tflite",
              sharing([&](Sharing& s) { s.metadata = n(1000), s.metadata_bytes = 4000000; }));
  ok &= write(dir + "/shared-signatures.tflite", sharing([&](Sharing& s) {
                s.signatures = n(100), s.signature_entries = 4000, s.name_bytes = 400000;
              }));
  ok &= write(dir + "/many-tensors.tflite", sharing([&](Sharing& s) { s.tensors = n(200000), s.rank = 1; }));
  ok &= write(dir + "/relu-chain.tflite", relu_chain(n(100000)).serialize());
  ok &= write(dir + "/wide-concatenation.tflite", wide_concatenation(n(5000000)).serialize());
  ok &= write(dir + "/second-input.tflite", unwritten_model(Unwritten::second_input).serialize());
  ok &= write(dir + "/read-too-early.tflite", unwritten_model(Unwritten::read_too_early).serialize());
  ok &= write(dir + "/unwritten-output.tflite", unwritten_model(Unwritten::output).serialize());
  ok &= write(dir + "/overflowing.tflite", overflowing_model().serialize());
  // Within the bounds, for counting what each kind of work costs a run.
  ok &= write(dir + "/relu-chain-256.tflite", relu_chain(256).serialize());
  ok &= write(dir + "/concatenation-32.tflite", wide_concatenation(32).serialize());
  ok &= write(dir + "/convolution.tflite", convolution(n(16), 5).serialize());
  if (!ok) {
    fprintf(stderr, "make_hostile_models: cannot write into %s\n", dir.c_str());
    return 1;
  }
  return 0;
}
