/*
 * Checks the emulated sensor's register protocol, frame pacing and injected faults, then span
 * parsing and the decoding of an ioctl argument. Scenes are built of uniform frames, so one pixel
 * word tells which frame was served. Bench joins a sensor to a clock that the test sets by hand,
 * so pacing is tested without waiting. A test sets the sensor's address first; until then its
 * transfers fail.
 */
#include "amg8833.h"
#include "ioctl_argument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <vector>

namespace {

Scene frames(std::initializer_list<double> celsius) {
  Scene scene;
  for (double c : celsius) {
    Frame frame;
    frame.fill(c);
    scene.frames.push_back(frame);
  }
  return scene;
}

// The sensor's clock reads now through the captured this, so a Bench has to stay where it was
// constructed.
struct Bench {
  explicit Bench(Scene scene, SensorFaults faults = {}, Pace pace = Pace::per_read)
      : sensor(std::move(scene), pace, faults, [this] { return now; }) {}

  Outcome write(std::vector<uint8_t> bytes) { return sensor.write(bytes); }

  // One frame read as the program makes it: pointer 0x80, then 128 bytes.
  Outcome frame_read(std::vector<uint8_t>* bytes = nullptr) {
    std::vector<uint8_t> buffer(128);
    const Outcome pointer = write({0x80});
    // A failed pointer write ends the frame read here and leaves bytes untouched, so callers see
    // pointer and read faults through the same result.
    if (pointer.result != 1) return pointer;
    const Outcome got = sensor.read(buffer);
    // Copied whole even after a short or failed read; only got.result tells how much of it counts.
    if (bytes) *bytes = buffer;
    return got;
  }

  // Declared before sensor and so initialised first: a clock call during the sensor's construction
  // finds 0.
  double now = 0;
  Amg8833 sensor;
};

// Pixel n, low byte first: 0x50 0x00 gives 80 quarter degrees, which is 20 degrees.
uint16_t word(const std::vector<uint8_t>& bytes, int n) {
  return static_cast<uint16_t>(bytes[2 * n] | bytes[2 * n + 1] << 8);
}

TEST(Amg8833, AnswersOnlyAtItsAddress) {
  Bench bench(frames({22}));
  EXPECT_EQ(bench.write({0x00, 0x00}).error, EREMOTEIO);  // no address set yet
  EXPECT_EQ(bench.sensor.set_address(0x68).result, 0);
  EXPECT_EQ(bench.frame_read().error, EREMOTEIO);
  EXPECT_EQ(bench.sensor.set_address(0x80).error, EINVAL);  // not a 7-bit address
  ASSERT_EQ(bench.sensor.set_address(kSensorAddress).result, 0);
  EXPECT_EQ(bench.write({0x01, 0x3F}).result, 2);
  EXPECT_EQ(bench.frame_read().result, 128);
}

TEST(Amg8833, PixelWordsAreTwelveBitTwosComplement) {
  // Words count quarter degrees in 12 bits: -25 is -100 quarters, and 4096 - 100 = 3996 = 0x0F9C.
  // 600 is held at the highest word, and 19.8, or 79.2 quarters, goes to 79.
  const struct {
    double celsius;
    uint16_t word;
  } cases[] = {{25, 100}, {0, 0}, {-0.25, 0x0FFF}, {-25, 0x0F9C}, {511.75, 0x07FF},
               {-512, 0x0800}, {600, 0x07FF}, {19.8, 79}};
  for (const auto& c : cases) EXPECT_EQ(Amg8833::pixel_word(c.celsius), c.word) << c.celsius;
}

TEST(Amg8833, KeepsThePointerAndServesFramesPerRead) {
  Bench bench(frames({20, 25, 30}));
  ASSERT_EQ(bench.sensor.set_address(kSensorAddress).result, 0);
  std::vector<uint8_t> bytes;
  for (uint16_t expected : {80, 100, 120, 120}) {  // the last frame is held
    ASSERT_EQ(bench.frame_read(&bytes).result, 128);
    EXPECT_EQ(word(bytes, 0), expected);
    EXPECT_EQ(word(bytes, 63), expected);
  }
  // Registers below the pixels keep what was written; the pointer moves on with each byte.
  ASSERT_EQ(bench.write({0x07, 0x20}).result, 2);
  // The write before moved the pointer past 0x07, so it is set again before reading back.
  ASSERT_EQ(bench.write({0x07}).result, 1);
  std::vector<uint8_t> one(1);
  ASSERT_EQ(bench.sensor.read(one).result, 1);
  EXPECT_EQ(one[0], 0x20);
}

TEST(Amg8833, RepeatsASequenceWhenAsked) {
  Scene scene = frames({20, 25});
  scene.repeat = true;
  Bench bench(scene);
  ASSERT_EQ(bench.sensor.set_address(kSensorAddress).result, 0);
  std::vector<uint8_t> bytes;
  for (uint16_t expected : {80, 100, 80, 100}) {
    ASSERT_EQ(bench.frame_read(&bytes).result, 128);
    EXPECT_EQ(word(bytes, 10), expected);
  }
}

TEST(Amg8833, WallPaceFollowsTheFrameRateRegister) {
  Bench bench(frames({20, 21, 22, 23, 24, 25, 26}), {}, Pace::wall_time);
  ASSERT_EQ(bench.sensor.set_address(kSensorAddress).result, 0);
  std::vector<uint8_t> bytes;
  const struct {
    double at;
    uint16_t word;
  } ten_fps[] = {{0.0, 80}, {0.05, 80}, {0.1, 84}, {0.35, 92}};
  for (const auto& step : ten_fps) {
    bench.now = step.at;
    ASSERT_EQ(bench.frame_read(&bytes).result, 128);
    EXPECT_EQ(word(bytes, 0), step.word) << "at " << step.at << " s";
  }
  ASSERT_EQ(bench.write({0x02, 0x01}).result, 2);  // one frame a second from here
  // Frame 3 was showing at 0.35 s; the 2.05 s since add two, giving frame 5: 25 degrees, word 100.
  // Counting from time 0 at the new rate would give frame 2, word 88.
  bench.now = 2.4;  // two frames later, not twenty
  ASSERT_EQ(bench.frame_read(&bytes).result, 128);
  EXPECT_EQ(word(bytes, 0), 100);
}

TEST(Amg8833, FaultsHitTheirSpansOnly) {
  SensorFaults faults;
  faults.fail_pointer = Span{2, 3};
  faults.fail_read = Span{5, 5};
  faults.short_read = Span{7};
  faults.short_read_bytes = 127;
  Bench bench(frames({22}), faults);
  ASSERT_EQ(bench.sensor.set_address(kSensorAddress).result, 0);
  // Spans count frame reads from 1, including those that fail at the pointer: 2 and 3 end there,
  // yet the read fault still falls on 5. The open span shortens 7 and all later ones.
  const long expected[] = {128, -1, -1, 128, -1, 128, 127, 127};
  for (size_t read = 0; read < std::size(expected); ++read) {
    EXPECT_EQ(bench.frame_read().result, expected[read]) << "frame read " << read + 1;
  }
}

TEST(Amg8833, RefusedAddressAndFailingConfiguration) {
  SensorFaults faults;
  faults.refuse_address = true;
  EXPECT_EQ(Bench(frames({22}), faults).sensor.set_address(kSensorAddress).error, EBUSY);

  faults = {};
  faults.fail_config = true;
  Bench bench(frames({22}), faults);
  ASSERT_EQ(bench.sensor.set_address(kSensorAddress).result, 0);
  // Only the configuration write fails; the pointer write and read of a frame still work.
  EXPECT_EQ(bench.write({0x00, 0x00}).error, EREMOTEIO);
  EXPECT_EQ(bench.frame_read().result, 128);
}

TEST(SpanText, ReadsKAndKToL) {
  // A lone 3 has no upper end, while 2-4 still includes 4.
  EXPECT_EQ(parse_span("3")->first, 3u);
  EXPECT_TRUE(parse_span("3")->contains(1000000));
  EXPECT_FALSE(parse_span("3")->contains(2));
  EXPECT_TRUE(parse_span("2-4")->contains(4));
  EXPECT_FALSE(parse_span("2-4")->contains(5));
  // Counting starts at 1, so 0 is refused, as are reversed spans and trailing characters, even a
  // blank.
  for (const char* bad : {"", "0", "-3", "3-", "4-2", "x", "1-2-3", "2 "}) {
    EXPECT_FALSE(parse_span(bad)) << '"' << bad << '"';
  }
}

}  // namespace

