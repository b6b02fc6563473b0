// Sample roots of recordings: frame files in the class directories, rendered as handglow
// renders a frame, told from images by content; and handglow-train and handglow-eval on them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <sstream>
#include <string>

#include "frame_file.h"
#include "probe_models.h"
#include "process.h"
#include "recording_root.h"
#include "sample_images.h"
#include "sensor.h"
#include "silhouette.h"
#include "window_choice.h"

namespace {

// A room at 19 to 21 degrees with a hand of 3x3 pixels at a place of the class's own, its
// centre at hand_celsius and its edge pixels half-way; frame k moves the room a little.
RawFrame hand_frame(int label, int k, double hand_celsius = 28.5) {
  const int x = 1 + 2 * (label % 3), y = 1 + 3 * (label / 3);
  RawFrame frame;
  for (int n = 0; n < 64; ++n) {
    const int dx = std::abs(n % 8 - (x + 1)), dy = std::abs(n / 8 - (y + 1));
    const double room = 19 + 0.25 * ((n * 7 + k * 3) % 9);
    const double c = dx == 0 && dy == 0 ? hand_celsius
                     : dx <= 1 && dy <= 1 ? (room + hand_celsius) / 2
                                          : room;
    frame[n] = static_cast<int>(std::lround(c * 4));
  }
  return frame;
}

std::string frame_lines(int label, int first, int count) {
  std::string text = "# handglow-record\n";
  for (int k = first; k < first + count; ++k) text += format_frame(hand_frame(label, k)) + "\n";
  return text;
}

// The silhouette of the frame loop: the program's globals, render_frame and make_silhouette, on
// the frame's words as the sensor sends them. A differential check: the trainer's reading of a
// recording against the program's own path from the bus bytes to the silhouette.
cv::Mat program_silhouette(const RawFrame& frame, int low, int high) {
  color_init();
  tem_l = low;
  tem_h = high;
  unsigned char received[kSensorFrameBytes];
  for (int n = 0; n < 64; ++n) {
    const uint16_t word = pixel_word_of_quarters(frame[n]);
    received[2 * n] = word & 0xFF;
    received[2 * n + 1] = word >> 8;
  }
  render_frame(received);
  cv::Mat silhouette;
  make_silhouette(cv::Mat(kFrameWidth, kFrameWidth, CV_8UC3, bgr_data), silhouette);
  return silhouette;
}

void make_recording_root(const std::string& root, int per_class) {
  for (int label = 0; label < 6; ++label) {
    const std::string dir = root + "/" + std::to_string(label);
    std::filesystem::create_directories(dir);
    // Two sessions; their names, not their extensions, put them in order.
    write_file(dir + "/a-session.jpg", frame_lines(label, 0, per_class / 2));
    write_file(dir + "/b-session", frame_lines(label, per_class / 2, per_class - per_class / 2));
  }
}

TEST(RecordingRoot, RendersEveryFrameAsTheFrameLoopDoes) {
  ScratchDir dir;
  make_recording_root(dir.path(), 6);
  // An image among them, whatever its name says, is read as an image.
  std::mt19937 rng(1);
  cv::imwrite(dir.file("0/c.png"), blob_silhouette(0, rng));
  std::filesystem::rename(dir.file("0/c.png"), dir.file("0/c-frames.txt"));

  for (const TemperatureWindow window : {TemperatureWindow{18, 26}, TemperatureWindow{19, 32},
                                         TemperatureWindow{30, 15}}) {
    set_recording_window(window);
    const SampleRoot root = read_sample_root(dir.path());
    EXPECT_TRUE(root.skipped_files.empty());
    ASSERT_EQ(root.samples.size(), 37u);
    EXPECT_EQ(root.per_class[0], 7);
    int checked = 0;
    for (const Sample& sample : root.samples) {
      if (sample.path.ends_with("c-frames.txt")) continue;  // the image
      const int k = sample.written;
      const std::string file = k < 3 ? "/a-session.jpg:" : "/b-session:";
      EXPECT_EQ(sample.path, dir.file(std::to_string(sample.label)) + file + std::to_string(k % 3 + 2));
      const cv::Mat expected = program_silhouette(hand_frame(sample.label, k), window.low, window.high);
      ASSERT_EQ(cv::countNonZero(sample.silhouette != expected), 0) << sample.path;
      ++checked;
    }
    EXPECT_EQ(checked, 36);
  }
  set_recording_window(std::nullopt);
  EXPECT_THROW(read_sample_root(dir.path()), SampleRootError);
}

TEST(RecordingRoot, SkipsAFileItCannotUseNamingTheLine) {
  ScratchDir dir;
  make_recording_root(dir.path(), 4);
  write_file(dir.file("1/c-cut"), frame_lines(1, 0, 2) + "20,20,20\n" + frame_lines(1, 2, 1));
  write_file(dir.file("2/d-empty"), "");
  // A recording in UTF-16 and one zeroed by a crash are named for what they are, not as images.
  write_file(dir.file("3/e-utf16"), std::string("\xFF\xFE" "2\0" "0\0" ",\0", 8));
  write_file(dir.file("3/f-zeroed"), std::string(4096, '\0'));
  set_recording_window(TemperatureWindow{18, 26});
  const SampleRoot root = read_sample_root(dir.path());
  EXPECT_EQ(root.samples.size(), 24u);  // nothing of the four
  ASSERT_EQ(root.skipped_files.size(), 4u);
  EXPECT_EQ(root.skipped_files[0].path, dir.file("1/c-cut"));
  EXPECT_EQ(root.skipped_files[0].reason, "line 4: a frame holds 64 temperatures, this one 3");
  EXPECT_EQ(root.skipped_files[1].reason, "is empty");
  EXPECT_EQ(root.skipped_files[2].reason,
            "line 1: UTF-16 text, as Windows PowerShell's > and Notepad's \"Unicode\" write it: "
            "save it as UTF-8 (iconv -f UTF-16 -t UTF-8 FILE > NEW)");
  EXPECT_EQ(root.skipped_files[3].reason,
            "NUL bytes where its data should be, as a crash or an interrupted copy leaves a file: "
            "nothing of it can be read");
  // Without a window, text that is no recording is skipped as before: a note in a capture.
  set_recording_window(std::nullopt);
  ScratchDir captures;
  write_blob_root(captures.path(), 3, 6, 5);
  write_file(captures.file("0/notes.txt"), "left hand, 18 degrees\n");
  const SampleRoot images = read_sample_root(captures.path());
  EXPECT_EQ(images.samples.size(), 18u);
  ASSERT_EQ(images.skipped_files.size(), 1u);
  EXPECT_EQ(images.skipped_files[0].reason, "line 1: a frame holds 64 temperatures, this one 2");
}

// A copy of a session's recordings is that session again, whatever its root is named; with a
// frame of its own it is another session.
TEST(RecordingRoot, ACopyOfASessionIsRefused) {
  ScratchDir dir;
  make_recording_root(dir.file("root"), 6);
  std::filesystem::copy(dir.file("root"), dir.file("copy"), std::filesystem::copy_options::recursive);
  const Finished copied = run_command({HANDGLOW_TRAIN_BIN, dir.file("root"), dir.file("copy"),
                                       dir.file("m.tflite"), "--window=auto"});
  EXPECT_EQ(copied.status, 1);
  EXPECT_NE(copied.err.find("handglow-train: " + dir.file("copy") + " holds the same samples as " +
                            dir.file("root") + ": a copy of a session is that session again; give "
                            "each session once\n"),
            std::string::npos)
      << copied.err;
  EXPECT_FALSE(std::filesystem::exists(dir.file("m.tflite")));

  std::ofstream(dir.file("copy/3/b-session"), std::ios::app) << format_frame(hand_frame(3, 9)) << "\n";
  const Finished other = run_command({HANDGLOW_TRAIN_BIN, dir.file("root"), dir.file("copy"),
                                      dir.file("m.tflite"), "--window=auto", "--epochs=1",
                                      "--threads=2"});
  EXPECT_EQ(other.status, 0) << other.err;
}

// One recording copied into a second class is named with both, by each tool that reads it.
TEST(RecordingRoot, ARecordingUnderTwoClassesIsWarnedAbout) {
  ScratchDir dir;
  make_recording_root(dir.file("root"), 4);
  std::filesystem::copy_file(dir.file("root/0/a-session.jpg"), dir.file("root/2/z-copied"));
  ASSERT_TRUE(lookup_model({one_hot(0)}, {0}).write(dir.file("m.tflite")));
  const Finished run = run_command({HANDGLOW_EVAL_BIN, dir.file("m.tflite"), dir.file("root"),
                                    "--window=18,26"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("handglow-eval: warning: " + dir.file("root/2/z-copied") + " holds the frames of " +
                         dir.file("root/0/a-session.jpg") + ": one recording under classes 0 and 2 "
                         "teaches the model that they look alike; keep it in its own class only\n"),
            std::string::npos)
      << run.err;
  // Alike frame files in one class, or none copied, say nothing.
  EXPECT_EQ(run.err.find("holds the frames of " + dir.file("root/1")), std::string::npos) << run.err;
}

// A window wider than the sensor's range leaves every frame white, and the warning says that no
// reading is black over it, as soon as over a window of a few degrees.
TEST(RecordingRoot, AWindowBeyondTheSensorsRangeIsWarnedAboutAtOnce) {
  ScratchDir dir;
  make_recording_root(dir.file("root"), 2);
  ASSERT_TRUE(lookup_model({one_hot(0)}, {0}).write(dir.file("m.tflite")));
  const Finished run = run_command({HANDGLOW_EVAL_BIN, dir.file("m.tflite"), dir.file("root"),
                                    "--window=0,10000000"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string line = "handglow-eval: warning: " + dir.file("root/0/a-session.jpg") +
                           ": every frame's silhouette is white over the window 0,10000000 (black "
                           "from no temperature the sensor reads, -512 to 511.75 °C): right for a "
                           "recording of no hand; for a hand the window is too high";
  EXPECT_NE(run.err.find(line), std::string::npos) << run.err;
}

// A pose white in half of its frames over one window for every session: with its hand cooler
// than that window's threshold the hand was in view and the window is to blame, so recording
// it again would not help; with the room alone the hand was out of view.
TEST(RecordingRoot, HalfWhiteFramesSayWhetherTheHandWasInView) {
  const TemperatureWindow window{18, 26};
  const int threshold = *silhouette_threshold(window);
  const struct {
    double hand;  // the second half's hand: a degree below the threshold, or the room's
    std::string why;
  } cases[] = {
      {threshold - 1.0, ": 10 of them show a warm object that stays below that: the hand was in "
                        "view and the window is too high for this recording (--window=auto "
                        "gives each session its own)\n"},
      {19.0, ": the hand was out of view for them; record it again\n"},
  };
  for (const auto& c : cases) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.file("day/0"));
    std::string text = frame_lines(0, 0, 10);
    for (int k = 0; k < 10; ++k) text += format_frame(hand_frame(0, k, c.hand)) + "\n";
    write_file(dir.file("day/0/rec"), text);
    set_recording_window(window);
    SampleRoot root = read_sample_root(dir.file("day"));
    std::ostringstream info, out;
    render_recordings(root, dir.file("day"), "t", info, out);
    set_recording_window(std::nullopt);
    EXPECT_EQ(out.str(), "t: warning: " + dir.file("day/0/rec") +
                             ": the silhouettes of 10 of 20 frames are white over the window 18,26 "
                             "(black from " + std::to_string(threshold) + " °C)" + c.why)
        << c.hand;
  }
}

TEST(RecordingRoot, TrainsAndEvaluatesWithTheWindow) {
  ScratchDir dir;
  make_recording_root(dir.file("root"), 40);
  const std::string model = dir.file("m.tflite");
  const Finished trained = run_command({HANDGLOW_TRAIN_BIN, dir.file("root"), model, "--window=18,26",
                                        "--epochs=20", "--threads=2", "--seed=2"});
  ASSERT_EQ(trained.status, 0) << trained.err;
  EXPECT_NE(trained.out.find("240 samples in 1 session(s) (class 0: 40,"), std::string::npos) << trained.out;
  const Finished scored = run_command({HANDGLOW_EVAL_BIN, model, dir.file("root"), "--window=18,26"});
  ASSERT_EQ(scored.status, 0) << scored.err;
  EXPECT_NE(scored.out.find("overall accuracy: 240 of 240"), std::string::npos) << scored.out;

  const Finished no_window = run_command({HANDGLOW_EVAL_BIN, model, dir.file("root")});
  EXPECT_EQ(no_window.status, 1);
  EXPECT_EQ(no_window.err, "handglow-eval: " + dir.file("root/0/a-session.jpg") +
                               " holds raw frames: give the temperature window to render them "
                               "over with --window=L,H, or --window=auto\n");
  const Finished bad = run_command({HANDGLOW_TRAIN_BIN, dir.file("root"), model, "--window=20,20"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.err.find("--window: auto or L,H (two different whole degrees), not '20,20'"), std::string::npos)
      << bad.err;
}

}  // namespace
