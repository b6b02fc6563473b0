// One sensor frame: the bus read, the pixel words and the false-colour rendering.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>

#include "amg8833_registers.h"
#include "sensor.h"

int tem_l = 19;  // until the command line sets the window
int tem_h = 32;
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
  // Exact for every int argument: the product of two differences of ints needs 64 bits
  // without its sign, so the arithmetic is on magnitudes, and a*b/d is taken as
  // (a/d)*b + (a%d)*b/d, each part within 64 unsigned bits. a and a%d have the same sign,
  // so truncating the sum toward zero truncates each part.
  const int64_t a = int64_t{value} - in_lo;
  const int64_t b = int64_t{out_hi} - out_lo;
  const int64_t d = int64_t{in_hi} - in_lo;
  // The common case, the palette's range over a window of degrees: the product fits.
  constexpr int64_t kNarrow = int64_t{1} << 31;
  if (a > -kNarrow && a < kNarrow && b > -kNarrow && b < kNarrow) {
    const int64_t mapped = a * b / d + out_lo;
    if (mapped > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (mapped < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(mapped);
  }
  const auto magnitude = [](int64_t x) { return static_cast<uint64_t>(x < 0 ? -x : x); };
  const uint64_t ua = magnitude(a), ub = magnitude(b), ud = magnitude(d);
  const uint64_t quotient = ua / ud * ub + ua % ud * ub / ud;
  const bool negative = ((a < 0) != (b < 0)) != (d < 0) && quotient != 0;
  constexpr int64_t kMax = std::numeric_limits<int>::max();
  constexpr int64_t kMin = std::numeric_limits<int>::min();
  if (!negative) {
    if (quotient > static_cast<uint64_t>(kMax - out_lo)) return static_cast<int>(kMax);
    return static_cast<int>(out_lo + static_cast<int64_t>(quotient));
  }
  if (quotient > static_cast<uint64_t>(out_lo - kMin)) return static_cast<int>(kMin);
  return static_cast<int>(out_lo - static_cast<int64_t>(quotient));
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
