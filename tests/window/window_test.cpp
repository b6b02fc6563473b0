// handglow-window on simulated recordings, made by handglow-record under handglow-sim: over
// rooms of 15 to 30 degrees and hands near, at gesture distance and far, the silhouette with
// the window it chooses covers the hand and leaves the room.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "frame_render.h"
#include "live.h"
#include "recording.h"

namespace {

struct Condition {
  const char* name;
  double room;
  double hand;         // what a pixel the hand fills reads; NAN for no hand
  double half_width;   // the hand's ellipse, in sensor pixels: larger when nearer
  double half_height;
};

struct SimulatedFrame {
  RawFrame quarters;
  std::array<double, 64> covered;  // the hand's share of each pixel
};

// A hand moving over the sensor (left, centre, right, raised, with a wrist into the bottom
// edge when near), the room with a gradient of a degree across, pixel offsets and noise.
std::vector<SimulatedFrame> simulate(const Condition& c, int count, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> unit(-1, 1);
  std::array<double, 64> offset;
  for (double& o : offset) o = 0.2 * unit(rng);
  const double places[][2] = {{1.8, 4}, {4, 4}, {6.2, 4}, {4, 2}, {4, 5}};
  const bool near = c.half_width >= 2;  // the wrist then comes in from the bottom edge
  std::vector<SimulatedFrame> frames;
  for (int k = 0; k < count; ++k) {
    const double cx = places[k % 5][0] + 0.3 * unit(rng), cy = places[k % 5][1] + 0.3 * unit(rng);
    SimulatedFrame frame{};
    for (int n = 0; n < 64; ++n) {
      const int px = n % 8, py = n / 8;
      int inside = 0;
      for (int s = 0; s < 64; ++s) {
        const double dx = (px + (s % 8 + 0.5) / 8 - cx) / c.half_width;
        const double dy = (py + (s / 8 + 0.5) / 8 - cy) / c.half_height;
        const bool wrist = near && std::abs(dx * c.half_width) <= 1.1 && dy > 0;
        if (!std::isnan(c.hand) && (dx * dx + dy * dy <= 1 || wrist)) ++inside;
      }
      frame.covered[n] = inside / 64.0;
      const double room = c.room + (px - 3.5) / 7.0 + 0.3 * unit(rng) + offset[n];
      const double hand = c.hand + 0.3 * unit(rng);
      const double t = room + frame.covered[n] * ((std::isnan(c.hand) ? room : hand) - room);
      frame.quarters[n] = static_cast<int>(std::lround(t * 4));
    }
    frames.push_back(frame);
  }
  return frames;
}

class WindowChoice : public ::testing::TestWithParam<Condition> {};

TEST_P(WindowChoice, SilhouetteCoversTheHandAndNotTheRoom) {
  const Condition& c = GetParam();
  ScratchDir dir;
  const std::vector<SimulatedFrame> scene = simulate(c, 31, 7);
  std::string text;
  for (const SimulatedFrame& frame : scene) text += format_frame(frame.quarters) + "\n";
  write_file(dir.file("scene"), text);
  const Finished recorded =
      record_under_sim({"--sequence=" + dir.file("scene")}, {"--frames=30", dir.file("rec")});
  ASSERT_EQ(recorded.status, 0) << recorded.err;

  const Finished chosen = run_command({window_bin(), dir.file("rec")});
  if (std::isnan(c.hand)) {
    EXPECT_EQ(chosen.status, 1);
    EXPECT_EQ(chosen.out, "");
    EXPECT_TRUE(chosen.err.starts_with("handglow-window: " + dir.file("rec") + ": no warm object"))
        << chosen.err;
    return;
  }
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  std::istringstream lines(chosen.out);
  std::vector<std::string> all;
  for (std::string line; std::getline(lines, line);) all.push_back(line);
  ASSERT_EQ(all.size(), 3u) << chosen.out;
  EXPECT_TRUE(all[0].starts_with("room ")) << all[0];
  const auto window = last_line_window(chosen.out);
  ASSERT_TRUE(window) << chosen.out;
  EXPECT_LT(window->low, window->high);

  // Recorded frame k is the scene's frame k + 1: the start-up read took frame 0.
  for (size_t k = 1; k < scene.size(); ++k) {
    const cv::Mat silhouette = silhouette_of_frame(scene[k].quarters, *window);
    int hand_pixels = 0;
    for (int n = 0; n < 64; ++n) {
      const bool black = silhouette.at<unsigned char>(5 * (n / 8), 5 * (n % 8)) == 0;
      if (scene[k].covered[n] >= 0.9) {
        EXPECT_TRUE(black) << c.name << " frame " << k << " pixel " << n << ": hand left white, " << chosen.out;
      }
      if (scene[k].covered[n] == 0) {
        EXPECT_FALSE(black) << c.name << " frame " << k << " pixel " << n << ": room made black, " << chosen.out;
      }
      hand_pixels += black;
    }
    EXPECT_GT(hand_pixels, 0) << c.name << " frame " << k;
  }
}

// A real hand reads 24.5 to 29 degrees at gesture distance in a room of 15 to 18; in a warm
// room it reads a few degrees above it.
INSTANTIATE_TEST_SUITE_P(
    Rooms, WindowChoice,
    ::testing::Values(Condition{"cold_room_near", 15, 28, 2.4, 3.2},
                      Condition{"cold_room", 15, 28, 1.3, 1.6},
                      Condition{"cold_room_far", 15, 27, 0.9, 1.1},
                      Condition{"cool_room_cool_hand", 17, 24.5, 1.3, 1.6},
                      Condition{"room_20_near", 20, 29, 2.4, 3.2},
                      Condition{"room_20_far", 20, 29, 0.9, 1.1},
                      Condition{"room_25", 25, 31, 1.3, 1.6},
                      Condition{"room_25_far", 25, 31, 0.9, 1.1},
                      Condition{"room_30_near", 30, 34, 2.4, 3.2},
                      Condition{"room_30", 30, 34, 1.3, 1.6},
                      Condition{"no_hand", 20, NAN, 1.3, 1.6}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace

namespace {

// The simulator serves the scene's next frame on every read; the tool reads once a sensor
// period, 30 periods for 3 s. Under load a wake-up or a read can run into the next period, and
// the tool then waits for the period after it rather than risk reading a frame twice: fewer
// reads, never more. Whatever their number, the window is that of a recording of the frames
// read.
TEST(Window, LiveReadsTheSensorLikeARecording) {
  ScratchDir dir;
  const std::vector<SimulatedFrame> scene = simulate({"live", 18, 28, 1.3, 1.6}, 31, 9);
  std::string all;
  for (const SimulatedFrame& frame : scene) all += format_frame(frame.quarters) + "\n";
  write_file(dir.file("scene"), all);
  const std::string bus = dir.file("bus.log");
  const auto started = std::chrono::steady_clock::now();
  const Finished live = run_command(sim_command({"--sequence=" + dir.file("scene"), "--bus-log=" + bus},
                                                 {window_bin(), "--live", "3"}));
  const auto took = std::chrono::steady_clock::now() - started;
  ASSERT_EQ(live.status, 0) << live.err;
  // The last wake-up is in the middle of period 29.
  EXPECT_GE(took, std::chrono::milliseconds(2950)) << "the sensor was not read for 3 s";

  const std::string prompt =
      "handglow-window: reading the sensor for 3 s: show each of your gestures in turn, as when "
      "recording a session\n";
  size_t read = 0;
  ASSERT_EQ(sscanf(live.err.c_str() + std::min(live.err.size(), kGoodStart.size() + prompt.size()),
                   "handglow-window: %zu frames read\n", &read), 1) << live.err;
  EXPECT_EQ(live.err, kGoodStart + prompt + "handglow-window: " + std::to_string(read) + " frames read\n");
  EXPECT_GE(read, 1u);
  EXPECT_LE(read, 30u) << "more reads than sensor periods";
  // Each of them a transfer of its own on the bus, after start-up's.
  EXPECT_EQ(count_of(read_file(bus), "read 128 = 128"), read + 1);
  std::string recording;
  for (size_t k = 1; k <= read && k < scene.size(); ++k) recording += format_frame(scene[k].quarters) + "\n";
  write_file(dir.file("read"), recording);
  EXPECT_EQ(live.out, run_command({window_bin(), dir.file("read")}).out);
}

// The sensor's messages go to standard error while it is read: when that takes nothing (a full
// disk), the window is still the last line of standard output and the status 0.
TEST(Window, LiveGivesItsWindowWhenStandardErrorTakesNothing) {
  ScratchDir dir;
  std::string scene;
  for (const SimulatedFrame& frame : simulate({"live", 18, 28, 1.3, 1.6}, 31, 9)) {
    scene += format_frame(frame.quarters) + "\n";
  }
  write_file(dir.file("scene"), scene);
  std::string command;
  for (const std::string& word : sim_command({"--sequence=" + dir.file("scene")}, {window_bin(), "--live", "1"})) {
    command += "'" + word + "' ";
  }
  const Finished run = run_command({"bash", "-c", command + "2>/dev/full"});
  EXPECT_EQ(run.status, 0);
  EXPECT_TRUE(last_line_window(run.out)) << run.out;
}

}  // namespace

namespace {

TEST(Window, SeparatesTheSimulatorsOwnHandFromItsRoom) {
  ScratchDir dir;
  write_file(dir.file("poses"), "centre 12 0\nright 12 0\nnone 12 0\n");
  const Finished recorded =
      record_under_sim({"--hands=" + dir.file("poses"), "--seed=5"}, {"--frames=35", dir.file("rec")});
  ASSERT_EQ(recorded.status, 0) << recorded.err;
  const Finished chosen = run_command({window_bin(), dir.file("rec")});
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  const auto window = last_line_window(chosen.out);
  ASSERT_TRUE(window) << chosen.out;
  // Recorded frame k is the script's frame k + 1: a hand in 0 to 22, none in 23 to 34.
  const auto frames = read_frame_file(dir.file("rec"));
  ASSERT_EQ(frames.size(), 35u);
  for (size_t k = 0; k < frames.size(); ++k) {
    const int black = 1600 - cv::countNonZero(silhouette_of_frame(frames[k].quarters, *window));
    if (k < 23) {
      EXPECT_GE(black, 4 * 25) << "frame " << k << ": the hand is not there, " << chosen.out;
    } else {
      EXPECT_EQ(black, 0) << "frame " << k << ": the empty room is not white, " << chosen.out;
    }
  }
}

}  // namespace

namespace {

// Over several recordings one window serves all: a recording of a cooler room whose hand stays
// white over it is named, and the window is still printed.
TEST(Window, NamesARecordingWhoseHandItsWindowLeavesWhite) {
  ScratchDir dir;
  const auto room_and_hand = [](double room, double hand, int frames) {
    RawFrame frame;
    frame.fill(static_cast<int>(4 * room));
    for (int n : {10, 11, 12, 18, 19, 20, 26, 27, 28}) frame[n] = static_cast<int>(4 * hand);
    std::string text;
    for (int k = 0; k < frames; ++k) text += format_frame(frame) + "\n";
    return text;
  };
  // A fifth of the frames: the window is the warm room's.
  write_file(dir.file("cool"), room_and_hand(19, 25, 2));
  write_file(dir.file("warm-1"), room_and_hand(25, 32, 4));
  write_file(dir.file("warm-2"), room_and_hand(25, 32, 4));
  const Finished run = run_command({window_bin(), dir.file("cool"), dir.file("warm-1"), dir.file("warm-2")});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string window = run.out.substr(run.out.rfind('\n', run.out.size() - 2) + 1);
  EXPECT_EQ(run.err, "handglow-window: warning: " + dir.file("cool") + ": the hand stays white over " +
                         window.substr(0, window.size() - 1) +
                         " in 2 of its 2 frames with a warm object: a window too high for this "
                         "recording; to train on sessions of different rooms, give handglow-train "
                         "--window=auto, each session over its own\n");
}

TEST(Window, RefusesWhatItCannotRead) {
  ScratchDir dir;
  write_file(dir.file("good"), format_frame(simulate({"good", 18, 28, 1.3, 1.6}, 1, 3)[0].quarters) + "\n");
  write_file(dir.file("cut"), "# a recording cut short\n20,20,20");
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{dir.file("good"), dir.file("cut")}, 1,
       "handglow-window: " + dir.file("cut") + ":2: the last line is cut short: 3 of 64 temperatures and no newline\n"},
      {{dir.file("missing")}, 1, "handglow-window: " + dir.file("missing") + ": cannot be read: No such file or directory\n"},
      {{}, 2, "handglow-window: no FILE given\nsee handglow-window --help\n"},
      {{"--live", "0.1"}, 2, "handglow-window: --live: \"0.1\" is not a time of 0.5 to 3600 seconds\nsee handglow-window --help\n"},
      {{"--live=2", dir.file("good")}, 2, "handglow-window: give FILE... or --live, not both\nsee handglow-window --help\n"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> line{window_bin()};
    line.insert(line.end(), c.args.begin(), c.args.end());
    const Finished run = run_command(line);
    EXPECT_EQ(run.status, c.status) << c.err;
    EXPECT_EQ(run.err, c.err);
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace

namespace {

// The window of the day in one step: the command runs with the window before its arguments,
// and not at all when no window can be chosen.
TEST(Window, RunsTheCommandOverTheWindowItChose) {
  ScratchDir dir;
  std::string scene, room;
  for (const SimulatedFrame& frame : simulate({"live", 18, 28, 1.3, 1.6}, 31, 9)) {
    scene += format_frame(frame.quarters) + "\n";
  }
  for (const SimulatedFrame& frame : simulate({"room", 18, NAN, 1.3, 1.6}, 31, 9)) {
    room += format_frame(frame.quarters) + "\n";
  }
  write_file(dir.file("scene"), scene);
  write_file(dir.file("room"), room);
  const Finished run = run_command(sim_command({"--sequence=" + dir.file("scene")},
                                               {window_bin(), "--live", "3", "--", "echo", "model.tflite"}));
  ASSERT_EQ(run.status, 0) << run.err;
  const auto window = last_line_window(run.out.substr(0, run.out.rfind('\n', run.out.size() - 2) + 1));
  ASSERT_TRUE(window) << run.out;
  EXPECT_TRUE(run.out.ends_with(std::to_string(window->low) + " " + std::to_string(window->high) + "\n" +
                                std::to_string(window->low) + " " + std::to_string(window->high) +
                                " model.tflite\n")) << run.out;

  // A sensor that fails after five reads (of some 30, at least 11 however loaded the machine):
  // the window still comes, from the frames read, and says on what.
  const Finished failing = run_command(sim_command({"--sequence=" + dir.file("scene"), "--fail-read=7-1000"},
                                                   {window_bin(), "--live", "3", "--", "echo", "ran"}));
  EXPECT_EQ(failing.status, 0) << failing.err;
  EXPECT_TRUE(failing.out.ends_with(" ran\n")) << failing.out;
  EXPECT_NE(failing.err.find("handglow-window: 5 frames read\nhandglow-window: warning: the sensor "
                             "failed "),
            std::string::npos) << failing.err;
  EXPECT_NE(failing.err.find(" reads: the window rests on the 5 frames read alone (check the "
                             "sensor's wiring, and run it again)\n"),
            std::string::npos) << failing.err;
  EXPECT_EQ(run.err.find("warning"), std::string::npos) << run.err;
  // One that answers no read after the start-up's: no window, said as such, and nothing run.
  const Finished dead = run_command(sim_command({"--sequence=" + dir.file("scene"), "--fail-read=2"},
                                                {window_bin(), "--live", "1", "--", "echo", "ran"}));
  EXPECT_EQ(dead.status, 1);
  EXPECT_EQ(dead.out, "");
  EXPECT_NE(dead.err.find("i2c_read error ret=255 \nhandglow-window: 0 frames read\n"
                          "handglow-window: the sensor answered none of its "),
            std::string::npos) << dead.err;
  EXPECT_TRUE(dead.err.ends_with(" reads: no window can be chosen (check the sensor's wiring, and "
                                 "run it again)\n")) << dead.err;

  const Finished none = run_command(sim_command({"--sequence=" + dir.file("room")},
                                                {window_bin(), "--live", "3", "--", "echo", "ran"}));
  EXPECT_EQ(none.status, 1);
  EXPECT_EQ(none.out.find("ran"), std::string::npos) << none.out;
  EXPECT_NE(none.err.find("no warm object"), std::string::npos) << none.err;
  const Finished missing = run_command({window_bin(), dir.file("scene"), "--", dir.file("no-such")});
  EXPECT_EQ(missing.status, 127);
  EXPECT_TRUE(missing.err.ends_with("handglow-window: cannot run " + dir.file("no-such") +
                                    ": No such file or directory\n")) << missing.err;
  // Found before the sensor is read: with no sensor at all, the command's fault is the one said.
  for (const std::string& command : {dir.file("no-such"), std::string("handglow-no-such"), dir.path()}) {
    const Finished early = run_command({window_bin(), "--live", "10", "--", command, "m.tflite"});
    EXPECT_EQ(early.status, 127) << early.err;
    EXPECT_EQ(early.err.find("reading the sensor"), std::string::npos) << early.err;
    EXPECT_TRUE(early.err.starts_with("handglow-window: cannot run " + command + ": ")) << early.err;
  }
  // An empty name is no file, as execvp says, though each directory on PATH joined to it is one.
  const Finished unnamed = run_command({window_bin(), "--live", "10", "--", "", "m.tflite"});
  EXPECT_EQ(unnamed.status, 127) << unnamed.err;
  EXPECT_EQ(unnamed.err, "handglow-window: cannot run : No such file or directory\n");
}

// Runs command (handglow-window --live, or a shell that execs it) under the simulator in dir,
// sends the simulator signal_number once the sensor is read (it passes it on), and returns the
// status.
int signalled_while_reading(const ScratchDir& dir, const std::vector<std::string>& command,
                            int signal_number) {
  const pid_t pid = spawn_process(
      sim_command({"--hands=" + std::string(SOURCE_DIR) + "/scenes/demo.hands"}, command),
      dir.path(), dir.file("out"), dir.file("err"), "");
  EXPECT_TRUE(wait_for_text(dir.file("err"), "reading the sensor", 1, std::chrono::seconds(30)))
      << read_file(dir.file("err"));
  kill(pid, signal_number);
  int status = 0;
  EXPECT_EQ(waitpid(pid, &status, 0), pid);
  return status;
}

// Ctrl-C, or TERM from systemd stopping the service, while the sensor is read ends
// handglow-window by that signal: no window is chosen and the command is not run.
TEST(Window, ASignalWhileReadingEndsItWithoutRunningTheCommand) {
  for (const int signal_number : {SIGINT, SIGTERM}) {
    ScratchDir dir;
    const int status = signalled_while_reading(
        dir, {window_bin(), "--live", "600", "--", "echo", "ran"}, signal_number);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 128 + signal_number) << status;
    EXPECT_EQ(read_file(dir.file("out")), "");
    EXPECT_EQ(read_file(dir.file("err")).find("frames read"), std::string::npos)
        << read_file(dir.file("err"));
  }
}

// A signal that handglow-window's caller ignores (a shell's background job, nohup) stays
// ignored, while the sensor is read and in the command run after: the reads go on, and the
// command, which sends itself SIGINT, still says so.
TEST(Window, ASignalItsCallerIgnoresStaysIgnored) {
  ScratchDir dir;
  write_file(dir.file("command"), "#!/bin/sh\nkill -INT $$\necho survived \"$@\"\n");
  ASSERT_EQ(chmod(dir.file("command").c_str(), 0755), 0);
  const int status = signalled_while_reading(
      dir,
      {"sh", "-c", "trap '' INT; exec \"$0\" \"$@\"", window_bin(), "--live", "2", "--",
       dir.file("command")},
      SIGINT);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << read_file(dir.file("err"));
  EXPECT_NE(read_file(dir.file("out")).find("\nsurvived "), std::string::npos)
      << read_file(dir.file("out"));
  EXPECT_NE(read_file(dir.file("err")).find("frames read"), std::string::npos)
      << read_file(dir.file("err"));
}

}  // namespace
