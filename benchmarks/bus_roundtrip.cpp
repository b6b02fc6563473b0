// The cost of one frame read on the emulated bus: run under handglow-sim, it starts the
// sensor as handglow does and then times frame reads one after another.
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "sensor.h"

int main(int argc, char** argv) {
  const int reads = argc > 1 ? atoi(argv[1]) : 2000;
  if (Agm8833_Init() != 0) return 1;
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < reads; ++i) {
    if (Agm8833_Get_ImageData() != 0) return 1;
  }
  const double us =
      std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
  printf("%.1f\n", us / reads);
  return 0;
}
