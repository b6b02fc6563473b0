// The AMG8833's bus address, registers and pixel words: what the program's link sends and
// reads, and what the emulated sensor answers to.
#pragma once

#include <cstdint>

constexpr unsigned long kSensorAddress = 0x69;  // the AD_SELECT pin pulled high

constexpr uint8_t kPowerControlRegister = 0x00;
constexpr uint8_t kNormalMode = 0x00;
constexpr uint8_t kResetRegister = 0x01;
constexpr uint8_t kInitialReset = 0x3F;
constexpr uint8_t kFrameRateRegister = 0x02;  // bit 0: 0 is 10 frames a second, 1 is one
constexpr uint8_t kTenFramesASecond = 0x00;
constexpr uint8_t kFirstPixelRegister = 0x80;  // 64 words from here, low byte first

constexpr int kSensorWidth = 8;
constexpr int kSensorPixels = kSensorWidth * kSensorWidth;
constexpr int kFrameTransfer = kSensorPixels * 2;  // bytes of one frame read

// A pixel word is 12-bit two's complement in quarter degrees; bits 12 to 15 are unused.
constexpr int kLowestQuarters = -2048;  // -512 degrees
constexpr int kHighestQuarters = 2047;  // 511.75 degrees

constexpr int pixel_quarters(uint16_t word) {
  const int quarters = word & 0x0FFF;
  return (quarters & 0x0800) ? quarters - 0x1000 : quarters;
}

// The word for a temperature in quarter degrees, clamped to what the 12 bits can hold.
constexpr uint16_t pixel_word_of_quarters(long quarters) {
  if (quarters < kLowestQuarters) quarters = kLowestQuarters;
  if (quarters > kHighestQuarters) quarters = kHighestQuarters;
  return static_cast<uint16_t>(quarters & 0x0FFF);
}
