// handglow: a hand-gesture camera on an AMG8833 thermal sensor.
#include <cstdio>

#include "command_line.h"
#include "sensor.h"

int main(int argc, char** argv) {
  char* model_path = nullptr;
  const int mode = read_command_line(argc, argv, &model_path);
  if (mode == kShowUsage) {
    puts(kUsageText);
    return 0;
  }
  if (mode == kBadCommandLine) {
    return kBadCommandLineStatus;
  }
  if (Agm8833_Init() != 0) {
    puts(" agm8833 init fail ");
    return -1;
  }
  // The sensor is up and the first frame is in bgr_data.
  return 0;
}
