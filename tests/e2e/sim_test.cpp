// handglow-sim itself: the framebuffer it emulates, its exit status and its refusals.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "process.h"

namespace {

const std::string& fb_probe_bin() {
  static const std::string path = program_path("HANDGLOW_FB_PROBE_BIN", FB_PROBE_BIN);
  return path;
}

Finished sim(std::vector<std::string> options, const std::vector<std::string>& command) {
  std::vector<std::string> line{sim_bin()};
  line.insert(line.end(), options.begin(), options.end());
  line.push_back("--");
  line.insert(line.end(), command.begin(), command.end());
  return run_command(line);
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

TEST(Sim, ExitsWithTheProgramsStatus) {
  EXPECT_EQ(sim({}, {"sh", "-c", "exit 7"}).status, 7);
  EXPECT_EQ(sim({}, {"sh", "-c", "kill -KILL $$"}).status, 128 + 9);
  EXPECT_EQ(sim({}, {"/nonexistent/program"}).status, 127);
  // A signal sent to the simulator reaches the program, which ends by it.
  const std::string line = sim_bin() +
                           " -- sleep 30 & sim=$!; sleep 0.5; kill -TERM $sim; wait $sim";
  EXPECT_EQ(run_command({"sh", "-c", line}).status, 128 + 15);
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
      {{"--short-read=x@3"}, "handglow-sim: --short-read: \"x\" is not a number"},
      {{"--fb-size=800"}, "handglow-sim: --fb-size: \"800\" is not WxH"},
      {{"--temperature=600"}, "handglow-sim: --temperature: the sensor reads -512 to 511.75 degrees"},
      {{"--grid=" + dir.file("grid")},
       "handglow-sim: " + dir.file("grid") + ":1: a grid row holds 8 temperatures, this one 2"},
      {{"--temperature=20", "--grid=x"}, "handglow-sim: x: cannot be read"},
      {{"--colour"}, "handglow-sim: unknown option or missing value: --colour"},
  };
  const std::string marker = dir.file("ran");
  for (const auto& c : cases) {
    const Finished run = sim(c.options, {"touch", marker});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.err.substr(0, run.err.find('\n')), c.first_line);
    EXPECT_NE(access(marker.c_str(), F_OK), 0) << "the command ran";
  }
  EXPECT_EQ(run_command({sim_bin()}).status, 2);  // no command
}

}  // namespace
