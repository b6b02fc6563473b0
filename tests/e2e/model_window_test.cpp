// The window a model records, against the window handglow is run over: one warning line on
// standard error for another or a reversed window, and the run goes on as before.
#include <gtest/gtest.h>

#include <csignal>
#include <string>

#include "live.h"
#include "model_window.h"
#include "probe_models.h"
#include "program_lines.h"
#include "process.h"

namespace {

// One row of the table below. The name becomes the last part of the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct WindowCase {
  const char* name;
  const char* record;  // the model's metadata; "" for none
  const char* low;
  const char* high;
  const char* warning;  // "" for none; MODEL stands for the model's path
};

class ModelWindow : public ::testing::TestWithParam<WindowCase> {};

// Writes a model carrying the case's record, runs the program over the case's window and compares
// all it printed on standard error.
TEST_P(ModelWindow, WarnsInOneLineAndRunsOn) {
  const WindowCase& c = GetParam();
  ScratchDir dir;
  const std::string model = dir.file("m.tflite");
  TfliteModel written = class_model();
  // With an empty record no metadata entry is written at all, rather than an entry with empty
  // text.
  if (*c.record) written.add_metadata(kWindowMetadataName, c.record);
  ASSERT_TRUE(written.write(model));
  XServer x;
  // Declared last, so it is destroyed before the X server and the scratch directory that it uses.
  LiveProgram program(x, dir, {"--fb-size=640x400"}, {c.low, c.high, model});
  ASSERT_TRUE(program.wait_for_window("gesture"));
  // Standard error is read once below, without waiting, so the warning has to be out by the time
  // the window shows and this line is printed.
  ASSERT_TRUE(program.wait_for_output("in index:0,out index:5\n")) << program.out();
  std::string warning = c.warning;
  // Each search starts again from the front until no MODEL is left; the Different row holds it
  // twice. The path put in must not contain MODEL itself, or the loop would not end.
  for (size_t at; (at = warning.find("MODEL")) != std::string::npos;) warning.replace(at, 5, model);
  EXPECT_EQ(without_cpuinfo_lines(program.err()),
            warning.empty() ? "" : "handglow: warning: " + warning + "\n");
  EXPECT_TRUE(program.running());
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
}

// PerSession lies exactly at the 3-degree limit: 20 29 is 3 from 17 and 3 from 26, and passes.
// PerSessionOtherRoom is 5 off at both ends of its nearest window, 23 28, and warns.
// TrainedReversed stays silent because a reversed window equal to the record is what the model
// learned.
INSTANTIATE_TEST_SUITE_P(
    Cases, ModelWindow,
    ::testing::Values(
        WindowCase{"Same", "19,32", "19", "32", ""},
        WindowCase{"NoRecord", "", "19", "32", ""},
        WindowCase{"PerSession", "auto 17,26 23,31", "20", "29", ""},
        WindowCase{"PerSessionOtherRoom", "auto 18,25 23,28", "28", "33",
                   "MODEL was trained on sessions over the windows 18 25, 23 28, none within 3 "
                   "degrees of 28 33: a room it has not seen, where it may be unsure or wrong; "
                   "record a session in this room and train again"},
        WindowCase{"PerSessionWindowsUnnamed", "auto", "28", "33", ""},
        // Records the trainer does not write, read only in part: the windows after the part
        // read may hold this room's.
        WindowCase{"PerSessionRecordJoined", "auto 18,25,28,33", "28", "33", ""},
        WindowCase{"PerSessionRecordMisspelt", "auto 18,25 28;33", "28", "33", ""},
        WindowCase{"Different", "19,32", "18", "26",
                   "MODEL was trained over the window 19 32, not 18 26: it will see other "
                   "silhouettes than it learned; run handglow 19 32 MODEL"},
        WindowCase{"Reversed", "19,32", "32", "19",
                   "MODEL was trained over the window 19 32, not 32 19: it will see other "
                   "silhouettes than it learned; run handglow 19 32 MODEL"},
        WindowCase{"ReversedPerSession", "auto 17,26 23,31", "26", "18",
                   "the window 26 18 is reversed (temp_L above temp_H): the hand shows white, "
                   "unlike the silhouettes MODEL learned; run it over the room's window, "
                   "handglow-window --live 10 -- handglow MODEL"},
        WindowCase{"ReversedNoRecord", "", "26", "18",
                   "the window 26 18 is reversed (temp_L above temp_H): the hand shows white, "
                   "unlike the silhouettes MODEL learned; run it over the room's window, "
                   "handglow-window --live 10 -- handglow MODEL"},
        WindowCase{"TrainedReversed", "27,16", "27", "16", ""}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
