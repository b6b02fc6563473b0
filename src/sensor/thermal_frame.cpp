// One sensor frame: the bus read, the pixel words and the false-colour rendering.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "amg8833_registers.h"
#include "sensor.h"

uint32_t color_arry[kPaletteSize];
unsigned char bgr_data[kFrameBytes];

namespace {

constexpr int kBlock = kFrameWidth / kSensorWidth;  // each sensor pixel is a 5x5 block
static_assert(kFrameTransfer == kSensorFrameBytes);

// The palette index of a temperature, clamped to the palette.
int palette_index(int celsius, int low, int high) {
  int index = map_data(celsius, low, high, 0, kPaletteSize - 1);
  if (index >= kPaletteSize - 1) index = kPaletteSize - 1;
  if (index < 0) index = 0;
  return index;
}

}  // namespace

void color_init() {
  for (uint32_t i = 0; i < kPaletteSize; ++i) {
    color_arry[i] = i <= 254 ? i * 65536 + 65280 : 16842240 - 256 * i;
  }
}

int map_data(int value, int in_lo, int in_hi, int out_lo, int out_hi) {
  // 64 bits, so that no temperature window the command line accepts can overflow.
  const int64_t mapped = (int64_t{value} - in_lo) * (int64_t{out_hi} - out_lo) /
                             (int64_t{in_hi} - in_lo) +
                         out_lo;
  if (mapped > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (mapped < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(mapped);
}

int pixel_celsius(uint16_t word) {
  return static_cast<int>(pixel_quarters(word) * 0.25);
}

uint16_t frame_word(const unsigned char* received, int n) {
  return static_cast<uint16_t>(received[2 * n] | received[2 * n + 1] << 8);
}

void render_frame(const unsigned char* received) {
  render_frame_into(received, tem_l, tem_h, bgr_data);
}

void render_frame_into(const unsigned char* received, int low, int high, unsigned char* bgr) {
  // Every 5x5 block shares one colour: look each sensor pixel up once, lay out the first row
  // of each row of blocks, and copy it to the four rows below.
  for (int row = 0; row < kSensorWidth; ++row) {
    unsigned char* line = bgr + row * kBlock * kFrameWidth * 3;
    unsigned char* out = line;
    for (int column = 0; column < kSensorWidth; ++column) {
      const int n = row * kSensorWidth + column;
      const uint32_t colour =
          color_arry[palette_index(pixel_celsius(frame_word(received, n)), low, high)];
      for (int x = 0; x < kBlock; ++x) {
        *out++ = colour & 0xFF;
        *out++ = (colour >> 8) & 0xFF;
        *out++ = (colour >> 16) & 0xFF;
      }
    }
    for (int y = 1; y < kBlock; ++y) memcpy(line + y * kFrameWidth * 3, line, kFrameWidth * 3);
  }
}

int Agm8833_Read_Frame(unsigned char* received) {
  if (write(fd, &kFirstPixelRegister, 1) != 1 ||
      read(fd, received, kFrameTransfer) != static_cast<ssize_t>(kFrameTransfer)) {
    printf("i2c_read error ret=%d ", 255);
    return -1;
  }
  return 0;
}

int Agm8833_Get_ImageData() {
  unsigned char received[kFrameTransfer];
  if (Agm8833_Read_Frame(received) != 0) return -1;
  render_frame(received);
  return 0;
}