namespace {

TEST(IoctlArgument, IsTheClientsUnsignedLong) {
  // The address 0x69 as a 32-bit and as a 64-bit client passes it, little-endian.
  const uint8_t narrow[4] = {0x69, 0, 0, 0};
  const uint8_t wide[8] = {0x69, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(ioctl_integer(narrow, sizeof narrow), 0x69u);
  EXPECT_EQ(ioctl_integer(wide, sizeof wide), 0x69u);
  // The top bit is set here, and the mask compares the low 32 bits only, whatever a wider result
  // holds above them.
  const uint8_t high[4] = {0x34, 0x12, 0x00, 0x80};
  EXPECT_EQ(ioctl_integer(high, sizeof high) & 0xFFFFFFFFu, 0x80001234u);
}

}  // namespace

namespace {

TEST(Amg8833, RandomFaultsComeAndGoBySeed) {
  SensorFaults faults;
  faults.random_rate = 0.05;
  faults.random_seed = 9;
  // Each call builds a new Bench, so the random faults start again from the seed.
  auto outcomes = [&] {
    Bench bench(frames({22}), faults);
    // EXPECT, because the bare return inside ASSERT would not compile in a lambda that returns a
    // vector.
    EXPECT_EQ(bench.sensor.set_address(kSensorAddress).result, 0);
    std::vector<long> results;
    for (int i = 0; i < 2000; ++i) results.push_back(bench.frame_read().result);
    return results;
  };
  const auto results = outcomes();
  const auto good = std::count(results.begin(), results.end(), 128);
  EXPECT_GT(good, 1000);  // mostly answering
  EXPECT_LT(good, 1990);  // and faults of every kind in between
  EXPECT_GT(std::count(results.begin(), results.end(), -1), 10);
  // Short reads are looked for apart from the errors, which return -1.
  EXPECT_TRUE(std::any_of(results.begin(), results.end(), [](long r) { return r >= 0 && r < 128; }));
  EXPECT_EQ(outcomes(), results);  // the same seed, the same faults
}

}  // namespace
