// A program started with descriptor 0, 1 or 2 closed: the first file it opens must not take
// that number, or its messages land in the file.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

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
      _exit(file > 2 && fcntl(closed, F_GETFD) >= 0 ? 0 : 11);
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

}  // namespace
