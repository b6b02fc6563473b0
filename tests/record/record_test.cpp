// handglow-record on the emulated board: the frames it writes, its pace, its end by a signal,
// and what it says when it cannot write or the sensor fails.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "frame_file.h"
#include "recording.h"

namespace {

using namespace std::chrono_literals;

// A sequence of distinct frames: pixel 0 of frame k reads k + 0.25, the rest a gradient.
std::string numbered_frames(int count) {
  std::string text;
  for (int k = 0; k < count; ++k) {
    RawFrame frame;
    for (int n = 0; n < 64; ++n) frame[n] = 4 * 20 + n - 64 * (k % 2);
    frame[0] = 4 * k + 1;
    text += format_frame(frame) + "\n";
  }
  return text;
}

std::vector<int> first_pixels(const std::string& path) {
  std::vector<int> pixels;
  for (const FrameLine& frame : read_frame_file(path)) pixels.push_back(frame.quarters[0]);
  return pixels;
}

TEST(Record, WritesEachFrameOnceWithItsHeader) {
  ScratchDir dir;
  write_file(dir.file("scene"), numbered_frames(40));
  // Per read, every read gets the next frame: the recording is the scene from frame 1 on
  // (start-up read frame 0), each frame exactly as the scene holds it.
  const Finished run = record_under_sim({"--sequence=" + dir.file("scene")}, {"--frames=12", dir.file("rec")});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, kGoodStart);
  EXPECT_EQ(run.err, "handglow-record: 12 frames written to " + dir.file("rec") + "\n");
  const std::string text = read_file(dir.file("rec"));
  EXPECT_TRUE(text.starts_with("# handglow-record 20")) << text.substr(0, 80);
  EXPECT_NE(text.find(": AMG8833 at 0x69 on /dev/i2c-0, normal mode, 10 frames a second, 0.25 degrees a step\n"),
            std::string::npos);
  const auto scene = read_frame_file(dir.file("scene"));
  const auto frames = read_frame_file(dir.file("rec"));
  ASSERT_EQ(frames.size(), 12u);
  for (size_t k = 0; k < frames.size(); ++k) EXPECT_EQ(frames[k].quarters, scene[k + 1].quarters);

  // At the sensor's own pace each frame comes once: never the same one twice, however many
  // reads each frame is served for, and no more frames than 1.5 seconds hold (a busy machine
  // may make it skip one, never repeat one).
  const Finished counted = record_under_sim({"--sequence=" + dir.file("scene"), "--pace=wall"},
                                            {"--frames=6", dir.file("counted")});
  ASSERT_EQ(counted.status, 0) << counted.err;
  const auto six = first_pixels(dir.file("counted"));
  ASSERT_EQ(six.size(), 6u);
  for (size_t k = 1; k < six.size(); ++k) EXPECT_GT(six[k], six[k - 1]) << k;
  const Finished wall = record_under_sim({"--sequence=" + dir.file("scene"), "--pace=wall"},
                               {"--seconds=1.5", dir.file("wall")});
  ASSERT_EQ(wall.status, 0) << wall.err;
  const auto pixels = first_pixels(dir.file("wall"));
  EXPECT_GE(pixels.size(), 1u);
  EXPECT_LE(pixels.size(), 15u);
  for (size_t k = 1; k < pixels.size(); ++k) EXPECT_GT(pixels[k], pixels[k - 1]) << k;

  // To standard output, with the program's messages on standard error.
  const Finished piped = record_under_sim({"--sequence=" + dir.file("scene"), "--fail-read=3-3"},
                                {"--frames=2", "-"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  const auto out = parse_frame_text(piped.out, "stdout");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[1].quarters, scene[2].quarters);  // a failed read serves no frame
  EXPECT_EQ(piped.err, kGoodStart + "i2c_read error ret=255 handglow-record: 2 frames written to "
                                    "standard output, 1 reads failed\n");
}

TEST(Record, ShowsALiveStatusLineOnATerminal) {
  ScratchDir dir;
  write_file(dir.file("scene"), numbered_frames(5));
  // script(1) gives the command a terminal of its own.
  const std::string line = sim_bin() + " --sequence=" + dir.file("scene") +
                           " -- " + record_bin() + " --frames=3 " + dir.file("rec");
  const Finished run = run_command({"script", "-qec", line, "/dev/null"});
  ASSERT_EQ(run.status, 0) << run.out;
  EXPECT_NE(run.out.find("\r3 frames  coolest 3.25  median 11.88  hottest 19.75\033[K"), std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("\nhandglow-record: 3 frames written to "), std::string::npos) << run.out;
}

TEST(Record, EndsBySignalWithWholeLines) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    ScratchDir dir;
    const std::string rec = dir.file("rec");
    const pid_t pid = spawn_process(sim_command({"--temperature=21.75"}, {record_bin(), rec}),
                                    dir.path(), dir.file("out"), dir.file("err"), "");
    // Until a few frames are in: the signal then comes at any point of a frame's write.
    const auto deadline = std::chrono::steady_clock::now() + time_limit(30s);
    for (std::string text; std::count(text.begin(), text.end(), '\n') < 5 &&
                           std::chrono::steady_clock::now() < deadline;
         text = read_file(rec)) {
      std::this_thread::sleep_for(10ms);
    }
    kill(pid, signal_number);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    const std::string text = read_file(rec);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto frames = read_frame_file(rec);
    EXPECT_GE(frames.size(), 3u);
    EXPECT_EQ(read_file(dir.file("err")),
              "handglow-record: " + std::to_string(frames.size()) + " frames written to " + rec + "\n");
  }
}

