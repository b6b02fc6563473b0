// A program started with descriptor 0, 1 or 2 closed: the first file it opens must not take
// that number, or its messages land in the file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "process.h"
#include "standard_descriptors.h"

namespace {

TEST(StandardDescriptors, ClosedOnesAreOpenedBeforeAnyFile) {
  for (int closed = 0; closed <= 2; ++closed) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      close(closed);
      if (open_standard_descriptors() != 0) _exit(10);
      const int file = open("/dev/null", O_RDONLY);
      const bool remembered =
          standard_descriptor_was_closed(closed) && !standard_descriptor_was_closed((closed + 1) % 3);
      _exit(file > 2 && fcntl(closed, F_GETFD) >= 0 && remembered ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "descriptor " << closed;
  }
}

// handglow-record with standard output closed: its messages must not go into its recording.
TEST(StandardDescriptors, ARecordingHoldsOnlyFramesWhenStandardOutputIsClosed) {
  ScratchDir dir;
  const std::string recording = dir.file("x.txt");
  std::string command;
  for (const std::string& word :
       sim_command({"--fail-read=3-5"}, {HANDGLOW_RECORD_BIN, "--frames=4", recording})) {
    command += "'" + word + "' ";
  }
  const Finished run = run_command({"bash", "-c", command + ">&-"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string text = read_file(recording);
  EXPECT_EQ(text.find("agm8833"), std::string::npos) << text;
  EXPECT_EQ(text.find("i2c_read"), std::string::npos) << text;
  int lines = 0;
  for (char c : text) lines += c == '\n';
  EXPECT_EQ(lines, 2 + 4) << text;
}

// handglow-record - with standard output closed: the frames would go to /dev/null, counted as
// written with status 0; refused before the sensor is started instead.
TEST(StandardDescriptors, ARecordingToAClosedStandardOutputIsRefused) {
  std::string command;
  for (const std::string& word : sim_command({}, {HANDGLOW_RECORD_BIN, "--frames=4", "-"})) {
    command += "'" + word + "' ";
  }
  const Finished run = run_command({"bash", "-c", command + ">&-"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "handglow-record: cannot write standard output: it is closed\n");
}

// A tool started with standard output closed prints its help to the /dev/null opened there,
// before any of its libraries can take the number as they load (one of the trainer's opens a
// socket, and the help went into that).
TEST(StandardDescriptors, AClosedStandardOutputIsOpenedBeforeTheLibrariesLoad) {
  const std::vector<std::string> programs = {
      HANDGLOW_RECORD_BIN, sim_bin(), HANDGLOW_WINDOW_BIN, HANDGLOW_EVAL_BIN,
#ifdef HANDGLOW_TRAIN_BIN
      HANDGLOW_TRAIN_BIN,
#endif
  };
  for (const std::string& program : programs) {
    SCOPED_TRACE(program);
    const Finished run = run_command({"bash", "-c", "'" + program + "' --help >&-"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.err, "");
  }
}

// A tool whose standard output cannot take what it prints (a full disk) says so and fails:
// a caller that reads the window or the report from a file must not find it empty after
// status 0.
TEST(StandardDescriptors, AnUnwrittenStandardOutputFailsTheTool) {
  ScratchDir dir;
  // A hand of 30 degrees over a room of 20, frame after frame.
  std::string frame;
  for (int pixel = 0; pixel < 64; ++pixel) frame += (pixel ? "," : "") + std::string(pixel % 8 < 3 ? "30" : "20");
  std::string frames;
  for (int i = 0; i < 10; ++i) frames += frame + "\n";
  write_file(dir.file("hand.frames"), frames);
  const struct {
    std::string program;
    std::vector<std::string> command;
  } cases[] = {
      {"handglow-record", {HANDGLOW_RECORD_BIN, "--help"}},
      {"handglow-sim", {sim_bin(), "--help"}},
      {"handglow-window", {HANDGLOW_WINDOW_BIN, "--help"}},
      {"handglow-window", {HANDGLOW_WINDOW_BIN, dir.file("hand.frames")}},
      {"handglow-eval", {HANDGLOW_EVAL_BIN, "--help"}},
#ifdef HANDGLOW_TRAIN_BIN
      {"handglow-train", {HANDGLOW_TRAIN_BIN, "--help"}},
#endif
  };
  for (const auto& c : cases) {
    std::string command;
    for (const std::string& word : c.command) command += "'" + word + "' ";
    SCOPED_TRACE(command);
    const Finished run = run_command({"bash", "-c", command + ">/dev/full"});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err, c.program + ": cannot write standard output: No space left on device\n");
  }
}

}  // namespace
