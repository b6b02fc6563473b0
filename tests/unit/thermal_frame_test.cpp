/*
 * Checks the palette, the decoding of a sensor word, the integer mapping and the rendered 40x40
 * picture without a sensor attached. The first three are tested by calling the program's functions
 * directly. The rest go through a fixture that queues a frame on a socket, lets the program fetch
 * and draw it, and looks at bgr_data. The program keeps its state in globals (fd, color_arry,
 * tem_l, tem_h, bgr_data), so the palette must be built and the window set before a frame is
 * rendered.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <climits>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "sensor.h"

namespace {

using Words = std::array<uint16_t, 64>;
using Bgr = std::array<int, 3>;

// A socket pair stands in for the bus: the test queues the sensor's answer on one end, and the
// program writes its register pointer to and reads the frame from the other.
class ThermalFrame : public ::testing::Test {
 protected:
  void SetUp() override {
    int ends[2];
    // SOCK_SEQPACKET keeps message borders: one send is one read at the other end, so a short
    // answer arrives as a short transfer instead of being joined to the next.
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_SEQPACKET, 0, ends), 0);
    fd = ends[0];
    sensor_ = ends[1];
    color_init();
    // The window is global and some tests change it, so it is put back before each test.
    tem_l = 19;
    tem_h = 32;
  }
  void TearDown() override {
    close(fd);
    close(sensor_);
    fd = -1;
  }

  void answer(const void* bytes, size_t size) {
    ASSERT_EQ(send(sensor_, bytes, size, 0), static_cast<ssize_t>(size));
  }

  // The answer must be queued before the call, because both ends run in this one thread and a read
  // from an empty socket would block. Each word goes out low byte first: 0x0F9B becomes 9B 0F.
  int render(const Words& words) {
    uint8_t bytes[128];
    for (int n = 0; n < 64; ++n) {
      bytes[2 * n] = words[n] & 0xFF;
      bytes[2 * n + 1] = words[n] >> 8;
    }
    answer(bytes, sizeof bytes);
    const int result = Agm8833_Get_ImageData();
    drain();
    return result;
  }

  // Takes what the program sent to the sensor, so that the socket never fills up.
  void drain() {
    uint8_t buffer[256];
    ssize_t n;
    // MSG_DONTWAIT makes recv return -1 once the queue is empty, which ends the loop. Each turn
    // takes one whole transfer.
    while ((n = recv(sensor_, buffer, sizeof buffer, MSG_DONTWAIT)) > 0) {
      sent_.emplace_back(buffer, buffer + n);
    }
  }

  int sensor_ = -1;
  std::vector<std::vector<uint8_t>> sent_;  // the program's transfers to the sensor
};

Words all(uint16_t word) {
  Words words;
  words.fill(word);
  return words;
}

Bgr pixel(int x, int y) {
  // A row is 40 pixels of 3 bytes, hence 120; pixel (39, 39) starts at byte 4680 + 117 = 4797.
  const unsigned char* p = bgr_data + 120 * y + 3 * x;
  return {p[0], p[1], p[2]};
}

Bgr entry(int index) {
  // The palette word holds blue in its lowest byte, then green, then red, so the result compares
  // directly with pixel().
  const uint32_t word = color_arry[index];
  return {static_cast<int>(word & 0xFF), static_cast<int>(word >> 8 & 0xFF),
          static_cast<int>(word >> 16 & 0xFF)};
}

TEST(Palette, FollowsTheTwoRamps) {
  color_init();
  // (index, red, green, blue)
  const int telling[][4] = {{0, 0, 255, 0},     {254, 254, 255, 0}, {255, 255, 255, 0},
                            {382, 255, 128, 0}, {508, 255, 2, 0},   {509, 255, 1, 0}};
  for (const auto& t : telling) {
    EXPECT_EQ(entry(t[0]), (Bgr{t[3], t[2], t[1]})) << "entry " << t[0];
  }
  for (int i = 0; i < kPaletteSize; ++i) {
    EXPECT_EQ(color_arry[i] >> 24, 0u) << "entry " << i;
    if (i > 0) {
      const Bgr a = entry(i - 1), b = entry(i);
      // Neighbours differ by exactly one step in one channel. This rules out jumps and repeated
      // entries, also at 255, where red stops rising and green starts to fall.
      EXPECT_EQ(std::abs(a[0] - b[0]) + std::abs(a[1] - b[1]) + std::abs(a[2] - b[2]), 1)
          << "entries " << i - 1 << " and " << i;
    }
  }
}

TEST(PixelWord, IsTwelveBitTwosComplementInQuarterDegrees) {
  const struct {
    uint16_t word;
    int celsius;
  } cases[] = {
      {0, 0},       {79, 19},     {80, 20},  {100, 25}, {2047, 511},
      {0x0FFF, 0},  // -0.25 degrees truncates toward zero
      {0x0FFC, -1}, {0x0F9B, -25}, {0x0800, -512},
      {0xFFFF, 0},  // bits 12 to 15 are unused: still -0.25
      {0xF064, 25},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pixel_celsius(c.word), c.celsius) << "word " << c.word;
  }
}

TEST(MapData, TruncatesTowardZeroWithoutOverflow) {
  EXPECT_EQ(map_data(25, 19, 32, 0, 509), 234);
  EXPECT_EQ(map_data(18, 19, 32, 0, 509), -39);  // -39.15 truncates toward zero
  EXPECT_EQ(map_data(20, 32, 19, 0, 509), 469);
  // The input span is 2^32 - 1, too wide for an int: 2^31 * 509 / (2^32 - 1) is 254.5, cut to 254.
  EXPECT_EQ(map_data(0, INT_MIN, INT_MAX, 0, 509), 254);
  EXPECT_EQ(map_data(511, INT_MAX - 1, INT_MAX, 0, 509), INT_MIN);  // saturates, never wraps
  // Differences as wide as int allows on every side: exact, or saturated.
  EXPECT_EQ(map_data(INT_MAX, INT_MIN, INT_MAX, INT_MIN, INT_MAX), INT_MAX);
  // The quotient is 2^31, which itself exceeds INT_MAX; only after INT_MIN is added does the
  // result, 0, fit.
  EXPECT_EQ(map_data(0, INT_MIN, INT_MAX, INT_MIN, INT_MAX), 0);
  EXPECT_EQ(map_data(INT_MIN, INT_MAX, INT_MIN, INT_MIN, INT_MAX), INT_MAX);
  EXPECT_EQ(map_data(INT_MAX, INT_MIN, INT_MAX, INT_MAX, INT_MIN), INT_MIN);
  EXPECT_EQ(map_data(INT_MAX, INT_MIN, INT_MIN + 1, 0, INT_MAX), INT_MAX);
  EXPECT_EQ(map_data(INT_MIN, INT_MAX, INT_MAX - 1, 0, INT_MAX), INT_MAX);
  EXPECT_EQ(map_data(INT_MIN, 0, 1, 0, INT_MAX), INT_MIN);
  EXPECT_EQ(map_data(-3, 0, 2, 0, 1), -1);  // -1.5 truncates toward zero
  // The output range runs downward: a third of -(2^32 - 1) is -1431655765, added to INT_MAX.
  EXPECT_EQ(map_data(1, 0, 3, INT_MAX, INT_MIN), 2147483647 - 1431655765);
}

TEST_F(ThermalFrame, SendsThePointerAndReadsOneFrame) {
  ASSERT_EQ(render(all(100)), 0);
  EXPECT_EQ(sent_, (std::vector<std::vector<uint8_t>>{{0x80}}));
}

TEST_F(ThermalFrame, ColoursByTheTemperatureWindow) {
  const struct {
    int low, high;
    uint16_t word;
    Bgr bgr;
  } cases[] = {
      {19, 32, 100, {0, 255, 234}},  // 25 degrees, index 234
      {19, 32, 104, {0, 236, 255}},  // 26 degrees, index 274
      {19, 32, 128, {0, 1, 255}},    // 32 degrees, index 509
      {19, 32, 2047, {0, 1, 255}},   // hottest word clamps to 509
      {19, 32, 79, {0, 255, 0}},     // 19.75 truncates to 19, index 0
      {19, 32, 80, {0, 255, 39}},    // 20 degrees, index 39
      {19, 32, 0, {0, 255, 0}},      // below the window clamps to 0
      {19, 32, 0xFFFF, {0, 255, 0}}, // -0.25 degrees, not 16383
      {32, 19, 76, {0, 1, 255}},     // reversed: 19 degrees is index 509
      {32, 19, 80, {0, 41, 255}},    // reversed: 20 degrees is index 469
      {32, 19, 124, {0, 255, 39}},   // reversed: 31 degrees is index 39
      {32, 19, 128, {0, 255, 0}},    // reversed: 32 degrees is index 0
      {32, 19, 40, {0, 1, 255}},     // reversed: 10 degrees clamps to 509
  };
  for (const auto& c : cases) {
    tem_l = c.low;
    tem_h = c.high;
    ASSERT_EQ(render(all(c.word)), 0);
    EXPECT_EQ(pixel(0, 0), c.bgr) << c.low << ".." << c.high << ", word " << c.word;
    // The opposite corner belongs to the last word, so the frame is seen to be drawn to its end.
    EXPECT_EQ(pixel(39, 39), c.bgr) << c.low << ".." << c.high << ", word " << c.word;
  }
}

TEST_F(ThermalFrame, DefaultWindowUsesFourteenEntries) {
  const int indices[] = {0, 39, 78, 117, 156, 195, 234, 274, 313, 352, 391, 430, 469, 509};
  for (int celsius = 19; celsius <= 32; ++celsius) {
    // Four quarters make a degree. At 20 degrees the index is 1 * 509 / 13 = 39.
    ASSERT_EQ(render(all(static_cast<uint16_t>(celsius * 4))), 0);
    EXPECT_EQ(pixel(20, 20), entry(indices[celsius - 19])) << celsius << " degrees";
  }
}

TEST_F(ThermalFrame, OnePixelWordColoursOneBlock) {
  Words words = all(80);
  words[9] = 128;  // block row 1, block column 1
  ASSERT_EQ(render(words), 0);
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 40; ++x) {
      const bool inside = y >= 5 && y <= 9 && x >= 5 && x <= 9;
      EXPECT_EQ(pixel(x, y), inside ? entry(509) : entry(39)) << "x " << x << ", y " << y;
    }
  }
}

// The rendering spelt out: a 40x40 grid of words, then every cell on its own.
std::vector<unsigned char> reference_render(const Words& words, int low, int high) {
  uint32_t grid[1600];
  for (int n = 0; n < 64; ++n) {
    for (int dy = 0; dy < 5; ++dy) {
      // Word n fills a 5x5 block; word 9 starts at cell 5 * 40 + 5 = 205.
      for (int dx = 0; dx < 5; ++dx) grid[(5 * (n / 8) + dy) * 40 + 5 * (n % 8) + dx] = words[n];
    }
  }
  std::vector<unsigned char> bgr(4800);
  for (int k = 0; k < 1600; ++k) {
    const int t = pixel_celsius(static_cast<uint16_t>(grid[k]));
    // 64 bits are needed because high - low reaches 2^32 - 1 in the widest window. A window with
    // low equal to high would divide by zero, so callers must keep them apart.
    int64_t index = (int64_t{t} - low) * 509 / (int64_t{high} - low);
    if (index >= 509) index = 509;
    if (index < 0) index = 0;
    const uint32_t colour = color_arry[index];
    bgr[3 * k] = colour & 0xFF;
    bgr[3 * k + 1] = colour >> 8 & 0xFF;
    bgr[3 * k + 2] = colour >> 16 & 0xFF;
  }
  return bgr;
}

TEST_F(ThermalFrame, MatchesTheCellByCellRendering) {
  // The fixed seed repeats the same words on every run, so a failing frame can be reproduced.
  std::mt19937 random(20261222);
  std::uniform_int_distribution<int> word(0, 0xFFFF);
  const int windows[][2] = {{19, 32},  {32, 19},         {-40, 80},      {0, 1},
                            {500, -500}, {INT_MIN, INT_MAX}, {INT_MAX, INT_MIN}};
  for (const auto& window : windows) {
    tem_l = window[0];
    tem_h = window[1];
    for (int frame = 0; frame < 50; ++frame) {
      Words words;
      // Odd frames take any 16-bit word, negative ones and unused top bits included. Even frames
      // stay within 60 to 139, that is 15 to 34.75 degrees, where the default window gives varied
      // colours instead of mostly clamped ones.
      for (auto& w : words) w = static_cast<uint16_t>(frame % 2 ? word(random) : 60 + word(random) % 80);
      ASSERT_EQ(render(words), 0);
      ASSERT_EQ(std::vector<unsigned char>(bgr_data, bgr_data + 4800),
                reference_render(words, tem_l, tem_h))
          << "window " << tem_l << ".." << tem_h << ", frame " << frame;
    }
  }
}

TEST_F(ThermalFrame, FailedTransferLeavesTheFrameAndSaysSo) {
  ASSERT_EQ(render(all(100)), 0);
  const std::vector<unsigned char> before(bgr_data, bgr_data + 4800);

  const uint8_t short_frame[127] = {};
  // One byte less than the 128 of a full frame.
  answer(short_frame, sizeof short_frame);
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Agm8833_Get_ImageData(), -1);
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "i2c_read error ret=255 ");
  EXPECT_EQ(std::vector<unsigned char>(bgr_data, bgr_data + 4800), before);

  // A pointer write that fails: no read is attempted.
  close(fd);
  // Capturing stdout may open a file under the number just freed, so fd must not keep it.
  // TearDown's close(-1) then merely fails.
  fd = -1;
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(Agm8833_Get_ImageData(), -1);
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "i2c_read error ret=255 ");
  EXPECT_EQ(std::vector<unsigned char>(bgr_data, bgr_data + 4800), before);
}

}  // namespace
