// The i2c-dev link to the AMG8833 and the sensor's start-up sequence.
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "amg8833_registers.h"
#include "sensor.h"

int fd = -1;

namespace {

constexpr const char* kDevice = "/dev/i2c-0";

// Register writes of start-up: normal mode, initial reset, 10 frames a second.
constexpr unsigned char kConfiguration[3][2] = {{kPowerControlRegister, kNormalMode},
                                                {kResetRegister, kInitialReset},
                                                {kFrameRateRegister, kTenFramesASecond}};

// The line said before "Can't open /dev/i2c": the device and the reason, and where there is no
// such device (a PC), how to run without one. errno is kept for the perror that follows.
void explain_open_failure() {
  const int error = errno;
  // The program's own name: handglow-record and handglow-window open the sensor here too.
  fprintf(stderr, "%s: %s%s%s%s\n", kDevice, strerror(error),
          error == ENOENT ? "; on a PC, run " : "",
          error == ENOENT ? program_invocation_short_name : "",
          error == ENOENT ? " under handglow-sim" : "");
  errno = error;
}

}  // namespace

static int agm8833_i2c_Init() {
  printf(" agm8833 init\n ");
  fd = open(kDevice, O_RDWR);
  if (fd < 0) {
    explain_open_failure();
    perror("Can't open /dev/i2c \n");
    exit(1);
  }
  puts("open /dev/i2c-0 success !");
  if (ioctl(fd, I2C_SLAVE, kSensorAddress) < 0) {
    puts("fail to set i2c device slave address!");
    close(fd);
    return -1;
  }
  printf(" set slave address to 0x%lx success!\n", kSensorAddress);
  // A sensor that ignores these is noticed at the first frame read.
  for (const auto& transfer : kConfiguration) {
    (void)!write(fd, transfer, sizeof transfer);
  }
  return 0;
}

int Agm8833_Init() {
  if (agm8833_i2c_Init() != 0) {
    return -1;
  }
  color_init();
  if (Agm8833_Get_ImageData() == 0) {
    return 0;
  }
  puts("\n get imag fail");
  return -1;
}
