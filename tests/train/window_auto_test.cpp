// --window=auto: each root's frame files over the window handglow-window's rule chooses for
// that root alone; the window a model records, and the warnings about windows that do not
// suit it; frame files varied in the temperature domain, deterministically.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "frame_variation.h"
#include "model_window.h"
#include "probe_models.h"
#include "process.h"
#include "recording_root.h"
#include "sample_images.h"
#include "session_frames.h"

namespace {

// A root of three classes, each a frame file of a session in that room.
void write_session_root(const std::string& root, Room room, int frames, unsigned seed) {
  // The class number is added to the seed, so the three files of one root hold different sessions.
  // A test can rebuild class 2 of a root written with seed 11 by calling session_frames with seed
  // 13.
  for (int label = 0; label < 3; ++label) {
    std::filesystem::create_directories(root + "/" + std::to_string(label));
    std::string text = "# handglow-record\n";
    for (const SessionFrame& f : session_frames(room, frames, seed + label)) {
      text += format_frame(f.quarters) + "\n";
    }
    write_file(root + "/" + std::to_string(label) + "/rec", text);
  }
}

// count frames of an empty cool room (19 degrees everywhere), as frame-file lines.
std::string room_frames(int count) {
  RawFrame room;
  room.fill(4 * 19);
  std::string text;
  for (int k = 0; k < count; ++k) text += format_frame(room) + "\n";
  return text;
}

// Gives the bytes unchanged, which lets two model files be compared byte for byte and a name be
// searched for inside one. A file that cannot be opened gives an empty string.
std::string contents(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

// The line that names a root's window is whole however long the root's path.
TEST(WindowAuto, TheWindowLineOfALongPathIsWhole) {
  ScratchDir dir;
  const std::string root = dir.file(std::string(150, 'r'));
  write_session_root(root, Room::cool, 40, 1);
  set_window_option(WindowOption{true, {}});
  SampleRoot read = read_sample_root(root);
  std::ostringstream info, out;
  render_recordings(read, root, "t", info, out);
  const TemperatureWindow window = read.samples.front().window;
  const std::string expected = root + ": window " + std::to_string(window.low) + "," +
                               std::to_string(window.high) + " (black from ";
  EXPECT_EQ(info.str().substr(0, expected.size()), expected) << info.str();
  EXPECT_NE(info.str().find(" °C, hand "), std::string::npos) << info.str();
  EXPECT_EQ(info.str().back(), '\n') << info.str();
  set_recording_window(std::nullopt);
}

TEST(WindowAuto, EachRootGetsItsOwnWindowAndShowsItsHand) {
  ScratchDir dir;
  write_session_root(dir.file("cool"), Room::cool, 40, 1);
  write_session_root(dir.file("warm"), Room::warm, 40, 11);
  // The option is state kept outside the test's own objects: read_sessions below is given no
  // window, so it has to be set before that call.
  set_window_option(WindowOption{true, {}});
  std::ostringstream out;
  // This runs inside the test process rather than through the trainer, so the samples themselves
  // can be inspected. Messages go to the stream, which must stay empty.
  const SampleRoot root = read_sessions({dir.file("cool"), dir.file("warm")}, "t", out);
  EXPECT_EQ(out.str(), "");
  // 2 roots of 3 classes with 40 frames each make 240 samples.
  ASSERT_EQ(root.samples.size(), 240u);
  // Samples come in the order the roots were given, so the first one carries the cool root's
  // window and the last one the warm root's.
  const TemperatureWindow cool = root.samples.front().window, warm = root.samples.back().window;
  EXPECT_GE(warm.low - cool.low, 3) << cool.low << "," << cool.high << " " << warm.low << "," << warm.high;
  // The record is the word auto followed by one low,high pair for each root, in the order the
  // roots were read.
  EXPECT_EQ(recorded_windows(), "auto " + std::to_string(cool.low) + "," + std::to_string(cool.high) +
                                    " " + std::to_string(warm.low) + "," + std::to_string(warm.high));
  // The third value is the index of the root's first sample: the cool root starts at 0, the warm
  // one after 3 * 40 = 120 samples.
  for (const auto& [room, seed, first] : {std::tuple{Room::cool, 1u, 0}, std::tuple{Room::warm, 11u, 120}}) {
    for (int label = 0; label < 3; ++label) {
      // Generating the session again from the same seed recovers how much of each pixel the hand
      // covers, which the frame file does not carry.
      const std::vector<SessionFrame> frames = session_frames(room, 40, seed + label);
      for (int k = 0; k < 40; ++k) {
        // Samples lie by root, then class, then frame. The last one of the warm root is 120 + 40 *
        // 2 + 39 = 239, the end of the 240.
        const Sample& sample = root.samples[first + 40 * label + k];
        ASSERT_EQ(*sample.frame, frames[k].quarters);
        for (int n = 0; n < 64; ++n) {
          // Each of the 8 by 8 sensor pixels is looked up at a step of 5 in the silhouette, where
          // 0 is black. Pixel 10 is in row 1, column 2, so it is read at row 5, column 10.
          const bool black = sample.silhouette.at<unsigned char>(5 * (n / 8), 5 * (n % 8)) == 0;
          // Only clear cases are judged: a pixel at least nine tenths covered must be black and
          // one not covered at all must not be. Those in between, at the hand's edge, may fall
          // either way.
          if (frames[k].covered[n] >= 0.9) {
            EXPECT_TRUE(black) << sample.path << " pixel " << n;
          }
          if (frames[k].covered[n] == 0) {
            EXPECT_FALSE(black) << sample.path << " pixel " << n;
          }
        }
      }
    }
  }
  // Clears a setting that lives outside this test, so that it does not carry over into tests run
  // later in the same process.
  set_recording_window(std::nullopt);
}

TEST(WindowAuto, RefusesOrWarnsNamingTheRootOrFile) {
  ScratchDir dir;
  write_blob_root(dir.file("images"), 4, 3, 1);
  std::filesystem::create_directories(dir.file("cold/0"));
  std::string cold;
  for (int k = 0; k < 20; ++k) cold += format_frame(RawFrame{}) + "\n";  // 0 degrees everywhere
  write_file(dir.file("cold/0/rec"), cold);
  write_session_root(dir.file("cool"), Room::cool, 20, 3);
  const std::string model = dir.file("m.tflite");

  const Finished images = run_command({HANDGLOW_TRAIN_BIN, dir.file("images"), model, "--window=auto"});
  EXPECT_EQ(images.status, 1);
  EXPECT_NE(images.err.find("handglow-train: " + dir.file("images") + " holds no frame files: "
                            "--window=auto chooses each root's window from its recordings"),
            std::string::npos) << images.err;
  const Finished no_hand = run_command({HANDGLOW_TRAIN_BIN, dir.file("cold"), model, "--window=auto"});
  EXPECT_EQ(no_hand.status, 1);
  EXPECT_NE(no_hand.err.find("handglow-train: " + dir.file("cold") +
                             ": its recordings cannot give a window: no warm object"),
            std::string::npos) << no_hand.err;
  EXPECT_FALSE(std::filesystem::exists(model));
  // A window far above the hand whitens every frame: said for each file, training goes on.
  const Finished white = run_command({HANDGLOW_TRAIN_BIN, dir.file("cool"), model, "--window=30,40",
                                      "--epochs=1", "--threads=1"});
  EXPECT_EQ(white.status, 0) << white.err;
  for (int label = 0; label < 3; ++label) {
    EXPECT_NE(white.err.find("handglow-train: warning: " + dir.file("cool/" + std::to_string(label) + "/rec") +
                             ": every frame's silhouette is white over the window 30,40"),
              std::string::npos) << white.err;
  }
  // The hand out of view for most of one pose's recording (the room's 19 degrees throughout):
  // said for that file alone.
  write_session_root(dir.file("away"), Room::cool, 20, 3);
  std::string away = "# handglow-record\n";
  for (const SessionFrame& f : session_frames(Room::cool, 8, 4)) away += format_frame(f.quarters) + "\n";
  away += room_frames(12);
  write_file(dir.file("away/1/rec"), away);
  // And a pose never warm over the root's own window: no other window to offer.
  write_file(dir.file("away/2/rec"), "# handglow-record\n" + room_frames(20));
  const Finished out_of_view = run_command({HANDGLOW_TRAIN_BIN, dir.file("away"), model,
                                            "--window=auto", "--epochs=1", "--threads=1"});
  EXPECT_EQ(out_of_view.status, 0) << out_of_view.err;
  const std::string said = ": the silhouettes of 12 of 20 frames are white over the window ";
  EXPECT_NE(out_of_view.err.find("handglow-train: warning: " + dir.file("away/1/rec") + said),
            std::string::npos) << out_of_view.err;
  EXPECT_EQ(out_of_view.err.find(said), out_of_view.err.rfind(said)) << out_of_view.err;
  EXPECT_NE(out_of_view.err.find(dir.file("away/2/rec") +
                                 ": every frame's silhouette is white over the window "),
            std::string::npos) << out_of_view.err;
  EXPECT_NE(out_of_view.err.find("; for a hand it never rose above the room's window: record it "
                                 "again, nearer the sensor\n"),
            std::string::npos) << out_of_view.err;
}

// A recording started before the hand arrived: its frames of nothing warm would teach the
// hand's class a silhouette of no hand, and take the sure answers of the class of no hand.
TEST(WindowAuto, FramesOfNoHandAreLeftOutOfAHandsClass) {
  ScratchDir dir;
  write_session_root(dir.file("day"), Room::cool, 20, 3);
  std::string late = "# handglow-record\n" + room_frames(2);
  for (const SessionFrame& f : session_frames(Room::cool, 20, 4)) late += format_frame(f.quarters) + "\n";
  write_file(dir.file("day/1/rec"), late);
  std::filesystem::create_directories(dir.file("day/3"));
  write_file(dir.file("day/3/rec"), "# handglow-record\n" + room_frames(20));
  const Finished run = run_command({HANDGLOW_TRAIN_BIN, dir.file("day"), dir.file("m.tflite"),
                                    "--window=auto", "--epochs=1", "--threads=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find("\n" + dir.file("day") + "/1: 2 of 22 samples show nothing warm (the hand "
                         "not yet or no longer in view): left out of training, so that they do "
                         "not teach class 1 a silhouette of no hand\n"),
            std::string::npos) << run.out;
  EXPECT_EQ(run.out.find("/3: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("\n80 samples in 1 session(s) (class 0: 20, class 1: 20, class 2: 20, "
                         "class 3: 20, "),
            std::string::npos) << run.out;
}

// Over one window for every session, a pose's frames white with the hand in view below the
// window's threshold are left out too, and the line says why they are white.
TEST(WindowAuto, FramesOfAHandBelowTheThresholdAreSaidToBe) {
  ScratchDir dir;
  write_session_root(dir.file("day"), Room::cool, 20, 3);
  RawFrame cool = {};
  cool.fill(4 * 19);
  for (int n : {18, 19, 20, 26, 27, 28, 34, 35, 36}) cool[n] = 4 * 24;  // 18,26: black from 25
  std::string text = "# handglow-record\n" + format_frame(cool) + "\n" + format_frame(cool) + "\n";
  for (const SessionFrame& f : session_frames(Room::cool, 20, 4)) text += format_frame(f.quarters) + "\n";
  write_file(dir.file("day/1/rec"), text);
  const Finished run = run_command({HANDGLOW_TRAIN_BIN, dir.file("day"), dir.file("m.tflite"),
                                    "--window=18,26", "--epochs=1", "--threads=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.out.find(dir.file("day") + "/1: 2 of 22 samples are white, 2 of them frames "
                         "whose hand was in view below the window's threshold (a window too high "
                         "for them): left out of training, so that they do not teach class 1 a "
                         "silhouette of no hand\n"),
            std::string::npos) << run.out;
}

// The model written must be sure of the class of no hand, whose frames are one white
// silhouette; one epoch leaves it sure of nothing, so it is trained again from two more seeds and
// then said to have lost the class.
TEST(WindowAuto, AModelWrittenThatLostTheClassOfNoHandIsTrainedAgain) {
  ScratchDir dir;
  const std::string none = "# handglow-record\n" + room_frames(20);
  for (const auto& [day, seed] : {std::pair{"day1", 5u}, std::pair{"day2", 25u}}) {
    write_session_root(dir.file(day), Room::cool, 20, seed);
    std::filesystem::create_directories(dir.file(day) + "/3");
    write_file(dir.file(day) + "/3/rec", none);
  }
  const Finished run = run_command({HANDGLOW_TRAIN_BIN, dir.file("day1"), dir.file("day2"),
                                    dir.file("m.tflite"), "--window=auto", "--epochs=1", "--threads=1"});
  ASSERT_EQ(run.status, 0) << run.err;
  // The held-out sessions' models were not sure of it either: the rule of the class of no hand
  // trained it again, and the line says that rule, not a comparison that did not count.
  const std::string lost =
      "the model written was right and sure of 0.0% of class 3's own training samples, fewer "
      "than half of a class nearly all white (frames of nothing warm, which a model must be sure of)";
  EXPECT_NE(run.out.find(lost + ": trained again from seed 101\n"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find(": trained again from seed 201\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("handglow-train: warning: the model written is right and sure of "),
            std::string::npos) << run.err;
  EXPECT_NE(run.err.find(", trained from 3 seeds: it may seldom recognise class 3 whatever the "
                         "headline says\n"),
            std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("m.tflite")));
  // One session: the model validated is the one written, trained again alike.
  const Finished one = run_command({HANDGLOW_TRAIN_BIN, dir.file("day1"), dir.file("one.tflite"),
                                    "--window=auto", "--epochs=1", "--threads=1"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_NE(one.out.find(lost + ": trained again from seed 101\n"), std::string::npos) << one.out;
  EXPECT_NE(one.err.find(", trained from 3 seeds: it may seldom recognise class 3"), std::string::npos)
      << one.err;
  EXPECT_TRUE(std::filesystem::exists(dir.file("one.tflite")));
}

TEST(WindowAuto, TheModelRecordsItsWindowAndEvalWarnsAboutAnother) {
  ScratchDir dir;
  write_session_root(dir.file("cool"), Room::cool, 30, 5);
  write_session_root(dir.file("warm"), Room::warm, 30, 15);
  const std::string per_root = dir.file("auto.tflite"), fixed = dir.file("fixed.tflite");
  const Finished trained = run_command({HANDGLOW_TRAIN_BIN, dir.file("cool"), dir.file("warm"), per_root,
                                        "--window=auto", "--epochs=2", "--threads=2"});
  ASSERT_EQ(trained.status, 0) << trained.err;
  EXPECT_NE(trained.out.find(dir.file("cool") + ": window "), std::string::npos) << trained.out;
  EXPECT_NE(trained.out.find(dir.file("warm") + ": window "), std::string::npos) << trained.out;
  EXPECT_NE(contents(per_root).find("handglow_window"), std::string::npos);
  EXPECT_NE(trained.out.find("near: auto: no bound: the sessions' windows ("), std::string::npos)
      << trained.out;
  // Each alone in its room: validated on its latest samples, not left out whole.
  for (const char* session : {"cool", "warm"}) {
    EXPECT_NE(trained.out.find(dir.file(session) + " is the only session of its room (window "),
              std::string::npos) << trained.out;
    EXPECT_NE(trained.out.find(": the latest samples of " + dir.file(session) + ", training on "),
              std::string::npos) << trained.out;
    EXPECT_NE(trained.out.find("  " + dir.file(session) + " (its latest samples): right with a score"),
              std::string::npos) << trained.out;
  }
  EXPECT_NE(trained.out.find("\nthis is the figure to expect on another day in a room that training "
                             "has seen, but of a session alone in its room it is of its latest "
                             "samples, which say little of another day there: record a second "
                             "session in each room"),
            std::string::npos) << trained.out;

  const Finished same = run_command({HANDGLOW_EVAL_BIN, per_root, dir.file("warm"), "--window=auto"});
  ASSERT_EQ(same.status, 0) << same.err;
  EXPECT_NE(same.out.find("trained over the window: each session's own, chosen by handglow-window's "
                          "rule (--window=auto)\n"), std::string::npos) << same.out;
  EXPECT_EQ(same.err, "");
  const Finished one = run_command({HANDGLOW_EVAL_BIN, per_root, dir.file("warm"), "--window=18,26"});
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_EQ(one.err, "handglow-eval: warning: the model was trained on each session's own window; "
                     "--window=18,26 scores every root over one: score it with --window=auto\n");

  const Finished trained_fixed = run_command({HANDGLOW_TRAIN_BIN, dir.file("cool"), fixed,
                                              "--window=16,25", "--epochs=1", "--threads=1"});
  ASSERT_EQ(trained_fixed.status, 0) << trained_fixed.err;
  const Finished other = run_command({HANDGLOW_EVAL_BIN, fixed, dir.file("cool"), "--window=19,32"});
  ASSERT_EQ(other.status, 0) << other.err;
  EXPECT_NE(other.out.find("trained over the window: 16,25\n"), std::string::npos) << other.out;
  EXPECT_NE(other.err.find("handglow-eval: warning: the model was trained over the window 16,25, not "
                           "19,32: its figures are of other silhouettes than it learned; score it "
                           "with --window=16,25\n"), std::string::npos) << other.err;
  const Finished reversed = run_command({HANDGLOW_EVAL_BIN, per_root, dir.file("cool"), "--window=26,18"});
  EXPECT_NE(reversed.err.find("handglow-eval: warning: the window 26,18 is reversed"), std::string::npos)
      << reversed.err;
  const Finished images = run_command({HANDGLOW_EVAL_BIN, fixed, dir.file("cool"), "--window=16,25"});
  EXPECT_EQ(images.err, "");

  // A model of the cool room's session alone, scored on the warm room: a room it has not seen.
  const std::string cool_only = dir.file("cool-only.tflite");
  ASSERT_EQ(run_command({HANDGLOW_TRAIN_BIN, dir.file("cool"), cool_only, "--window=auto",
                         "--epochs=1", "--threads=1"}).status, 0);
  const Finished unseen = run_command({HANDGLOW_EVAL_BIN, cool_only, dir.file("warm"), "--window=auto"});
  ASSERT_EQ(unseen.status, 0) << unseen.err;
  EXPECT_NE(unseen.err.find("handglow-eval: warning: the model was trained on a session over the "
                            "window "), std::string::npos) << unseen.err;
  EXPECT_NE(unseen.err.find(", none within 3 degrees of " + dir.file("warm") + "'s "),
            std::string::npos) << unseen.err;
  EXPECT_NE(unseen.err.find(": a room it has not seen, where it may be unsure or wrong; record a "
                            "session in this room and train again\n"), std::string::npos) << unseen.err;
  const Finished seen = run_command({HANDGLOW_EVAL_BIN, cool_only, dir.file("cool"), "--window=auto"});
  EXPECT_EQ(seen.err, "");

  const Finished train_reversed = run_command({HANDGLOW_TRAIN_BIN, dir.file("cool"), fixed,
                                               "--window=25,16", "--epochs=1", "--threads=1"});
  EXPECT_EQ(train_reversed.status, 0) << train_reversed.err;
  EXPECT_NE(train_reversed.err.find("handglow-train: warning: the window 25,16 is reversed"),
            std::string::npos) << train_reversed.err;
}

// A model of many sessions records each one's window; however many, the record is read.
TEST(WindowAuto, TheRecordOfManySessionsIsRead) {
  ScratchDir dir;
  write_session_root(dir.file("cool"), Room::cool, 40, 1);
  std::string record = "auto";
  for (int session = 0; session < 60; ++session) record += session % 2 ? " 23,29" : " 19,25";
  const std::string model = dir.file("m.tflite");
  TfliteModel written = class_model();
  written.add_metadata(kWindowMetadataName, record);
  ASSERT_TRUE(written.write(model));
  const Finished fixed = run_command({HANDGLOW_EVAL_BIN, model, dir.file("cool"), "--window=19,25"});
  ASSERT_EQ(fixed.status, 0) << fixed.err;
  EXPECT_NE(fixed.out.find("trained over the window: each session's own, chosen by "
                           "handglow-window's rule (--window=auto)\n"), std::string::npos)
      << fixed.out;
  EXPECT_NE(fixed.err.find("score it with --window=auto"), std::string::npos) << fixed.err;
}

// Two sessions of one room: --near=auto bounds a model of shapes as --near=2 does, fold models
// and all, and says what the bound took; classes told apart by place are left unbound.
TEST(WindowAuto, OneRoomsSessionsAreBoundToTheirSilhouettes) {
  ScratchDir dir;
  write_session_root(dir.file("day1"), Room::cool, 30, 5);
  write_session_root(dir.file("day2"), Room::cool, 30, 25);
  const auto train = [&](const std::string& out, const char* option) {
    return run_command({HANDGLOW_TRAIN_BIN, dir.file("day1"), dir.file("day2"), dir.file(out),
                        "--window=auto", "--epochs=2", "--threads=2", option});
  };
  const Finished chosen = train("auto.tflite", "--near=auto");
  const Finished given = train("two.tflite", "--near=2");
  const Finished places = train("places.tflite", "--shift=0");
  ASSERT_EQ(chosen.status, 0) << chosen.err;
  ASSERT_EQ(given.status, 0) << given.err;
  ASSERT_EQ(places.status, 0) << places.err;
  EXPECT_NE(chosen.out.find("near: auto: 2 sensor pixels: every session's window ("), std::string::npos)
      << chosen.out;
  EXPECT_NE(chosen.out.find(" distinct training silhouettes in more than 2 sensor pixel(s)"),
            std::string::npos) << chosen.out;
  EXPECT_NE(chosen.out.find("near: of the held-out samples it leaves unsure "), std::string::npos)
      << chosen.out;
  EXPECT_NE(places.out.find("near: auto: no bound: the sessions' windows ("), std::string::npos)
      << places.out;
  EXPECT_EQ(places.out.find("leaves unsure"), std::string::npos) << places.out;
  EXPECT_NE(chosen.out.find("this is the figure to expect on another day in the same room: "),
            std::string::npos) << chosen.out;
  // Two epochs leave the model sure of few frames: what tends to raise the figure follows.
  EXPECT_NE(chosen.out.find("\nfew sure answers: handglow acts on a frame only at a score of 0.9 "
                            "or more"),
            std::string::npos) << chosen.out;
  EXPECT_EQ(given.out.find("near: auto"), std::string::npos) << given.out;
  EXPECT_EQ(contents(dir.file("auto.tflite")), contents(dir.file("two.tflite")));
}

TEST(WindowAuto, VariationIsDeterministicAndOnlyForFrameFiles) {
  ScratchDir dir;
  write_session_root(dir.file("cool"), Room::cool, 30, 7);
  write_blob_root(dir.file("images"), 10, 3, 2);
  const auto train = [&](const std::string& root, const std::string& out, const char* vary) {
    std::vector<std::string> command = {HANDGLOW_TRAIN_BIN, root, out, "--window=auto",
                                        "--epochs=2", "--threads=2", "--seed=3"};
    if (*vary) command.push_back(std::string("--vary-frames=") + vary);
    return run_command(command);
  };
  const Finished a = train(dir.file("cool"), dir.file("a.tflite"), "on");
  const Finished b = train(dir.file("cool"), dir.file("b.tflite"), "on");
  const Finished off = train(dir.file("cool"), dir.file("off.tflite"), "off");
  const Finished shape = train(dir.file("cool"), dir.file("shape.tflite"), "");
  ASSERT_EQ(a.status, 0) << a.err;
  ASSERT_EQ(off.status, 0) << off.err;
  ASSERT_EQ(shape.status, 0) << shape.err;
  EXPECT_NE(a.out.find("frame files varied in the temperature domain: on\n"), std::string::npos) << a.out;
  EXPECT_NE(off.out.find("frame files varied in the temperature domain: off\n"), std::string::npos);
  // By default the hand's shape alone: neither the full variation nor none.
  EXPECT_NE(shape.out.find("frame files varied in the temperature domain: shape (the hand's size, "
                           "place and angle, each pixel's offset and noise; the room, the hand's "
                           "warmth and the window as recorded)\n"),
            std::string::npos) << shape.out;
  // The classes' hands are held at one place: the wider size and place, unless given.
  EXPECT_NE(shape.out.find("frame variation: the hand's size by a factor of up to 1.3, its place "
                           "by up to 0.75 sensor pixels (auto: the classes' hands are held at one "
                           "place)\n"),
            std::string::npos) << shape.out;
  // And the lighter dropout, which classes told apart by place (the images' blobs) do without.
  EXPECT_NE(shape.out.find("dropout: 0.5 of the dense layer's inputs (auto: the classes' hands are "
                           "held at one place)\n"),
            std::string::npos) << shape.out;
  // One epoch on the cool session with the options given; what it printed.
  const auto once = [&](const char* out, const std::vector<std::string>& options) {
    std::vector<std::string> command = {HANDGLOW_TRAIN_BIN, dir.file("cool"), dir.file(out),
                                        "--window=auto", "--epochs=1", "--threads=2"};
    command.insert(command.end(), options.begin(), options.end());
    const Finished run = run_command(command);
    EXPECT_EQ(run.status, 0) << run.err;
    return run.out;
  };
  const std::string sized = once("sized.tflite", {"--vary-size=0.1", "--dropout=0.6"});
  EXPECT_NE(sized.find("frame variation: the hand's size by a factor of up to 1.1, its place by up "
                       "to 0.75 sensor pixels"),
            std::string::npos) << sized;
  EXPECT_EQ(sized.find("dropout: "), std::string::npos) << sized;
  EXPECT_NE(sized.find("; dropout 0.6, "), std::string::npos) << sized;
  // A shift of 0 given says the classes are told apart by place: their ranges and dropout follow.
  const std::string placed = once("placed.tflite", {"--shift=0"});
  EXPECT_NE(placed.find("frame variation: the hand's size by a factor of up to 1.2, its place by up "
                        "to 0.5 sensor pixels (--shift=0: the classes are told apart by place)\n"),
            std::string::npos) << placed;
  EXPECT_NE(placed.find("dropout: 0.7 of the dense layer's inputs (--shift=0: the classes are told "
                        "apart by place)\n"),
            std::string::npos) << placed;
  EXPECT_EQ(contents(dir.file("a.tflite")), contents(dir.file("b.tflite")));
  EXPECT_NE(contents(dir.file("a.tflite")), contents(dir.file("off.tflite")));
  EXPECT_NE(contents(dir.file("shape.tflite")), contents(dir.file("a.tflite")));
  EXPECT_NE(contents(dir.file("shape.tflite")), contents(dir.file("off.tflite")));
  const Finished images = run_command({HANDGLOW_TRAIN_BIN, dir.file("images"), dir.file("i.tflite"),
                                       "--epochs=1", "--threads=1", "--vary-frames=on"});
  ASSERT_EQ(images.status, 0) << images.err;
  EXPECT_NE(images.out.find("frame files varied in the temperature domain: off (no frame files)\n"),
            std::string::npos) << images.out;
  EXPECT_EQ(images.out.find("frame variation:"), std::string::npos) << images.out;
  EXPECT_NE(images.out.find("dropout: 0.7 of the dense layer's inputs (auto: the classes are told "
                            "apart by place)\n"),
            std::string::npos) << images.out;

  // In-process: the same seed, the same variation; another seed, another; the window keeps
  // its direction.
  const RawFrame frame = session_frames(Room::warm, 1, 4)[0].quarters;
  FrameVariation variation;
  variation.on = true;
  EXPECT_EQ(vary_frame(frame, variation, 9), vary_frame(frame, variation, 9));
  EXPECT_NE(vary_frame(frame, variation, 9), vary_frame(frame, variation, 10));
  for (uint64_t seed = 0; seed < 50; ++seed) {
    const TemperatureWindow w = vary_window({24, 25}, variation, seed);
    EXPECT_LT(w.low, w.high);
    EXPECT_LE(std::abs(w.low - 24), 1);
  }
}

// --calibration=varied: variations of the validation frames stand in for another day where
// there is no other session, and join the held-out samples where there are; the temperature
// fitted is the one written into the model.
TEST(WindowAuto, CalibrationOnVariationsOfTheFrames) {
  ScratchDir dir;
  write_session_root(dir.file("cool"), Room::cool, 30, 7);
  write_session_root(dir.file("warm"), Room::warm, 30, 17);
  write_blob_root(dir.file("images"), 10, 3, 2);
  const auto train = [&](std::vector<std::string> roots, const std::string& out, const char* how) {
    roots.insert(roots.end(), {dir.file(out), "--window=auto", "--epochs=2", "--threads=2",
                               "--seed=3", std::string("--calibration=") + how});
    roots.insert(roots.begin(), HANDGLOW_TRAIN_BIN);
    return run_command(roots);
  };
  const Finished varied = train({dir.file("cool")}, "v.tflite", "varied");
  const Finished plain = train({dir.file("cool")}, "p.tflite", "pooled");
  ASSERT_EQ(varied.status, 0) << varied.err;
  ASSERT_EQ(plain.status, 0) << plain.err;
  // Each of the 22 validation samples (table above the line) is a frame varied once.
  EXPECT_NE(varied.out.find("calibration: on the validation samples and a variation of each of "
                            "their 22 frames as another day may bring it\n"),
            std::string::npos) << varied.out;
  const std::string divided = "calibration: the logits divided by ";
  const size_t at = varied.out.find(divided);
  ASSERT_NE(at, std::string::npos) << varied.out;
  const double temperature = std::stod(varied.out.substr(at + divided.size()));
  EXPECT_NE(varied.out.find(", fitted on the validation samples and their variations; ", at), std::string::npos);
  EXPECT_NE(plain.out.find("calibration: none, for it needs a session that training did not see\n"),
            std::string::npos) << plain.out;
  // The same training: the model differs by the temperature fitted, if any.
  EXPECT_GE(temperature, 1);
  EXPECT_EQ(temperature > 1, contents(dir.file("v.tflite")) != contents(dir.file("p.tflite")))
      << varied.out.substr(at, 300);

  const Finished images = run_command({HANDGLOW_TRAIN_BIN, dir.file("images"), dir.file("i.tflite"),
                                       "--epochs=1", "--threads=1", "--calibration=varied"});
  ASSERT_EQ(images.status, 0) << images.err;
  EXPECT_NE(images.out.find("calibration: none, for it needs a session that training did not see "
                            "or frames to vary\n"),
            std::string::npos) << images.out;

  // Two rooms, each session alone in its own: the folds hold out their latest 22 and 19 samples.
  const Finished sessions = train({dir.file("cool"), dir.file("warm")}, "s.tflite", "varied");
  ASSERT_EQ(sessions.status, 0) << sessions.err;
  EXPECT_NE(sessions.out.find("calibration: on the held-out samples and a variation of each of "
                              "their 41 frames as another day may bring it\n"),
            std::string::npos) << sessions.out;
}

}  // namespace
