// Frame files: what the reader accepts from the recorder and from other tools, and what it
// refuses, with the file and line named.
#include "frame_file.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

namespace {

// A line of count copies of value, joined by comma.
std::string frame_text(const std::string& value, int count = 64, const std::string& comma = ",") {
  std::string line;
  for (int n = 0; n < count; ++n) line += (n ? comma : "") + value;
  return line;
}

// A file of the test's own, removed at its end: two runs of the suite at once never share one.
class ScratchFile {
 public:
  ScratchFile() : path_(::testing::TempDir() + "frames-XXXXXX") {
    const int made = mkstemp(path_.data());
    if (made >= 0) close(made);
  }
  ~ScratchFile() { std::remove(path_.c_str()); }
  const std::string& path() const { return path_; }
  void write(const std::string& text) const {
    FILE* file = fopen(path_.c_str(), "wb");
    ASSERT_TRUE(file);
    fwrite(text.data(), 1, text.size(), file);
    fclose(file);
  }

 private:
  std::string path_;
};

TEST(FrameFile, ReadsWhatTheWriterWrites) {
  RawFrame frame;
  for (int n = 0; n < 64; ++n) frame[n] = (n - 32) * 37;  // -1184 .. 1147 quarters, all steps
  frame[0] = kLowestQuarters;
  frame[63] = kHighestQuarters;
  frame[1] = -1;  // -0.25: a minus sign before a whole part of 0
  const std::string line = format_frame(frame);
  EXPECT_EQ(line.substr(0, 17), "-512,-0.25,-277.5");
  const auto frames = parse_frame_text("# a comment\n\n" + line + "\n" + line, "f");
  ASSERT_EQ(frames.size(), 2u);  // the last line without newline but whole is a frame
  EXPECT_EQ(frames[0].line, 3);
  EXPECT_EQ(frames[1].line, 4);
  EXPECT_EQ(frames[0].quarters, frame);
  EXPECT_EQ(frames[1].quarters, frame);
}

TEST(FrameFile, AcceptsWhatOtherToolsWriteWhenItIsUnambiguous) {
  const struct {
    std::string text;
    int quarters;  // of every pixel
  } cases[] = {
      {frame_text("22.3") + "\n", 89},              // between steps: to the nearest
      {frame_text("22.374") + "\n", 89},
      {frame_text("22.376") + "\n", 90},
      {frame_text("22", 64, " , ") + "\r\n", 88},   // blanks around commas, CRLF
      {frame_text("22") + "\r\r\n", 88},             // CRLF made CRLF again
      {frame_text("+22.5", 64, ",\t") + ",\n", 90}, // a sign, tabs, a trailing comma
      {frame_text("22.5", 64, "  ") + "  # blank-separated\n", 90},
      {"  " + frame_text("-0.1") + "\n", 0},
      {"\xEF\xBB\xBF" + frame_text("22") + "\n", 88},  // a byte-order mark
      {frame_text("511.75") + "\n", kHighestQuarters},
      {frame_text("-512.0") + "\n", kLowestQuarters},
  };
  for (const auto& c : cases) {
    const auto frames = parse_frame_text(c.text, "f");
    ASSERT_EQ(frames.size(), 1u) << c.text;
    for (int q : frames[0].quarters) ASSERT_EQ(q, c.quarters) << c.text;
  }
}

// Each refusal names the file and line, in a file and in text already read alike; what is no
// text of lines, or a spreadsheet's own format, is named for what it is, with what to do.
TEST(FrameFile, RefusesNamingFileAndLine) {
  const std::string good = frame_text("20") + "\n";
  const std::string cr = "its lines end in a bare CR (a carriage return without a newline, as "
                         "classic Mac OS wrote them): make them newlines (mac2unix FILE, of the "
                         "dos2unix package)";
  const std::string spreadsheet = ", as a spreadsheet writes where the decimal mark is a comma: "
                                  "write them comma-separated with a decimal point, 22.25,22,21.75 "
                                  "(sed 's/,/./g; s/;/,/g' FILE > NEW does)";
  std::string cr_frames = "# handglow-record\r";
  for (int n = 0; n < 30; ++n) cr_frames += frame_text("20") + "\r";  // past 4096 bytes
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"", "rec: is empty"},
      {"# only a comment\n\n", "rec: holds no frame"},
      {good + frame_text("20", 63) + "\n", "rec:2: a frame holds 64 temperatures, this one 63"},
      {good + frame_text("20", 65) + "\n", "rec:2: a frame holds 64 temperatures, this one 65"},
      {good + frame_text("20", 40), "rec:2: the last line is cut short: 40 of 64 temperatures and no newline"},
      {good + "20,warm" + frame_text("20", 62).insert(0, ",") + "\n", "rec:2: \"warm\" is not a temperature"},
      {"20,,20" + frame_text("20", 61).insert(0, ",") + "\n", "rec:1: a value is missing between two commas"},
      {frame_text("nan") + "\n", "rec:1: \"nan\" is not a temperature"},
      {frame_text("inf") + "\n", "rec:1: \"inf\" is not a temperature"},
      {frame_text("0x10") + "\n", "rec:1: \"0x10\" is not a temperature"},
      {frame_text("20 5") + "\n", "rec:1: \"20 5\" is not a temperature"},
      {frame_text("511.8") + "\n", "rec:1: 511.8 lies outside the sensor's range of -512 to 511.75 degrees"},
      {frame_text("-512.01") + "\n", "rec:1: -512.01 lies outside the sensor's range of -512 to 511.75 degrees"},
      {frame_text("1e999") + "\n", "rec:1: 1e999 lies outside the sensor's range of -512 to 511.75 degrees"},
      {frame_text("1e-400") + "\n",
       "rec:1: 1e-400 is too close to 0 to be read as a number; the sensor reads steps of 0.25 degrees"},
      {"#" + std::string(5000, 'x') + "\n" + good, "rec:1: the line is longer than 4096 bytes"},
      {"\x1b[2J" + frame_text("20") + "\n", "rec:1: \"\\x1b[2J20\" is not a temperature"},
      {"# handglow-record\r" + frame_text("20") + "\r", "rec:1: " + cr},
      {cr_frames, "rec:1: " + cr},
      {std::string("\xFF\xFE" "2\0" "0\0" "\n\0", 8),
       "rec:1: UTF-16 text, as Windows PowerShell's > and Notepad's \"Unicode\" write it: save it "
       "as UTF-8 (iconv -f UTF-16 -t UTF-8 FILE > NEW)"},
      {good + good + "20,2" + std::string(300, '\0'),
       "rec:3: NUL bytes where text should be, as a crash or an interrupted copy leaves at a "
       "file's end: the 2 line(s) before them are whole (head -n 2 FILE > NEW keeps them)"},
      {good + std::string(8192, '\0'),
       "rec:2: NUL bytes where text should be, as a crash or an interrupted copy leaves at a "
       "file's end: the 1 line(s) before them are whole (head -n 1 FILE > NEW keeps them)"},
      {std::string(100, '\0'),
       "rec:1: NUL bytes where text should be, as a crash or an interrupted copy leaves at a "
       "file's end: no whole line comes before them"},
      {good + frame_text("20,5", 64, ";") + "\n",
       "rec:2: the values are separated by ';'" + spreadsheet},
      {frame_text("20.5", 64, ";") + "\n", "rec:1: the values are separated by ';'" + spreadsheet},
      {frame_text("20,5", 64, "\t") + "\n",
       "rec:1: the values are separated by blanks and hold decimal commas (22,25)" + spreadsheet},
      // A comma that ends or starts such a line separates nothing: the decimal commas still tell.
      {frame_text("20,5", 64, "\t") + ",\n",
       "rec:1: the values are separated by blanks and hold decimal commas (22,25)" + spreadsheet},
      {"," + frame_text("-1,5", 64, " ") + "\n",
       "rec:1: the values are separated by blanks and hold decimal commas (22,25)" + spreadsheet},
      // A comma missing is not taken for a decimal comma, whether or not a blank follows the others.
      {"20 20," + frame_text("20", 62) + "\n", "rec:1: a frame holds 64 temperatures, this one 63"},
      {"20 20, " + frame_text("20", 62, ", ") + "\n", "rec:1: a frame holds 64 temperatures, this one 63"},
  };
  ScratchFile file;
  for (const auto& c : cases) {
    try {
      parse_frame_text(c.text, "rec");
      ADD_FAILURE() << "accepted: " << c.text;
    } catch (const FrameFileError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
    file.write(c.text);
    try {
      read_frame_file(file.path());
      ADD_FAILURE() << "read: " << c.text;
    } catch (const FrameFileError& error) {
      EXPECT_EQ(error.what(), file.path() + c.message.substr(3));
    }
  }
  EXPECT_THROW(read_frame_file("/nonexistent/rec"), FrameFileError);
}

