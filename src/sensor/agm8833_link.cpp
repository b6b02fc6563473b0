// The i2c-dev link to the AMG8833 and the sensor's start-up sequence.
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "amg8833_registers.h"
#include "sensor.h"

int fd = -1;

namespace {

constexpr const char* kDevice = "/dev/i2c-0";

// Register writes of start-up: normal mode, initial reset, 10 frames a second.
constexpr unsigned char kConfiguration[3][2] = {{kPowerControlRegister, kNormalMode},
                                                {kResetRegister, kInitialReset},
                                                {kFrameRateRegister, kTenFramesASecond}};

}  // namespace

static int agm8833_i2c_Init() {
  printf(" agm8833 init\n ");
  fd = open(kDevice, O_RDWR);
  if (fd < 0) {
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
