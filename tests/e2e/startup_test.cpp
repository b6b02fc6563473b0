// Start-up of the unmodified program on the emulated board: console, status and bus traffic.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "program_lines.h"
#include "live.h"
#include "process.h"

namespace {

// The bus log of a good start up to its first frame: the address, three register writes, then the
// pointer write and a read of 128 bytes, two for each of the 64 pixels.
const std::string kConfigAndFrame =
    "ioctl I2C_SLAVE 0x69 = 0\n"
    "write 00 00 = 2\n"
    "write 01 3f = 2\n"
    "write 02 00 = 2\n"
    "write 80 = 1\n"
    "read 128 = 128\n";

// Compared whole, so its spelling and trailing spaces must stay the same as the program's.
const std::string kUsage =
    "useage: ./handglow temp_L temp_H hand.tflite \n"
    "for example:./handglow 19 30 hand.tflite (test tempture from 19 t0 30) \n";

// Each test gets a scratch directory of its own with the bus log in it. start() suits only runs
// that end by themselves, since run_command waits without a time limit; tests that reach the frame
// loop use LiveProgram and stop it.
class Startup : public ::testing::Test {
 protected:
  Finished start(std::vector<std::string> sim_options, const std::vector<std::string>& args) {
    sim_options.push_back("--bus-log=" + log_path());
    return run_under_sim(sim_options, args);
  }
  std::string log_path() const { return dir_.file("bus.log"); }
  // A log that was never created also reads as "", so an empty result means that no bus traffic
  // was recorded.
  std::string bus() const { return read_file(log_path()); }

