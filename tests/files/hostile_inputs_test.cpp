// Inputs that are not files or that claim too much: the frame readers (handglow-window,
// handglow-sim's --sequence, --grid and --hands) refuse anything but a regular file by its
// name, without reading or waiting on it; handglow-eval and handglow-train name every entry of
// a class directory that they skip, special files and pictures too large by their headers
// included, with the names printed escaped.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "probe_models.h"
#include "process.h"
#include "non_regular_files.h"

namespace fs = std::filesystem;

namespace {

// command within a time and, but under AddressSanitizer (whose shadow memory needs terabytes
// of address space), an address-space limit: a reader that read /dev/zero would fail there
// rather than fill the machine's memory.
std::vector<std::string> bounded(const std::vector<std::string>& command, const char* bytes) {
  std::vector<std::string> run = {"timeout", "60"};
#if !defined(__SANITIZE_ADDRESS__)
  run.insert(run.end(), {"prlimit", std::string("--as=") + bytes, "--"});
#else
  (void)bytes;
#endif
  run.insert(run.end(), command.begin(), command.end());
  return run;
}

struct Special {
  const char* name;
  const char* why;  // after "PATH: "
};
const Special kSpecials[] = {
    {"directory", "is a directory, not a file"},
    {"fifo", "is a FIFO, not a file"},
    {"socket", "is a socket, not a file"},
    {"zero", "is a character device, not a file"},     // a link to /dev/zero
    {"random", "is a character device, not a file"},   // a link to /dev/urandom
    {"dangling", "is a symbolic link to nothing"},
    {"loop", "is a symbolic link that loops"},
    {"memory", "cannot be read: Input/output error"},  // a link to /proc/self/mem
};

void make_specials(const ScratchDir& dir) {
  fs::create_directory(dir.file("directory"));
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  ASSERT_TRUE(make_socket(dir.file("socket")));
  fs::create_symlink("/dev/zero", dir.file("zero"));
  fs::create_symlink("/dev/urandom", dir.file("random"));
  fs::create_symlink(dir.file("nothing"), dir.file("dangling"));
  fs::create_symlink(dir.file("loop"), dir.file("loop"));
  fs::create_symlink("/proc/self/mem", dir.file("memory"));
}

class FrameReaderInput : public ::testing::TestWithParam<Special> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    make_specials(*dir_);
  }
  static void TearDownTestSuite() { delete dir_; }
  static ScratchDir* dir_;

  // Refused at once with the file and the reason named (a FIFO would block a reader until the
  // time limit; /dev/zero would fill the memory).
  void expect_refused(const std::vector<std::string>& command, int status) {
    const Finished run = run_command(bounded(command, "2000000000"));
    EXPECT_EQ(run.status, status) << run.err;
    EXPECT_NE(run.err.find(dir_->file(GetParam().name) + ": " + GetParam().why), std::string::npos)
        << run.err;
  }
};

ScratchDir* FrameReaderInput::dir_ = nullptr;

TEST_P(FrameReaderInput, HandglowWindowRefusesIt) {
  expect_refused({HANDGLOW_WINDOW_BIN, dir_->file(GetParam().name)}, 1);
}

TEST_P(FrameReaderInput, TheSimulatorRefusesItAsEveryKindOfScene) {
  for (const char* option : {"--sequence=", "--grid=", "--hands="}) {
    SCOPED_TRACE(option);
    expect_refused({sim_bin(), option + dir_->file(GetParam().name), "--", "true"}, 2);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, FrameReaderInput, ::testing::ValuesIn(kSpecials),
                         [](const auto& test) { return std::string(test.param.name); });

// A frame file of one endless line is refused at its bound, not read into memory.
TEST(FrameReaderBounds, AnEndlessLineIsRefusedAtItsBound) {
  ScratchDir dir;
  write_file(dir.file("one-line"), std::string(8 << 20, '1'));
  const Finished run = run_command(bounded({HANDGLOW_WINDOW_BIN, dir.file("one-line")}, "900000000"));
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "handglow-window: " + dir.file("one-line") +
                         ":1: the line is longer than 4096 bytes\n");
}

