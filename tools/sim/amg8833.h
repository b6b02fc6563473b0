// The AMG8833 as its bus traffic shows it: answers at address 0x69 only, keeps the register
// pointer of a 1-byte write, returns the 64 pixel words from 0x80, takes register writes.
// Faults can be switched on for chosen frame reads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <span>

#include "amg8833_registers.h"
#include "scene.h"
#include "span.h"

struct SensorFaults {
  bool refuse_address = false;    // the I2C_SLAVE request fails with EBUSY
  bool fail_config = false;       // register writes fail with EREMOTEIO
  std::optional<Span> fail_pointer;  // these frame reads' pointer writes fail
  std::optional<Span> fail_read;     // these frame reads' reads fail
  std::optional<Span> short_read;    // these frame reads' reads return short_read_bytes
  size_t short_read_bytes = 0;
  // Faults at random, for long runs: each frame read starts, with this chance, an episode of
  // a few to a few dozen frame reads in which the sensor drops out, its reads fail or come
  // back short. 0 for none.
  double random_rate = 0;
  uint64_t random_seed = 1;
};

enum class Pace { per_read, wall_time };

// What a system call on the device returns: the result, and errno when it is -1.
struct Outcome {
  long result;
  int error = 0;
};

class Amg8833 {
 public:
  using Clock = std::function<double()>;  // seconds

  Amg8833(Scene scene, Pace pace, SensorFaults faults, Clock clock);

  Outcome set_address(unsigned long address);
  Outcome write(std::span<const uint8_t> bytes);
  // frame, when given, receives the scene's number of the frame served (-1 for none).
  Outcome read(std::span<uint8_t> buffer, long* frame = nullptr);

  // Frame reads so far (1-byte pointer writes), the first being read 1.
  uint64_t frame_reads();

  // The sensor's 12-bit two's-complement word, in quarter degrees, for a temperature.
  static uint16_t pixel_word(double celsius);

 private:
  size_t frame_index();
  void load_frame(const Frame& frame);
  void next_random_episode();

  enum class Episode { none, drop_out, failing_reads, short_reads };

  std::mutex mutex_;
  Scene scene_;
  Pace pace_;
  SensorFaults faults_;
  Clock clock_;
  std::optional<unsigned long> address_;
  uint8_t registers_[256] = {};
  uint8_t pointer_ = 0;
  uint64_t frame_reads_ = 0;   // 1-byte pointer writes so far; each begins a frame read
  uint64_t frames_served_ = 0;
  std::mt19937_64 random_;
  Episode episode_ = Episode::none;
  int episode_left_ = 0;
  size_t episode_bytes_ = 0;
  double pace_since_ = 0;      // wall pace: time and frame index of the last frame-rate change
  size_t pace_base_ = 0;
};
