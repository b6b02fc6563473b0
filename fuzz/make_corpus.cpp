// Writes the fuzzers' seed corpora: models the project makes, frames of the simulated hand as
// the emulated sensor sends them, and command lines.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "amg8833.h"
#include "frame_file.h"
#include "hands.h"
#include "hostile_models.h"
#include "probe_models.h"

namespace {

// The temporary stream closes at the end of the statement, so the file is complete on return. An
// existing file is replaced, but a missing directory is not created.
void write(const std::filesystem::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Builds the string from a pair of iterators, so zero bytes inside a model are kept.
std::string bytes_of(const std::vector<uint8_t>& data) { return {data.begin(), data.end()}; }

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: make_corpus DIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  // One directory for each kind of input, made before any write needs it; running again over
  // existing directories is fine.
  for (const char* target : {"model", "frame", "frame_file", "command_line"}) {
    std::filesystem::create_directories(dir / target);
  }

  write(dir / "model" / "lookup", bytes_of(class_model().serialize()));
  int n = 0;
  for (Unusable what :
       {Unusable::small_input, Unusable::uint8_input, Unusable::few_scores, Unusable::no_input,
        Unusable::custom_operator, Unusable::old_schema, Unusable::no_subgraph,
        Unusable::computed_slice, Unusable::grows_when_prepared, Unusable::unlisted_operator,
        Unusable::control_flow, Unusable::two_subgraphs, Unusable::string_tensor,
        Unusable::constant_input, Unusable::nan_scores}) {
    // The number is the place in the list above, small_input being 0 and nan_scores 14, so a new
    // entry in the middle renames those after it.
    write(dir / "model" / ("unusable-" + std::to_string(n++)), bytes_of(unusable_model(what).serialize()));
  }
  // Each supported operator, sound and with each kind of fault its admission refuses.
  for (const OperatorCase& c : operator_cases()) {
    write(dir / "model" / ("operator-" + c.name), bytes_of(c.model.serialize()));
  }

  // The families that attack admission's cost, small, so that mutants cross their bounds.
  Sharing shared;
  shared.tensors = 8, shared.rank = 4, shared.operators = 2, shared.operands = 4, shared.metadata = 2,
  shared.metadata_bytes = 16, shared.signatures = 1, shared.signature_entries = 2, shared.name_bytes = 4;
  // This family comes as finished bytes, so it skips the serialize step that the others go
  // through.
  write(dir / "model" / "shared-vectors", bytes_of(shared_vectors_model(shared)));
  write(dir / "model" / "relu-chain", bytes_of(relu_chain(8).serialize()));
  write(dir / "model" / "concatenation", bytes_of(wide_concatenation(8).serialize()));
  write(dir / "model" / "overflowing", bytes_of(overflowing_model().serialize()));
  n = 0;
  for (Unwritten what : {Unwritten::second_input, Unwritten::read_too_early, Unwritten::output}) {
    write(dir / "model" / ("unwritten-" + std::to_string(n++)), bytes_of(unwritten_model(what).serialize()));
  }

  const std::vector<HandStep> steps = {{Pose::left, 2, 0},   {Pose::centre, 2, 2},
                                       {Pose::right, 2, 2},  {Pose::none, 2, 2},
                                       {Pose::raised, 2, 2}, {Pose::lowered, 2, 2}};
  const Scene scene = hand_scene(steps, 5);
  // Pairs of low and high, in the order the frame fuzzer loads them into tem_l and tem_h. One pair
  // is reversed on purpose, and none has equal ends, which that fuzzer would skip.
  const int32_t windows[][2] = {{18, 26}, {19, 32}, {32, 19}, {-40, 80}};
  n = 0;
  for (const Frame& frame : scene.frames) {
    std::string bytes(8 + 128, '\0');
    // The window goes in as 8 raw bytes in the machine's own byte order, just as the fuzzer copies
    // them out. Frames take the windows in turn: frame 5 gets windows[1], 19 to 32.
    memcpy(bytes.data(), windows[n % 4], 8);
    for (int p = 0; p < 64; ++p) {
      const uint16_t word = Amg8833::pixel_word(frame[p]);
      // Low byte first: a word of 0x0123 is stored as 23 01.
      bytes[8 + 2 * p] = static_cast<char>(word & 0xFF);
      bytes[8 + 2 * p + 1] = static_cast<char>(word >> 8);
    }
    write(dir / "frame" / ("hand-" + std::to_string(n++)), bytes);
  }
  // A recording of the same frames, and the same in other tools' ways of writing it.
  std::string recording = "# handglow-record\n", loose;
  for (const Frame& frame : scene.frames) {
    RawFrame quarters;
    // Going through the pixel word gives the recording the values that the sensor would send, not
    // the scene's own temperatures.
    for (int p = 0; p < 64; ++p) quarters[p] = pixel_quarters(Amg8833::pixel_word(frame[p]));
    recording += format_frame(quarters) + "\n";
    // Spaces around the commas and a carriage return at the line's end; the separator after pixel
    // 63 closes the frame.
    for (int p = 0; p < 64; ++p) loose += std::to_string(frame[p]) + (p < 63 ? " , " : "\r\n");
  }
  write(dir / "frame_file" / "recording", recording);
  write(dir / "frame_file" / "loose", loose);
  // Half of the bytes, wherever that falls, so the text may stop inside a line or a number.
  write(dir / "frame_file" / "cut", recording.substr(0, recording.size() / 2));

  // The lengths are given because a plain C string would end at the first NUL, which here
  // separates arguments: 19, NUL, 32 makes 5 bytes. The literals are split after \0 so that the
  // digits that follow are not read as part of an octal escape. Among the cases are 2147483648,
  // one more than a 32-bit int holds, and 25 with 25, an empty window.
  const std::string lines[] = {std::string("19\0" "32", 5), std::string("19\0" "32\0" "hand.tflite", 17),
                               std::string("1", 1), std::string("  -5\0" "+12abc", 10),
                               std::string("2147483648\0" "0", 12), std::string("25\0" "25", 5)};
  n = 0;
  for (const auto& line : lines) write(dir / "command_line" / ("line-" + std::to_string(n++)), line);
  return 0;
}