// A 40x40 JPEG whose header claims 30000x30000, a 16-bit PNG, every special kind of entry,
// and a name with a newline that reads as a line of the tool's own.
TEST(ClassDirectoryEntries, EveryOneSkippedIsNamedEscaped) {
  ScratchDir dir;
  const std::string class_dir = dir.file("root/0");
  fs::create_directories(class_dir);
  const cv::Mat black(40, 40, CV_8UC1, cv::Scalar(0));
  ASSERT_TRUE(cv::imwrite(class_dir + "/1000.png", black));
  std::vector<uchar> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", black, jpeg));
  for (size_t at = 0; at + 8 < jpeg.size(); ++at) {  // the frame header (SOF0): its height and width
    if (jpeg[at] == 0xFF && jpeg[at + 1] == 0xC0) {
      jpeg[at + 5] = 30000 >> 8, jpeg[at + 6] = 30000 & 0xFF, jpeg[at + 7] = 30000 >> 8,
      jpeg[at + 8] = 30000 & 0xFF;
      break;
    }
  }
  write_file(class_dir + "/huge.jpg", std::string(jpeg.begin(), jpeg.end()));
  ASSERT_TRUE(cv::imwrite(class_dir + "/deep.png", cv::Mat(400, 400, CV_16UC1, cv::Scalar(7))));
  ASSERT_EQ(mkfifo((class_dir + "/fifo").c_str(), 0644), 0);
  ASSERT_TRUE(make_socket(class_dir + "/socket"));
  fs::create_symlink("/dev/zero", class_dir + "/zero");
  fs::create_symlink(class_dir + "/nothing", class_dir + "/dangling");
  fs::create_symlink(class_dir + "/loop", class_dir + "/loop");
  write_file(class_dir + "/x\noverall accuracy: 100 of 100 (100.0%)\x1b[2J", "\x01 not a picture");
  fs::create_directories(class_dir + "/take-2");  // a directory inside a class: not read
  ASSERT_TRUE(lookup_model({one_hot(0)}, {0}).write(dir.file("m.tflite")));

  const Finished run =
      run_command(bounded({HANDGLOW_EVAL_BIN, dir.file("m.tflite"), dir.file("root")}, "2000000000"));
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string skip = "handglow-eval: warning: skipping " + class_dir + "/";
  for (const std::string& line : {
           skip + "huge.jpg: a 30000x30000 image with 1 channel of 8 bits by its header, 40x40 "
                  "with one 8-bit channel expected",
           skip + "deep.png: a 400x400 image with 1 channel of 16 bits by its header, 40x40 with "
                  "one 8-bit channel expected",
           skip + "fifo: a FIFO, not a file", skip + "socket: a socket, not a file",
           skip + "zero: a character device, not a file",
           skip + "dangling: a symbolic link to nothing",
           skip + "loop: a symbolic link that loops",
           skip + "x\\noverall accuracy: 100 of 100 (100.0%)\\x1b[2J: not a readable image",
           "handglow-eval: skipping directory " + class_dir +
               "/take-2: a directory inside a class directory, whose files are not read",
           std::string("handglow-eval: warning: 8 damaged or unreadable file(s) skipped")}) {
    EXPECT_NE(run.err.find(line + "\n"), std::string::npos) << line << "\n" << run.err;
  }
  EXPECT_EQ(run.err.find("\noverall"), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("overall accuracy: "), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("1 samples in 1 session(s)"), std::string::npos) << run.out;
}

// A sample JPEG cut short decodes without a word, its missing rows filled in: each is named and
// skipped, whatever the cut, while a whole one followed by padding or a trailer is read. Hidden files (capture's
// half-written temporaries among them) are not read at all, as ls does not show them.
TEST(ClassDirectoryEntries, AJpegCutShortIsSkippedAndHiddenFilesAreNotRead) {
  ScratchDir dir;
  const std::string class_dir = dir.file("root/0");
  fs::create_directories(class_dir);
  cv::Mat silhouette(40, 40, CV_8UC1, cv::Scalar(255));
  silhouette(cv::Rect(12, 12, 16, 16)).setTo(0);
  std::vector<uchar> jpeg;
  ASSERT_TRUE(cv::imencode(".jpg", silhouette, jpeg));
  const std::string whole(jpeg.begin(), jpeg.end());
  write_file(class_dir + "/1000.jpg", whole);
  write_file(class_dir + "/999.jpg", whole + std::string(16, '\0'));
  write_file(class_dir + "/998.jpg", whole + "a trailer\n");
  const std::vector<size_t> cuts = {1, 2, 20, 100, 200};
  for (const size_t cut : cuts) {
    write_file(class_dir + "/cut" + std::to_string(cut) + ".jpg", whole.substr(0, whole.size() - cut));
  }
  write_file(class_dir + "/.998.jpg.tmp-Ab3dEf", whole.substr(0, whole.size() / 2));
  write_file(class_dir + "/.hidden.jpg", whole);
  ASSERT_TRUE(lookup_model({one_hot(0)}, {0}).write(dir.file("m.tflite")));

  const Finished run = run_command({HANDGLOW_EVAL_BIN, dir.file("m.tflite"), dir.file("root")});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const size_t cut : cuts) {
    const std::string line = "handglow-eval: warning: skipping " + class_dir + "/cut" +
                             std::to_string(cut) +
                             ".jpg: a JPEG cut short: no end-of-image marker follows its picture data\n";
    EXPECT_NE(run.err.find(line), std::string::npos) << line << run.err;
  }
  EXPECT_NE(run.err.find("handglow-eval: warning: 5 damaged or unreadable file(s) skipped\n"),
            std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("/."), std::string::npos) << run.err;
  EXPECT_NE(run.out.find("3 samples in 1 session(s)"), std::string::npos) << run.out;
}

}  // namespace