TEST(Record, KeepsWholeFramesWhenTheDiskFillsUp) {
  // A tmpfs of two pages in a mount namespace of its own, and a file size limit (ulimit -f,
  // whose signal would end the recording in the middle of a line); the recording is copied out
  // of the directory before the namespace ends.
  const struct {
    std::string limit;
    bool mounts;  // needs root
    std::string reason;
  } cases[] = {
      {"mount -t tmpfs -o size=8k tmpfs \"$1\" || exit 99", true, "No space left on device"},
      {"ulimit -f 16", false, "File too large"},
  };
  for (const auto& c : cases) {
    if (c.mounts && geteuid() != 0) continue;  // mounting a tmpfs needs root
    ScratchDir dir;
    std::filesystem::create_directory(dir.file("small"));
    const std::string script =
        c.limit + "; shift; \"$@\"; status=$?; cp \"" + dir.file("small/rec") + "\" \"" +
        dir.file("rec") + "\"; exit $status";
    std::vector<std::string> command = {"sh", "-c", script, "sh", dir.file("small"), sim_bin(),
                                        "--temperature=-12.25", "--", record_bin(), dir.file("small/rec")};
    if (c.mounts) command.insert(command.begin(), {"unshare", "--mount", "--propagation", "private"});
    const Finished run = run_command(command);
    ASSERT_EQ(run.status, 1) << c.limit << "\n" << run.err;
    const std::string text = read_file(dir.file("rec"));
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    const auto frames = read_frame_file(dir.file("rec"));
    EXPECT_GE(frames.size(), 10u);
    EXPECT_EQ(run.err, "handglow-record: cannot write " + dir.file("small/rec") + ": " + c.reason +
                           " (" + std::to_string(frames.size()) + " frames written)\n");
  }
}

TEST(Record, RefusesAnOutputItCannotWriteBeforeTouchingTheSensor) {
  ScratchDir dir;
  write_file(dir.file("file"), "");
  // The recording of another pose or day, named again by mistake.
  write_file(dir.file("earlier"), "# kept\n");
  std::filesystem::create_symlink("nothing-yet", dir.file("dangling"));
  const struct {
    std::string output;
    std::string message;
  } cases[] = {
      {dir.file("missing/rec"), "cannot write " + dir.file("missing/rec") + ": No such file or directory"},
      {dir.file("file/rec"), "cannot write " + dir.file("file/rec") + ": Not a directory"},
      {dir.path(), "cannot write " + dir.path() +
                       ": a directory, not a regular file (- writes to standard output)"},
      {"/dev/full", "cannot write /dev/full: a character device, not a regular file (- writes to "
                    "standard output)"},
      {dir.file("earlier"), "cannot write " + dir.file("earlier") +
                                ": it exists and holds 7 bytes (remove it first, or give another name)"},
      {dir.file("dangling"), "cannot write " + dir.file("dangling") +
                                 ": a symbolic link to nothing (remove it, or give another name)"},
  };
  for (const auto& c : cases) {
    const std::string log = dir.file("bus.log");
    const Finished run = record_under_sim({"--bus-log=" + log}, {"--frames=3", c.output});
    EXPECT_EQ(run.status, 1) << c.output;
    EXPECT_EQ(run.err, "handglow-record: " + c.message + "\n");
    EXPECT_EQ(read_file(log), "") << c.output;
  }
  EXPECT_EQ(read_file(dir.file("earlier")), "# kept\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir.file("dangling")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("nothing-yet")));
  // An empty file made beforehand stays when the sensor does not start, and is written when it
  // does.
  const Finished refused = record_under_sim({"--refuse-address"}, {dir.file("file")});
  EXPECT_EQ(refused.status, 255);
  EXPECT_EQ(refused.out, " agm8833 init\n open /dev/i2c-0 success !\nfail to set i2c device slave address!\n");
  EXPECT_TRUE(std::filesystem::exists(dir.file("file")));
  EXPECT_EQ(record_under_sim({}, {"--frames=2", dir.file("file")}).status, 0);
  EXPECT_EQ(read_frame_file(dir.file("file")).size(), 2u);
  // Without a sensor, it names itself as the program to run under the simulator.
  const Finished no_sensor = record_under_sim({"--no-i2c"}, {dir.file("none")});
  EXPECT_EQ(no_sensor.status, 1);
  EXPECT_NE(no_sensor.err.find("/dev/i2c-0: No such file or directory; on a PC, run "
                               "handglow-record under handglow-sim\n"),
            std::string::npos) << no_sensor.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("none")));
  // A file it made for a recording that never started goes again.
  EXPECT_EQ(record_under_sim({"--refuse-address"}, {dir.file("new")}).status, 255);
  EXPECT_FALSE(std::filesystem::exists(dir.file("new")));

  const Finished usage = record_under_sim({}, {"--frames=0", "x"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.err, "handglow-record: --frames: \"0\" is not a count of one or more\nsee handglow-record --help\n");
}

}  // namespace
