// handglow: a hand-gesture camera on an AMG8833 thermal sensor.
#include <cstdio>

#include "capture.h"
#include "command_line.h"
#include "display_check.h"
#include "frame_loop.h"
#include "gesture.h"
#include "machine_limits.h"
#include "panel.h"
#include "sensor.h"
#include "standard_descriptors.h"

// OpenCV and Qt report a lack of memory with exceptions; one that comes this far ends the
// program with its reason rather than an abort.
int main(int argc, char** argv) try {
  if (open_standard_descriptors() != 0) {
    perror("/dev/null");
    return -1;
  }
  // Unbuffered, so that every message shows at once, also in a log or a pipe.
  setvbuf(stdout, nullptr, _IONBF, 0);
  char* model_path = nullptr;
  const int mode = read_command_line(argc, argv, &model_path);
  if (mode == kShowUsage) {
    puts(kUsageText);
    return 0;
  }
  if (mode == kBadCommandLine) {
    return kBadCommandLineStatus;
  }
  if (!ensure_file_descriptors()) return -1;
  share_one_malloc_arena_when_limited();
  if (Agm8833_Init() != 0) {
    puts(" agm8833 init fail ");
    return -1;
  }
  if (mode == kRecognitionMode) {
    if (model_init(model_path) != 0) {
      return -1;
    }
    if (image_init() != 0) {
      puts(" init matrix fail ");
      return -1;
    }
  } else {
    // Without windows no capture can start: the sample root is made only for one that can.
    if (!windows_can_open()) return -1;
    create_sample_root();
  }
  frame_loop(mode);
} catch (const std::exception& error) {
  report_fatal_exception(error);
  return -1;
}
