/*
 * Simulates the sensor at the level of the bus calls: select an address, write, read. A 1-byte
 * write sets the register pointer and begins a numbered frame read; the read that follows loads a
 * scene frame into the pixel registers and copies bytes from the pointer on. Faults are looked up
 * by that frame read number or drawn at random. The public calls that touch state hold mutex_, and
 * the private helpers rely on their caller holding it, because the mutex cannot be locked twice.
 */
#include "amg8833.h"

#include <algorithm>
#include <cerrno>
#include <cmath>

namespace {

constexpr unsigned long kHighestAddress = 0x7F;

}  // namespace

Amg8833::Amg8833(Scene scene, Pace pace, SensorFaults faults, Clock clock)
    : scene_(std::move(scene)),
      pace_(pace),
      faults_(faults),
      clock_(std::move(clock)),
      random_(faults.random_seed) {
  pace_since_ = clock_();
}

// 25.3 degrees becomes 101.2 and rounds to 101 quarters. The clamp keeps the product within what
// lround can return.
uint16_t Amg8833::pixel_word(double celsius) {
  return pixel_word_of_quarters(std::lround(std::clamp(celsius, -1e6, 1e6) * 4));
}

uint64_t Amg8833::frame_reads() {
  std::lock_guard lock(mutex_);
  return frame_reads_;
}

Outcome Amg8833::set_address(unsigned long address) {
  std::lock_guard lock(mutex_);
  if (address > kHighestAddress) return {-1, EINVAL};
  if (faults_.refuse_address) return {-1, EBUSY};
  address_ = address;
  return {0};
}

Outcome Amg8833::write(std::span<const uint8_t> bytes) {
  std::lock_guard lock(mutex_);
  // Before the first successful set_address, address_ is empty and matches nothing, so this fails
  // too.
  if (address_ != kSensorAddress) return {-1, EREMOTEIO};
  if (bytes.empty()) return {0};
  if (bytes.size() == 1) {
    // Counted before the faults are looked up, so a failed pointer write uses up a number as well.
    ++frame_reads_;
    next_random_episode();
    if (faults_.fail_pointer && faults_.fail_pointer->contains(frame_reads_)) {
      return {-1, EREMOTEIO};
    }
    if (episode_ == Episode::drop_out) return {-1, EREMOTEIO};
    pointer_ = bytes[0];
    return {1};
  }
  if (faults_.fail_config) return {-1, EREMOTEIO};
  const double now = clock_();
  // Taken before the registers change, since the rate comes from them. After 2.5 s at 10 a second
  // the index is 25; at one a second it then goes on from 25, not back to 2.
  const size_t index_now = frame_index();
  uint8_t reg = bytes[0];
  for (uint8_t value : bytes.subspan(1)) {
    if (reg < kFirstPixelRegister) registers_[reg] = value;  // pixels are read-only
    ++reg;
  }
  pace_base_ = index_now;
  pace_since_ = now;
  pointer_ = reg;
  return {static_cast<long>(bytes.size())};
}

Outcome Amg8833::read(std::span<uint8_t> buffer, long* frame) {
  std::lock_guard lock(mutex_);
  if (frame) *frame = -1;
  if (address_ != kSensorAddress) return {-1, EREMOTEIO};
  if (faults_.fail_read && faults_.fail_read->contains(frame_reads_)) return {-1, EREMOTEIO};
  if (episode_ == Episode::failing_reads) return {-1, EREMOTEIO};
  size_t count = buffer.size();
  if (faults_.short_read && faults_.short_read->contains(frame_reads_)) {
    count = std::min(count, faults_.short_read_bytes);
  }
  if (episode_ == Episode::short_reads) count = std::min(count, episode_bytes_);
  // Only a read that starts in the pixel registers takes a new frame; one cut to 0 bytes takes
  // none.
  if (pointer_ >= kFirstPixelRegister && count > 0) {
    const size_t index = frame_index();
    load_frame(scene_.frame(index));
    ++frames_served_;
    if (frame) *frame = static_cast<long>(index);
  }
  // The 8-bit pointer wraps from 0xFF to 0, so it stays inside the 256 registers.
  for (size_t i = 0; i < count; ++i) buffer[i] = registers_[pointer_++];
  return {static_cast<long>(count)};
}

void Amg8833::next_random_episode() {
  // The read that starts an episode is its first: with 3 left, the next two calls return here and
  // the third may start another.
  if (episode_left_ > 0 && --episode_left_ > 0) return;
  episode_ = Episode::none;
  if (faults_.random_rate <= 0) return;
  if (std::uniform_real_distribution<double>(0, 1)(random_) >= faults_.random_rate) return;
  const int kind = std::uniform_int_distribution<int>(0, 2)(random_);
  episode_ = kind == 0 ? Episode::drop_out : kind == 1 ? Episode::failing_reads : Episode::short_reads;
  episode_left_ = std::uniform_int_distribution<int>(kind == 0 ? 3 : 1, kind == 0 ? 60 : 10)(random_);
  // At most 127, so a full frame of 128 bytes comes back short.
  episode_bytes_ = std::uniform_int_distribution<size_t>(0, 127)(random_);
}

size_t Amg8833::frame_index() {
  if (pace_ == Pace::per_read) return frames_served_;
  // Bit 0 of the frame-rate register: 0 is 10 frames a second, 1 is one a second.
  const double rate = (registers_[kFrameRateRegister] & 1) ? 1.0 : 10.0;
  // Counts whole frame periods only: 0.35 s at 10 a second adds 3.
  return pace_base_ + static_cast<size_t>(std::floor((clock_() - pace_since_) * rate));
}

void Amg8833::load_frame(const Frame& frame) {
  for (size_t n = 0; n < frame.size(); ++n) {
    const uint16_t word = pixel_word(frame[n]);
    // Low byte first: a word of 0x0191 is stored as 0x91, then 0x01.
    registers_[kFirstPixelRegister + 2 * n] = word & 0xFF;
    registers_[kFirstPixelRegister + 2 * n + 1] = word >> 8;
  }
}
