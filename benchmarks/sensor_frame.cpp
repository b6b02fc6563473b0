/*
 * Fills 64 little-endian words in quarter degrees, 114 to 118 inside the blob and 82 to 86 around
 * it, the noise repeating from its fixed seed.
 */
#include "sensor_frame.h"

#include <random>

void sensor_frame(unsigned char* bytes) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> noise(-2, 2);
  for (int n = 0; n < 64; ++n) {
    const bool hand = n % 8 >= 2 && n % 8 <= 4 && n / 8 >= 2 && n / 8 <= 5;
    const int quarters = (hand ? 29 : 21) * 4 + noise(random);
    bytes[2 * n] = quarters & 0xFF;
    bytes[2 * n + 1] = (quarters >> 8) & 0x0F;
  }
}
