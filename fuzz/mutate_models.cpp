// mutate_models SEED COUNT OUT_DIR MODEL...: writes COUNT mutants of each model into OUT_DIR as
// NAME-N.tflite, the same for the same seed. Each mutant changes the file a little, the way
// damage or a hand-made attack does: bits flipped, bytes overwritten, a 32-bit field (an offset,
// an index, a shape's side, an option) set to a value that tends to matter, a piece copied over
// another, or the file cut short.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

constexpr int32_t kTelling[] = {0, 1, -1, 2, 3, 4, 6, 7, 8, 15, 16, 40, 255, 256, 4800, 65535,
                                65536, 0x7fffffff, INT32_MIN, -2, 1 << 20, 1 << 30};

void set_word(Bytes& file, size_t at, int32_t value) { memcpy(file.data() + at, &value, 4); }

int32_t word(const Bytes& file, size_t at) {
  int32_t value;
  memcpy(&value, file.data() + at, 4);
  return value;
}

Bytes mutant(const Bytes& original, std::mt19937_64& random) {
  Bytes file = original;
  const auto below = [&random](size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random); };
  const int changes = 1 + static_cast<int>(below(3));
  for (int c = 0; c < changes && file.size() >= 8; ++c) {
    switch (below(10)) {
      case 0:
      case 1:  // bits
        for (size_t n = 1 + below(4); n > 0; --n) file[below(file.size())] ^= 1u << below(8);
        break;
      case 2:  // bytes
        for (size_t n = 1 + below(4); n > 0; --n) file[below(file.size())] = static_cast<unsigned char>(below(256));
        break;
      case 3:
      case 4:
      case 5:
      case 6: {  // an aligned 32-bit field
        const size_t at = below(file.size() / 4) * 4;
        const int32_t old = word(file, at);
        const int32_t values[] = {kTelling[below(std::size(kTelling))], old + 1, old - 1,
                                  static_cast<int32_t>(static_cast<uint32_t>(old) * 2u), -old};
        set_word(file, at, values[below(std::size(values))]);
        break;
      }
      case 7:
      case 8: {  // a piece copied over another
        const size_t length = 4 * (1 + below(8));
        if (file.size() <= length) break;
        const size_t from = below(file.size() - length), to = below(file.size() - length);
        memmove(file.data() + to, original.data() + from, length);
        break;
      }
      default:  // cut short
        file.resize(below(file.size()));
        break;
    }
  }
  return file;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    fprintf(stderr, "usage: mutate_models SEED COUNT OUT_DIR MODEL...\n");
    return 2;
  }
  const unsigned long long seed = std::stoull(argv[1]);
  const int count = std::stoi(argv[2]);
  const std::filesystem::path out = argv[3];
  std::filesystem::create_directories(out);
  for (int m = 4; m < argc; ++m) {
    std::ifstream in(argv[m], std::ios::binary);
    const Bytes original((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (original.empty()) {
      fprintf(stderr, "mutate_models: cannot read %s\n", argv[m]);
      return 1;
    }
    const std::string name = std::filesystem::path(argv[m]).stem().string();
    std::mt19937_64 random(seed * 1000003u + static_cast<unsigned>(m));
    for (int i = 0; i < count; ++i) {
      const Bytes file = mutant(original, random);
      std::ofstream(out / (name + "-" + std::to_string(i) + ".tflite"), std::ios::binary)
          .write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    }
  }
  return 0;
}
