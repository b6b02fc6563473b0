// handglow-sim itself: the framebuffer it emulates, its exit status and its refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <opencv2/imgcodecs.hpp>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "process.h"

namespace {

const std::string& fb_probe_bin() {
  static const std::string path = program_path("HANDGLOW_FB_PROBE_BIN", FB_PROBE_BIN);
  return path;
}

Finished sim(const std::vector<std::string>& options, const std::vector<std::string>& command) {
  return run_command(sim_command(options, command));
}

TEST(Sim, EmulatesTheFramebuffer) {
  ScratchDir dir;
  const std::string log = "--bus-log=" + dir.file("bus.log");
  EXPECT_EQ(sim({log}, {fb_probe_bin()}).out, "800 480\n");
  EXPECT_EQ(read_file(dir.file("bus.log")), "ioctl FBIOGET_VSCREENINFO = 0\n");
  EXPECT_EQ(sim({"--fb-size=320x240"}, {fb_probe_bin()}).out, "320 240\n");

  const Finished failing = sim({"--fail-fb"}, {fb_probe_bin()});
  EXPECT_EQ(failing.err, "FBIOGET_VSCREENINFO: Invalid argument\n");
  const Finished absent = sim({"--no-fb"}, {fb_probe_bin()});
  EXPECT_EQ(absent.err, "open /dev/fb0: No such file or directory\n");
}

// A bus log that loses lines (here on a full disk) is said to, and fails a run that would
// otherwise succeed; a program's own failure keeps its status.
TEST(Sim, SaysABusLogThatCannotBeWritten) {
  const struct {
    std::string after_probe;
    int status;
  } cases[] = {{"exit 0", 1}, {"exit 3", 3}};
  for (const auto& c : cases) {
    const Finished run = sim({"--bus-log=/dev/full"}, {"sh", "-c", "\"$0\"; " + c.after_probe, fb_probe_bin()});
    EXPECT_EQ(run.status, c.status) << c.after_probe;
    EXPECT_EQ(run.out, "800 480\n");
    EXPECT_EQ(run.err, "handglow-sim: --bus-log: /dev/full: No space left on device; the bus log stops here\n");
  }
}

TEST(Sim, ExitsWithTheProgramsStatus) {
  EXPECT_EQ(sim({}, {"sh", "-c", "exit 7"}).status, 7);
  EXPECT_EQ(sim({}, {"sh", "-c", "kill -KILL $$"}).status, 128 + 9);
  EXPECT_EQ(sim({}, {"/nonexistent/program"}).status, 127);
  // A signal sent to the simulator reaches the program, which ends by it. The signal comes
  // once the program has started (it leaves a file).
  ScratchDir dir;
  const std::string started = dir.file("started");
  const std::string line = sim_bin() + " -- sh -c 'touch " + started +
                           "; exec sleep 30' & sim=$!; until [ -e " + started +
                           " ]; do sleep 0.01; done; kill -TERM $sim; wait $sim";
  EXPECT_EQ(run_command({"sh", "-c", line}).status, 128 + 15);
}

// The program gets SIGPIPE as the simulator did, though the simulator's libraries ignore it:
// a program whose reader left ends by the signal, as it would on the board.
TEST(Sim, GivesTheProgramSIGPIPEAsItFoundIt) {
  const std::string pipe_bit = std::to_string(1ull << (SIGPIPE - 1));
  for (const std::string given : {"--default-signal=PIPE", "--ignore-signal=PIPE"}) {
    SCOPED_TRACE(given);
    const Finished run = run_command(
        {"env", given, sim_bin(), "--", "sh", "-c",
         "echo $(( 0x$(sed -n 's/^SigIgn:[[:space:]]*//p' /proc/$$/status) & " + pipe_bit + " ))"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, (given == "--ignore-signal=PIPE" ? pipe_bit : "0") + "\n");
  }
}

// Ctrl-C while --xvfb's X server starts (a stand-in that waits) ends the run by it, as it
// would later: the server it also reaches does not start, and that is no fault to report.
TEST(Sim, EndsByACtrlCWhileTheXServerStarts) {
  ScratchDir dir;
  const std::string started = dir.file("started");
  write_file(dir.file("Xvfb"), "#!/bin/sh\ntouch " + started + "\nexec sleep 30\n");
  ASSERT_EQ(chmod(dir.file("Xvfb").c_str(), 0755), 0);
  // A process group of its own, so that the signal goes to the group as a terminal's does.
  const std::string line = "PATH=" + dir.path() + ":$PATH setsid " + sim_bin() +
                           " --xvfb -- true & sim=$!; until [ -e " + started +
                           " ]; do sleep 0.01; done; kill -INT -$sim; wait $sim";
  const Finished run = run_command({"sh", "-c", line});
  EXPECT_EQ(run.status, 128 + 2);
  EXPECT_EQ(run.err, "");
}

TEST(Sim, RefusesBadOptionsBeforeStartingAnything) {
  ScratchDir dir;
  write_file(dir.file("grid"), "20 20\n");
  const struct {
    std::vector<std::string> options;
    std::string first_line;
  } cases[] = {
      {{"--pace=fast"}, "handglow-sim: --pace: \"fast\" is neither read nor wall"},
      {{"--fail-read=0"}, "handglow-sim: --fail-read: \"0\" is not K or K-L"},
      {{"--short-read=x@3"}, "handglow-sim: --short-read: \"x\" is not a whole number from 0 to 127"},
      {{"--fb-size=800"}, "handglow-sim: --fb-size: \"800\" is not WxH"},
      {{"--temperature=600"},
       "handglow-sim: --temperature: \"600\" is outside the -512 to 511.75 degrees the sensor reads"},
      {{"--grid=" + dir.file("grid")},
       "handglow-sim: " + dir.file("grid") + ":1: a grid row holds 8 temperatures, this one 2"},
      {{"--temperature=20", "--grid=x"}, "handglow-sim: x: cannot be read: No such file or directory"},
      {{"--colour"}, "handglow-sim: unknown option: --colour"},
      {{"--keys=a"}, "handglow-sim: --keys: \"a\" is not KEY@N (N a frame read from 1)"},
      {{"--keys=a@5,b@0"}, "handglow-sim: --keys: \"b@0\" is not KEY@N (N a frame read from 1)"},
      {{"--keys=a@5,"}, "handglow-sim: --keys: \"\" is not KEY@N (N a frame read from 1)"},
      {{"--keys=a@5"}, "handglow-sim: --keys: no display to type into (DISPLAY is not set; --xvfb starts one)"},
      {{"--bus-log=" + dir.file("missing/bus.log")},
       "handglow-sim: --bus-log: " + dir.file("missing/bus.log") + ": No such file or directory"},
  };
  const std::string marker = dir.file("ran");
  for (const auto& c : cases) {
    std::vector<std::string> line{"env", "-u", "DISPLAY"};
    for (const std::string& word : sim_command(c.options, {"touch", marker})) line.push_back(word);
    const Finished run = run_command(line);
    EXPECT_EQ(run.status, 2);
    // One line, and where to read more: not the whole usage text.
    EXPECT_EQ(run.err, c.first_line + (c.options[0].starts_with("--bus-log") ? "" : " (see handglow-sim --help)") + "\n");
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the command ran";
  }
  EXPECT_EQ(run_command({sim_bin()}).status, 2);  // no command
}

// --xvfb: the program gets a display and a private runtime directory of the simulator's, both
// gone when it ends.
TEST(Sim, GivesTheProgramADisplayOfItsOwn) {
  const Finished run = run_command({"env", "-u", "XDG_RUNTIME_DIR", HANDGLOW_SIM_BIN, "--xvfb", "--",
                                    "sh", "-c", "echo $DISPLAY; echo $XDG_RUNTIME_DIR; "
                                    "stat -c %a \"$XDG_RUNTIME_DIR\"; xdotool getdisplaygeometry; "
                                    "pgrep -P $PPID -x Xvfb"});
  ASSERT_EQ(run.status, 0) << run.err;
  std::istringstream lines(run.out);
  std::string display, runtime_dir, mode, dimensions;
  pid_t server = 0;
  std::getline(lines, display);
  std::getline(lines, runtime_dir);
  std::getline(lines, mode);
  std::getline(lines, dimensions);
  lines >> server;  // the X server, the simulator's other child
  ASSERT_TRUE(display.starts_with(":")) << run.out;
  EXPECT_EQ(mode, "700");
  EXPECT_EQ(dimensions, "800 480");  // the framebuffer's size
  EXPECT_NE(access(runtime_dir.c_str(), F_OK), 0) << runtime_dir << " is left behind";
  // By its process, not its socket: another test's server may take the display number at once.
  ASSERT_GT(server, 0) << run.out;
  EXPECT_NE(kill(server, 0), 0) << "the X server still runs";
}

// Without XDG_RUNTIME_DIR, the program's runtime directory is made in TMPDIR, or in /tmp where
// TMPDIR is unset or empty (as mktemp reads it); one that cannot be made there is said to be.
TEST(Sim, MakesTheRuntimeDirectoryInTmpdir) {
  ScratchDir dir;
  const struct {
    std::vector<std::string> tmpdir;  // env's words that set it
    std::string parent;               // where the directory is made; empty: refused
  } cases[] = {
      {{"-u", "TMPDIR"}, "/tmp"},
      {{"TMPDIR="}, "/tmp"},
      {{"TMPDIR=" + dir.path()}, dir.path()},
      {{"TMPDIR=" + dir.file("missing")}, ""},
  };
  for (const auto& c : cases) {
    std::vector<std::string> line{"env", "-u", "XDG_RUNTIME_DIR"};
    line.insert(line.end(), c.tmpdir.begin(), c.tmpdir.end());
    for (const std::string& word : sim_command({}, {"sh", "-c", "echo \"$XDG_RUNTIME_DIR\""})) {
      line.push_back(word);
    }
    const Finished run = run_command(line);
    if (c.parent.empty()) {
      EXPECT_EQ(run.status, 1) << c.tmpdir[0];
      EXPECT_EQ(run.err, "handglow-sim: cannot make a runtime directory in " + dir.file("missing") +
                             ": No such file or directory\n");
      continue;
    }
    EXPECT_EQ(run.status, 0) << c.tmpdir[0] << ": " << run.err;
    EXPECT_TRUE(run.out.starts_with(c.parent + "/handglow-sim-runtime-")) << c.tmpdir[0] << ": " << run.out;
  }
}

// --keys: a capture started by a key typed after a chosen frame read holds only frames from
// that read on. The sequence is cold until read 30 and hot from there.
// Frames 0 to 28 of the scene are cold, frame 29 on hot: a key typed before frame 29 was read
// would start a capture whose first sample is cold. Per read, frame read 30 serves frame 29; at
// the sensor's own pace a frame is read many times, so the key is given by the scene's frame.
TEST(Sim, TypesKeysAfterTheirFrameReadOrFrame) {
  const struct {
    std::vector<std::string> options;
  } cases[] = {
      {{"--keys=a@30"}},
      {{"--pace=wall", "--keys-at=frame", "--keys=a@29"}},
  };
  for (const auto& c : cases) {
    const std::string label = c.options.back();
    ScratchDir dir;
    std::string sequence;
    for (int read = 1; read <= 30; ++read) {
      const std::string pixel = read < 30 ? "20 " : "30 ";
      for (int i = 0; i < 64; ++i) sequence += pixel;
      sequence += "\n";
    }
    write_file(dir.file("frames"), sequence);
    std::vector<std::string> options = {"--xvfb", "--sequence=frames"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    const std::vector<std::string> command = sim_command(options, {handglow_bin(), "19", "32"});
    const pid_t pid = spawn_process(command, dir.path(), dir.file("out"), dir.file("err"), "");
    // The end line comes one pass before the last sample, 0.jpg.
    const std::string last = dir.file("thermal_image/a/0.jpg");
    const auto deadline = std::chrono::steady_clock::now() + time_limit(std::chrono::seconds(60));
    while ((read_file(dir.file("out")).find("write image ok!!") == std::string::npos ||
            access(last.c_str(), F_OK) != 0) &&
           std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_NE(read_file(dir.file("out")).find("write image ok!!"), std::string::npos)
        << label << "\n" << read_file(dir.file("out")) << read_file(dir.file("err"));
    // The samples are written from 1000.jpg down; the first and the last are hot, all black.
    for (const char* name : {"1000.jpg", "0.jpg"}) {
      const cv::Mat sample = cv::imread(dir.file(std::string("thermal_image/a/") + name), cv::IMREAD_GRAYSCALE);
      ASSERT_FALSE(sample.empty()) << label << " " << name;
      EXPECT_EQ(cv::countNonZero(sample > 128), 0) << label << " " << name << " holds a cold frame";
    }
  }
}

}  // namespace
