// The command line: handglow temp_L temp_H hand.tflite, all positional.
#pragma once

// What the command line asks for.
constexpr int kShowUsage = 0;
constexpr int kCaptureMode = 1;
constexpr int kRecognitionMode = 2;
constexpr int kBadCommandLine = -1;

// Exit status of a command line that is refused.
constexpr int kBadCommandLineStatus = 2;

extern const char* const kUsageText;

// Reads the arguments: none, or --help or -h first, ask for the usage text; otherwise sets tem_l
// and tem_h from the first two when given, and *model_path to the third when given. Returns one
// of the constants above; kBadCommandLine after a message on standard error naming the argument
// that is refused.
int read_command_line(int argc, char** argv, char** model_path);
