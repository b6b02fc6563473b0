// Fuzzes the frame-file reader with any text: it either refuses with a FrameFileError or
// returns frames whose every value the sensor can hold and that read back the same once
// written again.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "frame_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<FrameLine> frames;
  try {
    frames = parse_frame_text(text, "input");
  } catch (const FrameFileError&) {
    return 0;
  }
  std::string again;
  for (const FrameLine& frame : frames) {
    for (int q : frame.quarters) {
      if (q < kLowestQuarters || q > kHighestQuarters) abort();
    }
    again += format_frame(frame.quarters) + "\n";
  }
  const auto reread = parse_frame_text(again, "again");
  if (reread.size() != frames.size()) abort();
  for (size_t i = 0; i < frames.size(); ++i) {
    if (reread[i].quarters != frames[i].quarters) abort();
  }
  return 0;
}
