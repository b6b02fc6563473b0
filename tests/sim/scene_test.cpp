/*
 * Checks the two readers of temperature files, one for a grid of eight rows and one for a sequence
 * with a frame on each line. The fixture's write() puts a text into a temporary file and hands
 * back its path for the reader, and TearDown removes the files after the test. Refusals are
 * compared as whole messages, path included.
 */
#include "scene.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class SceneFile : public ::testing::Test {
 protected:
  // mkstemp fills in the X's in place, so `path` has to be a writable array. The ofstream is a
  // temporary: it closes, and so flushes, at the end of its statement, before a reader opens the
  // file.
  std::string write(const std::string& text) {
    char path[] = "/tmp/scene-XXXXXX";
    const int file = mkstemp(path);
    EXPECT_GE(file, 0);
    close(file);
    std::ofstream(path) << text;
    paths_.push_back(path);
    return path;
  }
  void TearDown() override {
    for (const auto& path : paths_) unlink(path.c_str());
  }
  std::vector<std::string> paths_;
};

std::string rows(int count, const std::string& row) {
  std::string text;
  for (int i = 0; i < count; ++i) text += row + "\n";
  return text;
}

const std::string kRow = "20 20 20 20 20 20 20 20";

TEST_F(SceneFile, GridIsEightRowsOfEight) {
  const Scene scene =
      read_grid_file(write("# a warm pixel top right\n20 20 20 20 20 20 20 30.5\n\n" + rows(7, kRow)));
  ASSERT_EQ(scene.frames.size(), 1u);
  // Pixels run row by row: 7 is the end of the first row and 8 the start of the second. The
  // comment and the blank line in the text count as no row.
  EXPECT_EQ(scene.frames[0][7], 30.5);
  EXPECT_EQ(scene.frames[0][8], 20);
}

TEST_F(SceneFile, SequenceIsOneFrameALine) {
  std::string frame;
  // Values repeat after 30, so pixel 29 holds 29 and pixel 30 holds 0 again.
  for (int i = 0; i < 64; ++i) frame += std::to_string(i % 30) + " ";
  const Scene scene = read_sequence_file(write(frame + "\n" + frame + "  # again\n"));
  ASSERT_EQ(scene.frames.size(), 2u);
  EXPECT_EQ(scene.frames[1][29], 29);
}

TEST_F(SceneFile, RefusesWhatItCannotUse) {
  const struct {
    bool grid;
    std::string text;
    std::string reason;
  } cases[] = {
      {true, rows(7, kRow), "a grid has 8 rows, this one 7"},
      {true, rows(9, kRow), ":9: a grid has 8 rows; this is a ninth"},
      {true, "20 20\n" + rows(7, kRow), ":1: a grid row holds 8 temperatures, this one 2"},
      {true, rows(7, kRow) + "20 20 20 warm 20 20 20 20\n", ":8: \"warm\" is not a temperature"},
      {true, rows(7, kRow) + "20 20 20 600 20 20 20 20\n",
       ":8: 600 lies outside the sensor's range of -512 to 511.75 degrees"},
      {true, rows(7, kRow) + "20 20 20 nan 20 20 20 20\n", ":8: \"nan\" is not a temperature"},
      {false, "# nothing\n", "holds no frame"},
      {false, kRow + "\n", ":1: a frame holds 64 temperatures, this one 8"},
  };
  for (const auto& c : cases) {
    const std::string path = write(c.text);
    try {
      c.grid ? read_grid_file(path) : read_sequence_file(path);
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const std::runtime_error& error) {
      // A reason that starts with a colon carries a line number and follows the path directly, as
      // in path:9: and so on; a reason about the whole file is set off by a colon and a space.
      EXPECT_EQ(error.what(), path + (c.reason[0] == ':' ? "" : ": ") + c.reason);
    }
  }
  try {
    read_grid_file("/nonexistent/grid");
    ADD_FAILURE() << "read a missing file";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "/nonexistent/grid: cannot be read: No such file or directory");
  }
}

}  // namespace
