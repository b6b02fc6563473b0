#include "sensor_frames.h"

#include <cerrno>

#include "sensor.h"

namespace {

constexpr long long kPeriodNs = 100'000'000;  // 10 frames a second, as start-up sets the sensor

long long monotonic_ns() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return now.tv_sec * 1'000'000'000LL + now.tv_nsec;
}

}  // namespace

int start_sensor() { return Agm8833_Init(); }

bool read_sensor_frame(RawFrame& quarters) {
  unsigned char received[kSensorFrameBytes];
  if (Agm8833_Read_Frame(received) != 0) return false;
  for (int n = 0; n < kSensorPixels; ++n) quarters[n] = pixel_quarters(frame_word(received, n));
  return true;
}

SensorPace::SensorPace() : start_ns_(monotonic_ns()) {}

bool SensorPace::wait(const volatile sig_atomic_t* stop) {
  // The period after the one the last read ended in (the first: period 0), at its middle.
  const long period = periods_ == 0 ? 0 : static_cast<long>((monotonic_ns() - start_ns_) / kPeriodNs) + 1;
  const long long wake_ns = start_ns_ + period * kPeriodNs + kPeriodNs / 2;
  const timespec wake{static_cast<time_t>(wake_ns / 1'000'000'000), static_cast<long>(wake_ns % 1'000'000'000)};
  while (!*stop) {
    const int error = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &wake, nullptr);
    if (error == EINTR) continue;
    periods_ = period + 1;
    return !*stop;
  }
  return false;
}
