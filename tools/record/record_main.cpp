// handglow-record: the sensor's raw frames into a frame file, at the sensor's pace.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>

#include "standard_descriptors.h"
#include "frame_output.h"
#include "frame_stats.h"
#include "record_options.h"
#include "sensor_frames.h"
#include "standard_output.h"

namespace {

constexpr int kCannotWrite = 1;
constexpr int kBadUsage = 2;
constexpr int kSensorFailed = 255;  // as handglow after a failed start-up

volatile sig_atomic_t stop_requested = 0;
FrameOutput* unstarted_output = nullptr;  // removed if the process ends before it starts

void request_stop(int) { stop_requested = 1; }

void on_signals() {
  struct sigaction action{};
  action.sa_handler = request_stop;  // no SA_RESTART: a signal ends the wait for a frame
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);  // a reader gone is a write error, reported
  // A file size limit (ulimit -f) too: its signal would end the process after a write that
  // stopped at the limit in the middle of a line, and every reader refuses a file so cut.
  signal(SIGXFSZ, SIG_IGN);
}

// The link's start-up ends the process when /dev/i2c-0 cannot be opened: a file made for
// the recording goes with it.
void remove_unstarted_output() {
  if (unstarted_output) unstarted_output->abandon();
}

std::string header() {
  char date[32];
  const time_t now = time(nullptr);
  tm utc{};
  gmtime_r(&now, &utc);
  strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%SZ", &utc);
  char settings[128];
  snprintf(settings, sizeof settings, "AMG8833 at 0x%lx on /dev/i2c-0, normal mode, 10 frames a second, 0.25 degrees a step",
           kSensorAddress);
  return std::string("# handglow-record ") + date + ": " + settings + "\n" +
         "# a frame a line: 64 temperatures in degrees Celsius, row by row from the top-left pixel\n";
}

// A live line on a terminal: what was recorded so far and what the last frame read.
void show_status(long frames, long failed, const RawFrame& last) {
  const FrameSummary s = summarize(last);
  fprintf(stderr, "\r%ld frames  coolest %.2f  median %.2f  hottest %.2f", frames, s.coolest,
          s.median, s.hottest);
  if (failed) fprintf(stderr, "  (%ld reads failed)", failed);
  fputs("\033[K", stderr);
}

}  // namespace

int main(int argc, char** argv) {
  if (open_standard_descriptors() != 0) {
    perror("handglow-record: /dev/null");
    return 1;
  }
  RecordOptions options;
  try {
    options = parse_record_options({argv + 1, argv + argc});
  } catch (const RecordUsageError& e) {
    std::cerr << "handglow-record: " << e.what() << "\nsee handglow-record --help\n";
    return kBadUsage;
  }
  if (options.help) {
    std::cout << record_usage();
    return standard_output_written("handglow-record") ? 0 : kCannotWrite;
  }
  on_signals();
  std::unique_ptr<FrameOutput> output;
  try {
    output = std::make_unique<FrameOutput>(options.output);
  } catch (const OutputError& e) {
    std::cerr << "handglow-record: " << e.what() << "\n";
    return kCannotWrite;
  }
  unstarted_output = output.get();
  std::atexit(remove_unstarted_output);
  const int started = start_sensor();
  unstarted_output = nullptr;  // from here main's own return ends the output
  if (started != 0) {
    fflush(stdout);
    output->abandon();
    return kSensorFailed;
  }
  const bool live = isatty(STDERR_FILENO);
  long frames = 0, failed = 0;
  try {
    output->begin(header());
    SensorPace pace;
    RawFrame frame{};
    while (pace.wait(&stop_requested)) {
      if (read_sensor_frame(frame)) {
        output->write_line(format_frame(frame) + "\n");
        ++frames;
      } else {
        ++failed;
        fflush(stdout);
      }
      if (live) show_status(frames, failed, frame);
      if (options.frames && frames >= options.frames) break;
      if (options.periods && pace.periods_passed() >= options.periods) break;
    }
    output->finish();
  } catch (const OutputError& e) {
    fflush(stdout);
    std::cerr << (live ? "\n" : "") << "handglow-record: " << e.what() << " (" << frames
              << " frames written)\n";
    return kCannotWrite;
  }
  fflush(stdout);
  std::cerr << (live ? "\n" : "") << "handglow-record: " << frames << " frames written to "
            << output->name();
  if (failed) std::cerr << ", " << failed << " reads failed";
  std::cerr << "\n";
  return 0;
}