  ScratchDir dir_;
};

// A good start goes on into the frame loop, which reads a frame a pass.
void expect_frame_reads(const std::string& bus, const std::string& start) {
  // A failed ASSERT leaves this helper but not the calling test. It also guards the next line:
  // substr throws when bus is shorter than start.
  ASSERT_EQ(bus.substr(0, start.size()), start);
  std::string rest = bus.substr(start.size());
  const std::string pass = "write 80 = 1\nread 128 = 128\n";
  // start already holds the first frame read, so one more whole pass is needed to show that the
  // loop runs.
  EXPECT_GT(count_of(rest, pass), 0u);
  while (rest.starts_with(pass)) rest = rest.substr(pass.size());
  // The signal that ends the program can cut its last pass short; umockdev then sometimes
  // hands on that last pointer write without its byte ("write 00 = 1").
  if (rest == "write 00 = 1\n") rest.clear();
  // The remainder may be the beginning of a pass, such as "write 80 = 1" without its read. A read
  // without its pointer write, or a line with an error, fails here.
  EXPECT_TRUE(rest.empty() || pass.starts_with(rest)) << rest;
}

TEST_F(Startup, GoodStartConfiguresTheSensorAndReadsFrames) {
  XServer x;
  LiveProgram program(x, dir_, {"--bus-log=" + log_path()}, {"19", "32"});
  ASSERT_TRUE(program.wait_for_window("ori_image"));
  // The program is stopped before its output and bus log are compared, so neither grows during the
  // checks.
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
  EXPECT_EQ(program.out(), kGoodStart);
  expect_frame_reads(bus(), kConfigAndFrame);
}

// All three register writes fail, yet the console shows the same lines as a good start and frames
// are still read: only the bus log tells the two apart. The single argument also shows that temp_H
// may be left out.
TEST_F(Startup, FailingConfigurationWritesAreNoticedOnlyByTheFrameRead) {
  XServer x;
  LiveProgram program(x, dir_, {"--fail-config", "--bus-log=" + log_path()}, {"1"});
  ASSERT_TRUE(program.wait_for_window("ori_image"));
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
  EXPECT_EQ(program.out(), kGoodStart);
  expect_frame_reads(bus(),
                     "ioctl I2C_SLAVE 0x69 = 0\n"
                     "write 00 00 = -1 EREMOTEIO\n"
                     "write 01 3f = -1 EREMOTEIO\n"
                     "write 02 00 = -1 EREMOTEIO\n"
                     "write 80 = 1\n"
                     "read 128 = 128\n");
}

TEST_F(Startup, NoArgumentsShowTheUsageAndOpenNothing) {
  const Finished run = start({}, {});
  EXPECT_EQ(run.out, kUsage);
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(bus(), "");
}

// The arguments are checked first: not even the sensor's " agm8833 init" line is printed. Status 2
// sets this apart from the 255 of a start-up failure.
TEST_F(Startup, RefusedTemperatureStopsBeforeTheSensor) {
  const Finished run = start({}, {"19", "hot"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "handglow: temp_H \"hot\" is not a whole number of degrees Celsius\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(bus(), "");
}

// One row of the table: the fault the simulator is told to make, and the exact output, status and
// bus log that must follow. The name becomes part of the test's name, so it must be unique and
// hold only letters and digits.
struct Failure {
  const char* name;
  std::vector<std::string> sim_options;
  std::string out;
  std::string err;
  int status;
  std::string bus;
};

// WithParamInterface adds the parameter alone; TestWithParam would bring in a second
// ::testing::Test base beside the one from Startup.
class StartupFailure : public Startup, public ::testing::WithParamInterface<Failure> {};

TEST_P(StartupFailure, SaysWhyAndEnds) {
  const Failure& f = GetParam();
  const Finished run = start(f.sim_options, {"19", "32"});
  EXPECT_EQ(run.out, f.out);
  EXPECT_EQ(run.err, f.err);
  EXPECT_EQ(run.status, f.status);
  EXPECT_EQ(bus(), f.bus);
}

// A failed pointer write, a failed read and a short read all print these same lines, so only the
// bus log shows which one happened.
const std::string kFrameFailed = "i2c_read error ret=255 \n get imag fail\n agm8833 init fail \n";
const std::string kConfigured =
    "ioctl I2C_SLAVE 0x69 = 0\nwrite 00 00 = 2\nwrite 01 3f = 2\nwrite 02 00 = 2\n";

// The rows follow the order of start-up: open the device, set the address, write the pointer, read
// the frame. Each bus log ends at the failing step, which shows that nothing is retried or tried
// after it. A read of 127 bytes out of 128 counts as a failure just like an error.
INSTANTIATE_TEST_SUITE_P(
    Table, StartupFailure,
    ::testing::Values(
        Failure{"NoDevice", {"--no-i2c"}, " agm8833 init\n ",
                "/dev/i2c-0: No such file or directory; on a PC, run handglow under handglow-sim\n"
                "Can't open /dev/i2c \n: No such file or directory\n",
                1, ""},
        Failure{"AddressRefused", {"--refuse-address"},
                " agm8833 init\n open /dev/i2c-0 success !\nfail to set i2c device slave "
                "address!\n agm8833 init fail \n",
                "", 255, "ioctl I2C_SLAVE 0x69 = -1 EBUSY\n"},
        Failure{"PointerWriteFails", {"--fail-pointer=1"}, kGoodStart + kFrameFailed, "", 255,
                kConfigured + "write 80 = -1 EREMOTEIO\n"},
        Failure{"ReadFails", {"--fail-read=1"}, kGoodStart + kFrameFailed, "", 255,
                kConfigured + "write 80 = 1\nread 128 = -1 EREMOTEIO\n"},
        Failure{"ShortRead", {"--short-read=127"}, kGoodStart + kFrameFailed, "", 255,
                kConfigured + "write 80 = 1\nread 128 = 127\n"}),
    [](const auto& test) { return test.param.name; });

// The program under the emulated board with its environment or limits changed first: env's
// arguments (such as "-u", "DISPLAY") and a wrapper such as prlimit between simulator and program.
struct Setting {
  // env stops looking for options at the first NAME=value, so each "-u NAME" must come before the
  // assignments.
  std::vector<std::string> env;
  std::vector<std::string> wrapper;
  std::vector<std::string> args;
  // The default lets a row with no simulator options leave this part out.
  std::vector<std::string> sim_options = {};
};

// For the TooFewFiles row this gives: env -u DISPLAY QT_QPA_PLATFORM=offscreen handglow-sim
// --bus-log=LOG -- prlimit --nofile=16 handglow 19 32. The environment thus changes for simulator
// and program alike, while the wrapper's limit holds for the program only.
std::vector<std::string> command_of(const Setting& setting, const std::string& bus_log) {
  std::vector<std::string> command{"env"};
  command.insert(command.end(), setting.env.begin(), setting.env.end());
  std::vector<std::string> options{"--bus-log=" + bus_log};
  options.insert(options.end(), setting.sim_options.begin(), setting.sim_options.end());
  std::vector<std::string> program = setting.wrapper;
  program.push_back(handglow_bin());
  program.insert(program.end(), setting.args.begin(), setting.args.end());
  const std::vector<std::string> sim = sim_command(options, program);
  command.insert(command.end(), sim.begin(), sim.end());
  return command;
}

const std::string kModel = SOURCE_DIR "/models/hand.tflite";
// These numbers belong to the model file: the test model in recognition_test.cpp has its output at
// 5. Another hand.tflite may need others.
const std::string kModelLoaded = "in index:0,out index:14\n";
// run_command passes on the DISPLAY of the machine running the tests, so it must be removed here.
// A QT_QPA_PLATFORM set there could likewise name a platform that needs no display.
const std::vector<std::string> kNoX = {"-u", "DISPLAY", "-u", "QT_QPA_PLATFORM"};
const std::vector<std::string> kOffscreen = {"-u", "DISPLAY", "QT_QPA_PLATFORM=offscreen"};
// Under handglow-sim, what works there.
const std::string kBoardHint =
    " (on the emulated board, give handglow-sim --xvfb for an X server of its own)\n";
// Must stay below kBoardHint: strings in one file are initialized in the order of their
// definitions.
const std::string kNoDisplay =
    "handglow: no display for the windows: DISPLAY is not set and QT_QPA_PLATFORM names no "
    "other platform" + kBoardHint;

// It has no status, since every row ends with 255. The unnamed namespace keeps it apart from the
// different struct of the same name in recognition_test.cpp.
struct Refusal {
  const char* name;
  Setting setting;
  std::string out;
  std::string err;
};

class MachineRefusal : public ::testing::TestWithParam<Refusal> {};

// Each ends with status 255, like any other start-up failure, and never in Qt's abort.
TEST_P(MachineRefusal, SaysWhyInOneLine) {
  const Refusal& r = GetParam();
  ScratchDir dir;
  const Finished run = run_command(command_of(r.setting, dir.file("bus.log")), dir.path());
  EXPECT_EQ(run.out, r.out);
  EXPECT_EQ(without_cpuinfo_lines(run.err), r.err);
  EXPECT_EQ(run.status, 255);
  // A capture mode that cannot open its windows leaves no sample root behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("thermal_image")));
}

INSTANTIATE_TEST_SUITE_P(
    Table, MachineRefusal,
    ::testing::Values(
        Refusal{"NoDisplayInCaptureMode", {kNoX, {}, {"19", "32"}}, kGoodStart, kNoDisplay},
        Refusal{"NoDisplayInRecognitionMode", {kNoX, {}, {"18", "26", kModel}},
                kGoodStart + kModelLoaded + " init matrix fail \n", kNoDisplay},
        Refusal{"XPlatformAskedForWithoutDisplay",
                {{"-u", "DISPLAY", "QT_QPA_PLATFORM=xcb"}, {}, {"19", "32"}}, kGoodStart,
                kNoDisplay},
        Refusal{"DisplayWithoutServer",
                {{"-u", "QT_QPA_PLATFORM", "DISPLAY=:65000"}, {}, {"19", "32"}}, kGoodStart,
                "handglow: cannot open the display DISPLAY=:65000: no X server accepts a "
                "connection there" + kBoardHint},
        // Qt's framebuffer platform aborted on the emulated framebuffer.
        Refusal{"BoardPlatformOnTheEmulatedFramebuffer",
                {{"-u", "DISPLAY", "QT_QPA_PLATFORM=linuxfb"}, {}, {"19", "32"}}, kGoodStart,
                "handglow: QT_QPA_PLATFORM=linuxfb cannot draw on the emulated framebuffer" +
                    kBoardHint},
        // The framebuffer is asked before the panel's window would open: its refusal comes first.
        Refusal{"NoFramebufferBeforeNoDisplay", {kNoX, {}, {"18", "26", kModel}, {"--no-fb"}},
                kGoodStart + kModelLoaded + " init matrix fail \n",
                "open fb: No such file or directory\n"},
        Refusal{"TooFewFiles", {kOffscreen, {"prlimit", "--nofile=16"}, {"19", "32"}}, "",
                "handglow: only 16 open files are allowed (ulimit -n), 32 needed\n"}),
    [](const auto& test) { return test.param.name; });

// Runs the setting until the frame loop has read frames, then ends it; false when it ended
// by itself or read none within 60 s.
::testing::AssertionResult runs_the_loop(const Setting& setting) {
  ScratchDir dir;
  // Not run_command, which would wait forever for a program that stays in its frame loop.
  const pid_t pid = spawn_process(command_of(setting, dir.file("bus.log")), dir.path(),
                                  dir.file("out"), dir.file("err"), "");
  // Start-up itself reads one frame, so a single read would not prove that the loop was reached.
  const bool reading = wait_for_text(dir.file("bus.log"), "read 128 = 128\n", 20,
                                     std::chrono::seconds(60));
  // env replaces itself with the simulator, so pid is the simulator's. If it has already ended,
  // the pid stays reserved until waitpid collects it, and the signal can reach no other process.
  kill(pid, SIGTERM);
  int status = 0;
  waitpid(pid, &status, 0);
  // The simulator hands the signal on and ends with 128 + its number.
  if (reading && WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGTERM) {
    return ::testing::AssertionSuccess();
  }
  // This is the raw wait status, not the exit code: an exit with 255 shows as 65280 (255 * 256).
  return ::testing::AssertionFailure() << "status " << status << "; errors:\n"
                                       << read_file(dir.file("err"));
}

// The offscreen platform needs no X server, so a missing DISPLAY must not be refused here.
TEST(MachineLimits, AnotherQtPlatformIsLeftToQt) {
  EXPECT_TRUE(runs_the_loop({kOffscreen, {}, {"19", "32"}}));
}

TEST(MachineLimits, ALowSoftLimitOfFilesIsRaised) {
  // 16:64 sets a soft limit of 16 and a hard one of 64, which leaves room to reach the 32 needed.
  // The TooFewFiles row gives 16 alone, which sets both, so there the program can only refuse.
  EXPECT_TRUE(runs_the_loop({kOffscreen, {"prlimit", "--nofile=16:64"}, {"19", "32", kModel}}));
}

#if !defined(__SANITIZE_ADDRESS__)  // AddressSanitizer needs terabytes of address space
TEST(MachineLimits, TooLittleAddressSpaceIsRefusedBeforeTheWindows) {
  if (board_programs()) GTEST_SKIP() << "qemu-user reserves the whole 32-bit space: no limit";
  ScratchDir dir;
  // 350 << 20 is 350 MB in bytes, as prlimit expects. It is enough to start and set up the sensor,
  // but less than 256 MB is left once more than 94 MB are mapped.
  const Setting setting{kOffscreen, {"prlimit", "--as=" + std::to_string(350 << 20)}, {"19", "32"}};
  const Finished run = run_command(command_of(setting, dir.file("bus.log")));
  EXPECT_EQ(run.out, kGoodStart);
  EXPECT_EQ(run.err, "handglow: the address space limit (ulimit -v) of 350 MB leaves less than "
                     "the 256 MB the windows need\n");
  EXPECT_EQ(run.status, 255);
}

TEST(MachineLimits, RecognitionRunsWithinAModestAddressSpace) {
  // 1 GB, about 80% of what recognition mode maps without a limit here: before the threads
  // shared one malloc arena, Qt aborted in the first window at this limit.
  if (board_programs()) GTEST_SKIP() << "qemu-user reserves the whole 32-bit space: no limit";
  XServer x;
  ScratchDir dir;
  LiveProgram program(x, dir, {}, {"19", "32", kModel},
                      "exec prlimit --as=" + std::to_string(1024ll << 20));
  ASSERT_TRUE(program.wait_for_window("ori_image"));
  // The window alone is not enough: the program must also outlive opening it. The status below
  // then confirms that it ended by SIGTERM (143) and not by an abort (134).
  EXPECT_TRUE(program.running()) << program.err();
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM) << program.err();
}
#endif

}  // namespace
