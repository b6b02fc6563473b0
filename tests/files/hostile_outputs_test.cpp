// Outputs that are not files: every tool that writes one refuses a device, FIFO, socket or
// directory at its path (its links followed) with the path named, before anything is done,
// without waiting on a FIFO and without touching what is there. And a failed training run
// leaves the model and picture that were there before.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "process.h"
#include "sample_images.h"
#include "non_regular_files.h"

namespace fs = std::filesystem;

namespace {

// Every kind of thing at an output path that is not a regular file, each made in dir.
struct NotAFile {
  const char* name;
  const char* kind;  // as the refusal says it
};
const NotAFile kNotFiles[] = {
    {"fifo", "a FIFO"},
    {"socket", "a socket"},
    {"directory", "a directory"},
    {"null", "a character device"},        // a link to /dev/null
    {"full", "a character device"},        // a link to /dev/full
    {"link-to-fifo", "a FIFO"},
    {"own-input", "a character device"},   // a link to /proc/self/fd/0: /dev/null here
};

void make_not_files(const ScratchDir& dir) {
  ASSERT_EQ(mkfifo(dir.file("fifo").c_str(), 0644), 0);
  ASSERT_TRUE(make_socket(dir.file("socket")));
  fs::create_directory(dir.file("directory"));
  fs::create_symlink("/dev/null", dir.file("null"));
  fs::create_symlink("/dev/full", dir.file("full"));
  fs::create_symlink(dir.file("fifo"), dir.file("link-to-fifo"));
  fs::create_symlink("/proc/self/fd/0", dir.file("own-input"));
}

// What is at the path afterwards, for checking that nothing was replaced or removed.
std::string state_of(const std::string& path) {
  struct stat status{};
  if (lstat(path.c_str(), &status) != 0) return "missing";
  if (S_ISLNK(status.st_mode)) return "link to " + fs::read_symlink(path).string();
  return std::to_string(status.st_mode & S_IFMT);
}

// A command that must not block: a FIFO that waits for a reader ends it after 30 s.
std::vector<std::string> bounded(std::vector<std::string> command) {
  command.insert(command.begin(), {"timeout", "30"});
  return command;
}

class OutputNotAFile : public ::testing::TestWithParam<NotAFile> {
 protected:
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    make_not_files(*dir_);
    write_blob_root(dir_->file("root"), 6, 6, 5);
  }
  static void TearDownTestSuite() { delete dir_; }
  static ScratchDir* dir_;

  void expect_refused(const std::vector<std::string>& command, const std::string& path) {
    const std::string before = state_of(path);
    const Finished run = run_command(bounded(command));
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find("cannot write " + path + ": " + GetParam().kind), std::string::npos)
        << run.err;
    EXPECT_EQ(run.out.find("epoch"), std::string::npos) << run.out;
    EXPECT_EQ(state_of(path), before);
    EXPECT_EQ(state_of("/dev/null"), std::to_string(S_IFCHR));
    EXPECT_EQ(state_of("/dev/full"), std::to_string(S_IFCHR));
  }
};

ScratchDir* OutputNotAFile::dir_ = nullptr;

TEST_P(OutputNotAFile, TheTrainersModelIsRefused) {
  const std::string path = dir_->file(GetParam().name);
  expect_refused({HANDGLOW_TRAIN_BIN, dir_->file("root"), path, "--png=" + dir_->file("m.png")},
                 path);
}

TEST_P(OutputNotAFile, TheTrainersPictureIsRefused) {
  const std::string path = dir_->file(GetParam().name);
  expect_refused({HANDGLOW_TRAIN_BIN, dir_->file("root"), dir_->file("m.tflite"), "--png=" + path},
                 path);
}

TEST_P(OutputNotAFile, TheRecordingIsRefused) {
  const std::string path = dir_->file(GetParam().name);
  expect_refused(sim_command({}, {HANDGLOW_RECORD_BIN, "--frames=2", path}), path);
}

INSTANTIATE_TEST_SUITE_P(Kinds, OutputNotAFile, ::testing::ValuesIn(kNotFiles),
                         [](const auto& test) {
                           std::string name = test.param.name;
                           std::erase(name, '-');
                           return name;
                         });

