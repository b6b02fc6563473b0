#include "sensor_frames.h"

#include <cerrno>

#include "sensor.h"

namespace {

constexpr long kPeriodNs = 100'000'000;  // 10 frames a second, as start-up sets the sensor

void add_ns(timespec& t, long ns) {
  t.tv_nsec += ns;
  while (t.tv_nsec >= 1'000'000'000) {
    t.tv_nsec -= 1'000'000'000;
    ++t.tv_sec;
  }
}

bool before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

int start_sensor() { return Agm8833_Init(); }

bool read_sensor_frame(RawFrame& quarters) {
  unsigned char received[kSensorFrameBytes];
  if (Agm8833_Read_Frame(received) != 0) return false;
  for (int n = 0; n < kSensorPixels; ++n) quarters[n] = pixel_quarters(frame_word(received, n));
  return true;
}

SensorPace::SensorPace() {
  clock_gettime(CLOCK_MONOTONIC, &next_);
  add_ns(next_, kPeriodNs / 2);
}

bool SensorPace::wait(const volatile sig_atomic_t* stop) {
  while (!*stop) {
    const int error = clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &next_, nullptr);
    if (error == EINTR) continue;
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    // The next wake-up lies ahead of now: late ones are skipped, never made up.
    do {
      add_ns(next_, kPeriodNs);
      ++periods_;
    } while (!before(now, next_));
    return !*stop;
  }
  return false;
}
