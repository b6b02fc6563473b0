/*
 * Checks how the program's arguments become a mode, a temperature window and a model path. Two
 * tables drive the tests: one of command lines that are accepted, one of those refused with a
 * message. read_args turns a row into the argc and argv that main would get and passes them to
 * read_command_line, which returns the mode and sets the globals tem_l and tem_h. As those globals
 * outlive a test, each test puts them back to 19 and 32 before the call.
 */
#include "command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sensor.h"

namespace {

struct Case {
  std::vector<std::string> args;  // after the program name
  int mode;
  int low;
  int high;
  // Null when the command line names no model; the caller's pointer must then stay null.
  const char* model;
};

class CommandLine : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    tem_l = 19;
    tem_h = 32;
  }
};

// args must outlive the call's results: *model points into it.
int read_args(std::vector<std::string>& args, char** model) {
  // Changes the caller's vector, so the count passed on includes the program name. It must come
  // before the pointers are collected, since inserting can move the strings.
  args.insert(args.begin(), "handglow");
  std::vector<char*> argv;
  for (auto& arg : args) argv.push_back(arg.data());
  // Ends the array with a null pointer as main's argv does; the count leaves it out.
  argv.push_back(nullptr);
  return read_command_line(static_cast<int>(args.size()), argv.data(), model);
}

TEST_P(CommandLine, GivesModeWindowAndModel) {
  const Case& c = GetParam();
  char* model = nullptr;
  // A copy, because read_args inserts into it and the table's row is const. It lives until the end
  // of the test, so model can still be read.
  std::vector<std::string> args = c.args;
  EXPECT_EQ(read_args(args, &model), c.mode);
  EXPECT_EQ(tem_l, c.low);
  EXPECT_EQ(tem_h, c.high);
  if (c.model) {
    ASSERT_NE(model, nullptr);
    EXPECT_STREQ(model, c.model);
  } else {
    EXPECT_EQ(model, nullptr);
  }
}

// Rows that expect 19 and 32 without giving them show that the window is left alone.
INSTANTIATE_TEST_SUITE_P(
    Table, CommandLine,
    ::testing::Values(
        Case{{}, kShowUsage, 19, 32, nullptr},
        Case{{"--help"}, kShowUsage, 19, 32, nullptr},
        Case{{"-h", "20", "30"}, kShowUsage, 19, 32, nullptr},
        Case{{"not-a-number"}, kCaptureMode, 19, 32, nullptr},  // one argument is not read
        Case{{"20", "30"}, kCaptureMode, 20, 30, nullptr},
        Case{{"  -5", "+12"}, kCaptureMode, -5, 12, nullptr},
        Case{{"25abc", "31.9"}, kCaptureMode, 25, 31, nullptr},  // digits first, rest ignored
        Case{{"32", "19"}, kCaptureMode, 32, 19, nullptr},       // reversed window
        Case{{"-2147483648", "2147483647"}, kCaptureMode, -2147483648, 2147483647, nullptr},
        Case{{"19", "30", "hand.tflite"}, kRecognitionMode, 19, 30, "hand.tflite"},
        Case{{"19", "30", "hand.tflite", "more", "args"}, kRecognitionMode, 19, 30, "hand.tflite"}));

struct Refusal {
  std::vector<std::string> args;
  const char* message;
};

class RefusedCommandLine : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusedCommandLine, NamesTheArgumentAndKeepsTheWindow) {
  tem_l = 19;
  tem_h = 32;
  char* model = nullptr;
  std::vector<std::string> args = GetParam().args;
  ::testing::internal::CaptureStderr();
  EXPECT_EQ(read_args(args, &model), kBadCommandLine);
  // The whole error output is compared, so a refusal prints its one line and nothing else.
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), GetParam().message);
  EXPECT_EQ(tem_l, 19);
  EXPECT_EQ(tem_h, 32);
  EXPECT_EQ(model, nullptr);
}

// 2147483648 is one more than an int holds. "25x" reads as 25, so the ends are compared as
// numbers, not as text.
INSTANTIATE_TEST_SUITE_P(
    Table, RefusedCommandLine,
    ::testing::Values(
        Refusal{{"abc", "30"}, "handglow: temp_L \"abc\" is not a whole number of degrees Celsius\n"},
        Refusal{{"19", ""}, "handglow: temp_H \"\" is not a whole number of degrees Celsius\n"},
        Refusal{{"19", "-x", "m.tflite"},
                "handglow: temp_H \"-x\" is not a whole number of degrees Celsius\n"},
        Refusal{{"2147483648", "30"},
                "handglow: temp_L \"2147483648\" is out of range (-2147483648 to 2147483647)\n"},
        Refusal{{"19", "-99999999999999999999"},
                "handglow: temp_H \"-99999999999999999999\" is out of range (-2147483648 to "
                "2147483647)\n"},
        Refusal{{"25", "25x"},
                "handglow: temp_L and temp_H are both 25; the temperature window must not be "
                "empty\n"}));

}  // namespace