// A run that fails after training, and one whose picture cannot be written, leave the model
// and picture of the run before; no temporary file stays.
class FailedTraining : public ::testing::Test {
 protected:
  void SetUp() override {
    write_blob_root(dir_.file("root"), 6, 6, 7);
    write_file(dir_.file("m.tflite"), "the older model");
    write_file(dir_.file("m.png"), "the older picture");
  }
  void expect_old_files_kept(const Finished& run) {
    EXPECT_EQ(run.status, 1) << run.err;
    EXPECT_NE(run.err.find(dir_.file("m.tflite") + " left as it was"), std::string::npos) << run.err;
    EXPECT_EQ(read_file(dir_.file("m.tflite")), "the older model");
    EXPECT_EQ(read_file(dir_.file("m.png")), "the older picture");
    for (const auto& entry : fs::directory_iterator(dir_.path())) {
      EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos) << entry.path();
    }
  }
  ScratchDir dir_;
};

TEST_F(FailedTraining, AModelThatFailsItsCheckLeavesTheOlderOne) {
  const Finished run = run_command({HANDGLOW_TRAIN_BIN, dir_.file("root"), dir_.file("m.tflite"),
                                    "--epochs=1", "--threads=1", "--learning-rate=1e30"});
  EXPECT_NE(run.err.find("does not score as the trained network"), std::string::npos) << run.err;
  expect_old_files_kept(run);
}

TEST_F(FailedTraining, APictureThatCannotBeWrittenLeavesBothOlderFiles) {
  // A file size limit that the model fits within and the picture does not: the picture's
  // write fails as on a disk that fills up after the model (SIGXFSZ left as a shell leaves it).
  const Finished run = run_command(
      {"bash", "-c", "ulimit -f 48; exec \"$@\"", "train", HANDGLOW_TRAIN_BIN,
       dir_.file("root"), dir_.file("m.tflite"), "--epochs=1", "--threads=1"});
  EXPECT_NE(run.err.find("cannot write " + dir_.file("m.png")), std::string::npos) << run.err;
  expect_old_files_kept(run);
}

// A report that cannot be written (a full disk, or a reader gone with SIGPIPE ignored) keeps
// the model, picture and fold models of the run before: the run fails with status 1.
TEST_F(FailedTraining, AReportThatCannotBeWrittenLeavesTheOlderFiles) {
  write_blob_root(dir_.file("other"), 6, 6, 8);
  fs::create_directory(dir_.file("folds"));
  write_file(dir_.file("folds/fold-1.tflite"), "an older fold model");
  const std::vector<std::string> roots[] = {{dir_.file("root")}, {dir_.file("root"), dir_.file("other")}};
  for (const auto& given : roots) {
    SCOPED_TRACE(given.size());
    std::vector<std::string> command = {"bash", "-c", "exec \"$@\" >/dev/full", "train", HANDGLOW_TRAIN_BIN};
    command.insert(command.end(), given.begin(), given.end());
    command.insert(command.end(), {dir_.file("m.tflite"), "--epochs=1", "--threads=1"});
    if (given.size() > 1) command.push_back("--fold-models=" + dir_.file("folds"));
    const Finished run = run_command(command);
    EXPECT_TRUE(run.err.ends_with("handglow-train: cannot write standard output: No space left on device; " +
                                  dir_.file("m.tflite") + " left as it was\n")) << run.err;
    expect_old_files_kept(run);
    EXPECT_EQ(read_file(dir_.file("folds/fold-1.tflite")), "an older fold model");
  }
}

// The model's path among the samples it trains on, or the same as the picture's.
TEST(TrainOutputs, NeitherAmongTheSamplesNorOneForBoth) {
  ScratchDir dir;
  write_blob_root(dir.file("sr"), 4, 2, 3);
  const std::string sample = dir.file("sr/0/1000.jpg");
  const std::string before = read_file(sample);
  struct Case {
    std::vector<std::string> outputs;
    std::string message;
  };
  const Case cases[] = {
      {{sample}, "cannot write " + sample + ": it lies in " + dir.file("sr/0") +
                     ", a class directory of the samples; write it elsewhere"},
      {{dir.file("sr/./1/new.tflite")}, "a class directory of the samples"},
      {{dir.file("m.tflite"), "--png=" + dir.file("sr/1/m.png")}, "a class directory of the samples"},
      {{dir.file("m.tflite"), "--png=" + dir.file("sr/../m.tflite")},
       "the model and its picture (--png) need two different paths"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> command = {HANDGLOW_TRAIN_BIN, dir.file("sr")};
    command.insert(command.end(), c.outputs.begin(), c.outputs.end());
    const Finished run = run_command(command);
    EXPECT_EQ(run.status, 1) << c.outputs[0];
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.out.find("epoch"), std::string::npos);
  }
  EXPECT_EQ(read_file(sample), before);
}

}  // namespace
