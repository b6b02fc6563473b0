// Start-up of the unmodified program on the emulated board: console, status and bus traffic.
#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <vector>

#include "live.h"
#include "process.h"

namespace {

const std::string kConfigAndFrame =
    "ioctl I2C_SLAVE 0x69 = 0\n"
    "write 00 00 = 2\n"
    "write 01 3f = 2\n"
    "write 02 00 = 2\n"
    "write 80 = 1\n"
    "read 128 = 128\n";

const std::string kUsage =
    "useage: ./handglow temp_L temp_H hand.tflite \n"
    "for example:./handglow 19 30 hand.tflite (test tempture from 19 t0 30) \n";

class Startup : public ::testing::Test {
 protected:
  Finished start(std::vector<std::string> sim_options, const std::vector<std::string>& args) {
    sim_options.push_back("--bus-log=" + log_path());
    return run_under_sim(sim_options, args);
  }
  std::string log_path() const { return dir_.file("bus.log"); }
  std::string bus() const { return read_file(log_path()); }

  ScratchDir dir_;
};

// A good start goes on into the frame loop, which reads a frame a pass.
void expect_frame_reads(const std::string& bus, const std::string& start) {
  ASSERT_EQ(bus.substr(0, start.size()), start);
  std::string rest = bus.substr(start.size());
  const std::string pass = "write 80 = 1\nread 128 = 128\n";
  EXPECT_GT(count_of(rest, pass), 0u);
  while (rest.starts_with(pass)) rest = rest.substr(pass.size());
  // The signal that ends the program can cut its last pass short; umockdev then sometimes
  // hands on that last pointer write without its byte ("write 00 = 1").
  if (rest == "write 00 = 1\n") rest.clear();
  EXPECT_TRUE(rest.empty() || pass.starts_with(rest)) << rest;
}

TEST_F(Startup, GoodStartConfiguresTheSensorAndReadsFrames) {
  XServer x;
  LiveProgram program(x, dir_, {"--bus-log=" + log_path()}, {"19", "32"});
  ASSERT_TRUE(program.wait_for_window("ori_image"));
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
  EXPECT_EQ(program.out(), kGoodStart);
  expect_frame_reads(bus(), kConfigAndFrame);
}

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

TEST_F(Startup, RefusedTemperatureStopsBeforeTheSensor) {
  const Finished run = start({}, {"19", "hot"});
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "handglow: temp_H \"hot\" is not a whole number of degrees Celsius\n");
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(bus(), "");
}

struct Failure {
  const char* name;
  std::vector<std::string> sim_options;
  std::string out;
  std::string err;
  int status;
  std::string bus;
};

class StartupFailure : public Startup, public ::testing::WithParamInterface<Failure> {};

TEST_P(StartupFailure, SaysWhyAndEnds) {
  const Failure& f = GetParam();
  const Finished run = start(f.sim_options, {"19", "32"});
  EXPECT_EQ(run.out, f.out);
  EXPECT_EQ(run.err, f.err);
  EXPECT_EQ(run.status, f.status);
  EXPECT_EQ(bus(), f.bus);
}

const std::string kFrameFailed = "i2c_read error ret=255 \n get imag fail\n agm8833 init fail \n";
const std::string kConfigured =
    "ioctl I2C_SLAVE 0x69 = 0\nwrite 00 00 = 2\nwrite 01 3f = 2\nwrite 02 00 = 2\n";

INSTANTIATE_TEST_SUITE_P(
    Table, StartupFailure,
    ::testing::Values(
        Failure{"NoDevice", {"--no-i2c"}, " agm8833 init\n ",
                "Can't open /dev/i2c \n: No such file or directory\n", 1, ""},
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

}  // namespace
