// The command line: temperature window and run mode.
#include "command_line.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "sensor.h"

const char* const kUsageText =
    "useage: ./handglow temp_L temp_H hand.tflite \n"
    "for example:./handglow 19 30 hand.tflite (test tempture from 19 t0 30) ";

namespace {

// Reads a temperature as std::stoi would (leading blanks, a sign, digits, anything after them
// ignored), but refuses text without a number and values outside int with a message.
bool read_temperature(const char* name, const char* text, int* celsius) {
  char* end = nullptr;
  errno = 0;
  const long value = strtol(text, &end, 10);
  if (end == text) {
    fprintf(stderr, "handglow: %s \"%s\" is not a whole number of degrees Celsius\n", name, text);
    return false;
  }
  if (errno == ERANGE || value < INT_MIN || value > INT_MAX) {
    fprintf(stderr, "handglow: %s \"%s\" is out of range (%d to %d)\n", name, text, INT_MIN,
            INT_MAX);
    return false;
  }
  *celsius = static_cast<int>(value);
  return true;
}

}  // namespace

int read_command_line(int argc, char** argv, char** model_path) {
  // Asking for help is answered, not taken for the one argument that capture mode ignores.
  if (argc < 2 || strcmp(argv[1], "--help") == 0 || strcmp(argv[1], "-h") == 0) {
    return kShowUsage;
  }
  if (argc >= 3) {
    int low = 0;
    int high = 0;
    if (!read_temperature("temp_L", argv[1], &low) ||
        !read_temperature("temp_H", argv[2], &high)) {
      return kBadCommandLine;
    }
    if (low == high) {
      fprintf(stderr,
              "handglow: temp_L and temp_H are both %d; the temperature window must not be "
              "empty\n",
              low);
      return kBadCommandLine;
    }
    tem_l = low;
    tem_h = high;
  }
  if (argc >= 4) {
    *model_path = argv[3];
    return kRecognitionMode;
  }
  return kCaptureMode;
}