// A file of more frames than a recording of hours, or larger than such a file, is refused
// before it is held in memory; one of the most frames is read, streamed a line at a time.
TEST(FrameFile, ReadsWithinBounds) {
  const std::string line = frame_text("0") + "\n";
  // A name of its own: two runs of the suite at once must not write one file.
  std::string path = ::testing::TempDir() + "frames-bound-XXXXXX";
  const int made = mkstemp(path.data());
  ASSERT_GE(made, 0) << path;
  close(made);
  std::string text;
  text.reserve(line.size() * (kMaxFrames + 1));
  for (int n = 0; n < kMaxFrames; ++n) text += line;
  FILE* file = fopen(path.c_str(), "w");
  ASSERT_TRUE(file);
  fwrite(text.data(), 1, text.size(), file);
  fclose(file);
  EXPECT_EQ(read_frame_file(path).size(), static_cast<size_t>(kMaxFrames));
  file = fopen(path.c_str(), "a");
  fputs(line.c_str(), file);
  fclose(file);
  try {
    read_frame_file(path);
    ADD_FAILURE() << "a file of more frames read";
  } catch (const FrameFileError& error) {
    EXPECT_EQ(error.what(), path + ":" + std::to_string(kMaxFrames + 1) +
                                ": a frame file holds at most 100000 frames (2 h 46 min at the "
                                "sensor's pace); split it into several");
  }
  // Comments count for the size: a file above the bound is refused by its size alone.
  ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(kMaxFrameFileBytes) + 1), 0);
  try {
    read_frame_file(path);
    ADD_FAILURE() << "a larger file read";
  } catch (const FrameFileError& error) {
    EXPECT_EQ(error.line(), 0);
    EXPECT_NE(std::string(error.what()).find("a frame file is at most"), std::string::npos);
  }
  std::remove(path.c_str());
}

TEST(FrameFile, TellsTextFromImagesByContent) {
  EXPECT_TRUE(looks_like_text("# handglow-record\n20,20"));
  EXPECT_TRUE(looks_like_text(""));
  EXPECT_TRUE(looks_like_text("# 0.25 \xC2\xB0" "C\r\n"));  // UTF-8 in a comment
  EXPECT_FALSE(looks_like_text("\xFF\xD8\xFF\xE0"));
  EXPECT_FALSE(looks_like_text("\x89PNG\r\n\x1A\n"));
  EXPECT_FALSE(looks_like_text(std::string("20,\0", 4)));
  EXPECT_TRUE(looks_like_text(std::string("\xFF\xFE" "2\0", 4)));  // UTF-16, named by the reader
}

}  // namespace
