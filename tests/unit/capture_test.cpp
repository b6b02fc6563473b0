#include "capture.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <opencv2/imgcodecs.hpp>
#include <string>
#include <vector>

#include "whole_sample.h"

namespace fs = std::filesystem;

namespace {

// The moments of a sample's write at which the signal test raises a signal: the program's calls
// of write and rename reach these first (the test's own definitions take precedence over the C
// library's), and pass through to the system otherwise.
enum class Moment { none, before_write, mid_write, before_rename, after_rename };
Moment signal_moment = Moment::none;
int signal_to_raise = 0;

// Renames of a sample whose bytes had not been put on disk yet: after a power cut such a name
// can hold a file of no bytes.
bool bytes_unsynced = false;
int renames_before_sync = 0;
int sync_error = 0;  // what fdatasync fails with, 0 for none

}  // namespace

// Noted, not passed on: the tests' files need not outlive a power cut, and a thousand syncs a
// capture would make the tests slow. A descriptor that is not open still fails as it would.
extern "C" int fdatasync(int file) {
  if (sync_error != 0) {
    errno = sync_error;
    return -1;
  }
  bytes_unsynced = false;
  return fcntl(file, F_GETFD) < 0 ? -1 : 0;
}

extern "C" int fsync(int file) { return fdatasync(file); }

// The moments are those of a sample's bytes: what the process says on standard error is left be.
extern "C" ssize_t write(int file, const void* bytes, size_t size) {
  if (file == STDERR_FILENO) return syscall(SYS_write, file, bytes, size);
  if (file != STDOUT_FILENO) bytes_unsynced = true;
  if (signal_moment == Moment::before_write) raise(signal_to_raise);
  if (signal_moment == Moment::mid_write && size > 1) {
    syscall(SYS_write, file, bytes, size / 2);
    raise(signal_to_raise);
  }
  return syscall(SYS_write, file, bytes, size);
}

extern "C" int rename(const char* from, const char* to) noexcept {
  if (bytes_unsynced) ++renames_before_sync;
  if (signal_moment == Moment::before_rename) raise(signal_to_raise);
  const int result = renameat(AT_FDCWD, from, AT_FDCWD, to);
  if (signal_moment == Moment::after_rename) raise(signal_to_raise);
  return result;
}

namespace {

// The signals end the tests' children as they end handglow, even when whoever started the
// tests ignored them (as a shell does for a command put in the background).
const bool kSignalsAtDefault = [] {
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) signal(signal_number, SIG_DFL);
  return true;
}();

constexpr int kNoKey = -1;  // what cv::waitKeyEx gives when no key was pressed

// Each test works in a fresh directory, where "./thermal_image" is its own.
class Capture : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/capture-test-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  // Runs passes until the capture started by key has written its 1001 files; returns what
  // was printed on standard output.
  std::string capture(int key, const cv::Mat& silhouette) {
    ::testing::internal::CaptureStdout();
    capture_step(key, true, silhouette);
    for (int pass = 2; pass <= 1001; ++pass) capture_step(kNoKey, true, silhouette);
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
  }

  static cv::Mat grey(int level) { return cv::Mat(40, 40, CV_8UC1, cv::Scalar(level)); }

  // Runs body in a child process with its output in the files "out" and "err" here; returns
  // the child's wait status.
  template <typename Body>
  static int in_child(Body body) {
    fflush(stdout);
    fflush(stderr);
    const pid_t pid = fork();
    if (pid == 0) {
      if (!freopen("out", "w", stdout) || !freopen("err", "w", stderr)) _exit(99);
      setvbuf(stdout, nullptr, _IONBF, 0);
      setvbuf(stderr, nullptr, _IONBF, 0);
      body();
      _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return status;
  }

  static std::string text_of(const std::string& path) {
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }

  // The passes of one whole capture by key, every pass the same picture.
  static void capture_quietly(int key, const cv::Mat& silhouette) {
    capture_step(key, true, silhouette);
    for (int pass = 2; pass <= 1001; ++pass) capture_step(kNoKey, true, silhouette);
  }

  // What a child's capture by key printed when not one of its samples could be written.
  static void expect_none_written(char key, const std::string& reason) {
    const std::string dir = std::string("./thermal_image/") + key;
    EXPECT_EQ(text_of("out"), "\n  write to path = [" + dir + "]  \n\n write image failed: 1001 of "
                              "1001 samples not written to [" + dir + "]\n");
    EXPECT_EQ(text_of("err"), "handglow: cannot write " + dir + "/1000.jpg: " + reason + "\n");
  }

  fs::path dir_, previous_;
};

TEST_F(Capture, WritesThousandAndOneFilesCountingDown) {
  create_sample_root();
  const cv::Mat black = grey(0);
  ::testing::internal::CaptureStdout();
  capture_step('a', true, black);
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n  write to path = [./thermal_image/a]  \n");
  EXPECT_TRUE(fs::exists("thermal_image/a/1000.jpg"));

  ::testing::internal::CaptureStdout();
  for (int pass = 2; pass <= 999; ++pass) capture_step(pass % 2 ? 'b' : kNoKey, true, black);
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");  // keys are not looked at
  EXPECT_TRUE(fs::exists("thermal_image/a/2.jpg"));
  EXPECT_FALSE(fs::exists("thermal_image/a/1.jpg"));

  // The completion line comes with 1.jpg, one pass before the last file.
  ::testing::internal::CaptureStdout();
  capture_step(kNoKey, true, black);
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "\n write image ok!!\n");
  EXPECT_FALSE(fs::exists("thermal_image/a/0.jpg"));
  capture_step(kNoKey, true, black);
  EXPECT_TRUE(fs::exists("thermal_image/a/0.jpg"));
  EXPECT_FALSE(fs::exists("thermal_image/b"));
  EXPECT_EQ(std::distance(fs::directory_iterator("thermal_image/a"), fs::directory_iterator()),
            1001);
  for (int n = 0; n <= 1000; ++n) {
    ASSERT_TRUE(is_whole_sample("thermal_image/a/" + std::to_string(n) + ".jpg", black));
  }

  // Idle again: no key, no file.
  capture_step(kNoKey, true, black);
  EXPECT_EQ(std::distance(fs::directory_iterator("thermal_image/a"), fs::directory_iterator()),
            1001);
}

// A power cut soon after a capture leaves every sample whole or as it was: each one's bytes are
// on disk before it takes its name.
TEST_F(Capture, EachSampleIsOnDiskBeforeItTakesItsName) {
  create_sample_root();
  renames_before_sync = 0;
  capture('a', grey(255));
  EXPECT_TRUE(is_whole_sample("thermal_image/a/0.jpg", grey(255)));
  EXPECT_EQ(renames_before_sync, 0);
}

TEST_F(Capture, KeysUpToLowerCaseGStartACapture) {
  for (unsigned char key : {'g', 'A', '0', ' ', '\r', '\x1b', '\x01'}) {
    const std::string out = capture(key, grey(255));
    EXPECT_EQ(out, "\n  write to path = [./thermal_image/" + std::string(1, key) +
                       "]  \n\n write image ok!!\n")
        << int{key};
    EXPECT_TRUE(fs::exists("thermal_image/" + std::string(1, key) + "/0.jpg")) << int{key};
  }
  // The sample root is made when it is missing, as in recognition mode.
  EXPECT_TRUE(fs::is_directory("thermal_image"));
}

TEST_F(Capture, OtherKeysStartNothing) {
  ::testing::internal::CaptureStdout();
  // Characters above 'g' and 0x00; then keys that are not characters, as Qt's highgui gives
  // them (X keysyms), whose low byte is a starting character: Home, Left, Up, Right, Down,
  // Page Up, Page Down, End, Insert, Print, Menu, Eisu_toggle, Hangul, Hangul_Hanja, Pause,
  // Scroll_Lock; a code just past the characters; and a Latin-1 letter as a negative code.
  for (int key : std::initializer_list<int>{
           'h', 'z', 0x7f, 0x80, 0xfe, 0xff, 0x00, 0xff50, 0xff51, 0xff52, 0xff53, 0xff54,
           0xff55, 0xff56, 0xff57, 0xff63, 0xff61, 0xff67, 0xff30, 0xff31, 0xff34, 0xff13,
           0xff14, 0x100, 0x161, 0x1001e9e, static_cast<int>(0xffffffc4), -2}) {
    capture_step(key, true, grey(0));
  }
  // And every other code outside 0x01..0x67: negative ones, the rest of the bytes, X's keysyms
  // (to 0xffff), Unicode keysyms (0x01000000 on) and the vendor keys (0x1008ff00 on).
  const auto sweep = [](long long from, long long to) {
    for (long long key = from; key <= to; ++key) {
      if (key < 0x01 || key > 0x67) capture_step(static_cast<int>(key), true, grey(0));
    }
  };
  sweep(-0x10000, 0x20000);
  sweep(0x01000000, 0x0101ffff);
  sweep(0x1008ff00, 0x1008ffff);
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists("thermal_image"));
}

TEST_F(Capture, ASecondCaptureOverwritesTheFirst) {
  capture('c', grey(0));
  const std::string out = capture('c', grey(255));
  EXPECT_EQ(out, "\n  write to path = [./thermal_image/c]  \n\n write image ok!!\n");
  for (int n : {1000, 500, 0}) {
    const cv::Mat sample = cv::imread("thermal_image/c/" + std::to_string(n) + ".jpg",
                                      cv::IMREAD_UNCHANGED);
    ASSERT_FALSE(sample.empty());
    EXPECT_GT(cv::mean(sample)[0], 250) << n;
  }
}

// "." and "/" would name the sample root itself: their samples would land among the class
// directories, the one overwriting the other's. They start nothing; the next key still does.
TEST_F(Capture, KeysThatWouldNameTheSampleRootStartNothing) {
  ::testing::internal::CaptureStdout();
  for (int key : {'.', '/'}) capture_step(key, true, grey(0));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_FALSE(fs::exists("thermal_image"));
  EXPECT_EQ(capture('-', grey(0)), "\n  write to path = [./thermal_image/-]  \n\n write image ok!!\n");
  EXPECT_TRUE(fs::exists("thermal_image/-/0.jpg"));
}

TEST_F(Capture, UnwritableSamplesAreReportedOnceAndSummed) {
  fs::create_directory("thermal_image");
  std::ofstream("thermal_image/d") << "a file where the directory should be";
  ::testing::internal::CaptureStderr();
  const std::string out = capture('d', grey(0));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(out,
            "\n  write to path = [./thermal_image/d]  \n"
            "\n write image failed: 1001 of 1001 samples not written to [./thermal_image/d]\n");
  EXPECT_EQ(err,
            "handglow: cannot create ./thermal_image/d: Not a directory\n"
            "handglow: cannot write ./thermal_image/d/1000.jpg: Not a directory\n");
  // The next capture starts afresh.
  EXPECT_EQ(capture('e', grey(0)), "\n  write to path = [./thermal_image/e]  \n\n write image ok!!\n");
}

TEST_F(Capture, ASampleRootThatCannotBeMadeIsReported) {
  std::ofstream("thermal_image") << "in the way";
  ::testing::internal::CaptureStderr();
  create_sample_root();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "handglow: cannot create ./thermal_image: Not a directory\n");
  // A link to nothing is named as one, not as something that exists.
  fs::remove("thermal_image");
  fs::create_symlink("gone", "thermal_image");
  ::testing::internal::CaptureStderr();
  create_sample_root();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "handglow: cannot create ./thermal_image: a symbolic link to nothing\n");
  // So is such a link above a key's directory, which is not there at all.
  ::testing::internal::CaptureStderr();
  capture('d', grey(0));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "handglow: cannot create ./thermal_image/d: ./thermal_image is a symbolic link to "
            "nothing\n"
            "handglow: cannot write ./thermal_image/d/1000.jpg: No such file or directory\n");
}

// Anything in the sample directory that is not a sample: temporary files left behind.
std::vector<std::string> strays(const fs::path& dir) {
  std::vector<std::string> found;
  for (const auto& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (name.find(".tmp-") != std::string::npos) found.push_back(name);
  }
  return found;
}

// A sync that fails (EIO: the bytes may never reach the disk) is a sample not written, the one
// before it kept; a file system that cannot sync at all (EINVAL) still takes the capture.
TEST_F(Capture, ASampleWhoseSyncFailsIsNotWrittenUnlessTheFileSystemCannotSync) {
  create_sample_root();
  capture('a', grey(255));
  const struct {
    int error;
    std::string out;
    std::string err;
    int level;  // of the samples afterwards
  } cases[] = {
      {EIO,
       "\n  write to path = [./thermal_image/a]  \n"
       "\n write image failed: 1001 of 1001 samples not written to [./thermal_image/a]\n",
       "handglow: cannot write ./thermal_image/a/1000.jpg: Input/output error\n", 255},
      {EINVAL, "\n  write to path = [./thermal_image/a]  \n\n write image ok!!\n", "", 0},
  };
  for (const auto& c : cases) {
    sync_error = c.error;
    ::testing::internal::CaptureStderr();
    const std::string out = capture('a', grey(0));
    const std::string err = ::testing::internal::GetCapturedStderr();
    sync_error = 0;
    EXPECT_EQ(out, c.out) << c.error;
    EXPECT_EQ(err, c.err) << c.error;
    EXPECT_TRUE(is_whole_sample("thermal_image/a/500.jpg", grey(c.level))) << c.error;
    EXPECT_EQ(strays("thermal_image/a"), std::vector<std::string>{}) << c.error;
  }
}

TEST_F(Capture, ReplacesLinksAsEntriesAndKeepsWhatItCannotReplace) {
  fs::create_directories("thermal_image/a/0.jpg/inside");  // a directory in 0.jpg's place
  std::ofstream("outside.txt") << "not a sample";
  fs::create_symlink("../../outside.txt", "thermal_image/a/1000.jpg");
  fs::create_symlink("/dev/null", "thermal_image/a/999.jpg");
  // Opened, a FIFO would block the loop; renamed over, it or a device node would be gone.
  ASSERT_EQ(mkfifo("thermal_image/a/998.jpg", 0666), 0);
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(mknod("thermal_image/a/997.jpg", S_IFCHR | 0666, makedev(1, 3)), 0);  // /dev/null's
  }
  ::testing::internal::CaptureStderr();
  const std::string out = capture('a', grey(0));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "handglow: cannot write ./thermal_image/a/998.jpg: a FIFO, not a regular file\n");
  // 0.jpg failed too, after the completion line: the summary says the capture is incomplete.
  EXPECT_EQ(out,
            "\n  write to path = [./thermal_image/a]  \n"
            "\n write image failed: " + std::string(root ? "3" : "2") +
                " of 1001 samples not written to [./thermal_image/a]\n");
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status("thermal_image/a/998.jpg")));
  if (root) {
    EXPECT_TRUE(fs::is_character_file(fs::symlink_status("thermal_image/a/997.jpg")));
  }
  EXPECT_EQ(text_of("outside.txt"), "not a sample");
  for (const char* name : {"1000.jpg", "999.jpg"}) {
    const fs::path path = fs::path("thermal_image/a") / name;
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(path))) << name;
    EXPECT_TRUE(is_whole_sample(path, grey(0))) << name;
  }
  EXPECT_TRUE(fs::is_directory("thermal_image/a/0.jpg/inside"));
  EXPECT_EQ(strays("thermal_image/a"), std::vector<std::string>{});
}

TEST_F(Capture, ReadOnlySamplesSurviveACaptureByAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "switching to another user needs root";
  // An earlier capture, made read-only; the directory itself stays writable for everyone.
  capture('b', grey(255));
  for (const auto& entry : fs::directory_iterator("thermal_image/b")) {
    fs::permissions(entry.path(), fs::perms::owner_read | fs::perms::group_read |
                                      fs::perms::others_read);
  }
  fs::permissions("thermal_image/b", fs::perms::all);
  fs::permissions(".", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  const uintmax_t before = fs::file_size("thermal_image/b/500.jpg");

  const int status = in_child([] {
    const gid_t nobody = 65534;
    if (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0) _exit(98);
    capture_quietly('b', grey(0));
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  expect_none_written('b', "Permission denied");
  for (int n = 0; n <= 1000; ++n) {
    const std::string path = "thermal_image/b/" + std::to_string(n) + ".jpg";
    ASSERT_TRUE(is_whole_sample(path, grey(255))) << path;
  }
  EXPECT_EQ(fs::file_size("thermal_image/b/500.jpg"), before);
  EXPECT_EQ(strays("thermal_image/b"), std::vector<std::string>{});
}

TEST_F(Capture, ASignalDuringACaptureLeavesOnlyWholeSamples) {
  // A capture over an earlier one, ended by each signal at each moment of the write of sample
  // 500: every name holds the old picture or the new one, whole, and no temporary file is left.
  capture('f', grey(255));
  const cv::Mat old_picture = grey(255), new_picture = grey(0);
  constexpr int kSignalled = 500;
  const struct {
    Moment moment;
    const char* name;
    bool renamed;  // whether sample 500 holds the new picture afterwards
  } moments[] = {{Moment::before_write, "before its first byte", false},
                 {Moment::mid_write, "half-way through its bytes", false},
                 {Moment::before_rename, "before it takes its name", false},
                 {Moment::after_rename, "as it has taken its name", true}};
  for (const int signal_number : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
    for (const auto& m : moments) {
      const std::string what = std::string(strsignal(signal_number)) + " " + m.name;
      const int status = in_child([&] {
        for (int n = 1000; n >= 0; --n) {
          if (n == kSignalled) {
            signal_to_raise = signal_number;
            signal_moment = m.moment;
          }
          capture_step(n == 1000 ? 'f' : kNoKey, true, new_picture);
        }
        _exit(97);  // the signal did not end the capture
      });
      ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal_number) << what << ": " << status;
      EXPECT_EQ(strays("thermal_image/f"), std::vector<std::string>{}) << what;
      // The samples that may still be the earlier capture's are named on the way out.
      EXPECT_EQ(text_of("err"),
                "handglow: the capture into ./thermal_image/f was cut short after 500 of its 1001 "
                "samples: 500.jpg down to 0.jpg are missing or left from an earlier capture\n")
          << what;
      for (int n = 0; n <= 1000; ++n) {
        const std::string path = "thermal_image/f/" + std::to_string(n) + ".jpg";
        const bool written = n > kSignalled || (n == kSignalled && m.renamed);
        ASSERT_TRUE(is_whole_sample(path, written ? new_picture : old_picture)) << what;
      }
      capture('f', old_picture);  // the earlier capture again, for the next round
    }
  }
  // After a whole capture a signal ends the process with nothing to say.
  const int status = in_child([&] {
    capture('f', new_picture);
    raise(SIGTERM);
  });
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM) << status;
  EXPECT_EQ(text_of("err"), "");
}

TEST_F(Capture, ASignalSaysWhichOfTheSamplesTakenFailedOrRepeatAStaleFrame) {
  // Samples 999 and 998 cannot be written (FIFOs in their places), 900 down to 801 are taken
  // while the sensor does not answer, and SIGINT comes before sample 500's first byte.
  fs::create_directories("thermal_image/f");
  ASSERT_EQ(mkfifo("thermal_image/f/999.jpg", 0666), 0);
  ASSERT_EQ(mkfifo("thermal_image/f/998.jpg", 0666), 0);
  const int status = in_child([&] {
    for (int n = 1000; n >= 0; --n) {
      if (n == 500) {
        signal_to_raise = SIGINT;
        signal_moment = Moment::before_write;
      }
      capture_step(n == 1000 ? 'f' : kNoKey, n > 900 || n <= 800, grey(0));
    }
    _exit(97);  // the signal did not end the capture
  });
  ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_EQ(text_of("err"),
            "handglow: cannot write ./thermal_image/f/999.jpg: a FIFO, not a regular file\n"
            "handglow: the capture into ./thermal_image/f was cut short after 500 of its 1001 "
            "samples; 2 of them were not written; 100 of them repeat the last frame read before "
            "the sensor stopped answering: 500.jpg down to 0.jpg are missing or left from an "
            "earlier capture\n");
}

// Samples that fail before any byte is written still leave a signal something to say: the
// picture cannot be encoded, or (as another user) the earlier capture's files are read-only.
TEST_F(Capture, ASignalAfterSamplesThatFailedBeforeAnyWriteSaysWhatItCutShort) {
  const bool root = geteuid() == 0;
  if (root) {  // files of an earlier capture, made without a capture of this process
    fs::create_directories("thermal_image/b");
    for (int n = 0; n <= 1000; ++n) {
      const std::string path = "thermal_image/b/" + std::to_string(n) + ".jpg";
      ASSERT_TRUE(cv::imwrite(path, grey(255)));
      fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    }
    fs::permissions("thermal_image/b", fs::perms::all);
    fs::permissions(".", fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  }
  const struct {
    char key;
    cv::Mat picture;
    bool as_nobody;
    const char* reason;
  } cases[] = {{'e', cv::Mat(), false, "the silhouette could not be encoded as a JPEG picture"},
               {'b', grey(0), true, "Permission denied"}};
  for (const auto& c : cases) {
    if (c.as_nobody && !root) continue;  // switching to another user needs root
    const int status = in_child([&] {
      const gid_t nobody = 65534;
      if (c.as_nobody && (setgroups(0, nullptr) != 0 || setgid(nobody) != 0 || setuid(nobody) != 0)) {
        _exit(98);
      }
      for (int n = 1000; n > 500; --n) capture_step(n == 1000 ? c.key : kNoKey, true, c.picture);
      raise(SIGINT);
      _exit(97);  // the signal did not end the capture
    });
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << c.reason << ": " << status;
    EXPECT_EQ(text_of("err"), "handglow: cannot write ./thermal_image/" + std::string(1, c.key) +
                                  "/1000.jpg: " + c.reason +
                                  "\nhandglow: the capture into ./thermal_image/" +
                                  std::string(1, c.key) +
                                  " was cut short after 500 of its 1001 samples; 500 of them were "
                                  "not written: 500.jpg down to 0.jpg are missing or left from an "
                                  "earlier capture\n");
  }
}

// A file size limit (ulimit -f) below a sample's size fails each sample as a full disk does;
// its signal, SIGXFSZ, would end the process with the temporary file left.
TEST_F(Capture, AFileSizeLimitFailsTheSamplesItStops) {
  const int status = in_child([&] {
    const rlimit limit{256, 256};  // bytes: the messages fit, a sample of 300 and more does not
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(98);
    capture_quietly('a', grey(0));
  });
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  expect_none_written('a', "File too large");
  EXPECT_TRUE(fs::is_empty("thermal_image/a"));
}

// Qt calls exit when the X server goes away: that end of a capture is said as a signal's is.
TEST_F(Capture, AnExitDuringACaptureSaysWhatItCutShort) {
  in_child([&] {
    for (int n = 1000; n > 500; --n) capture_step(n == 1000 ? 'f' : kNoKey, true, grey(0));
    exit(1);
  });
  EXPECT_EQ(text_of("err"),
            "handglow: the capture into ./thermal_image/f was cut short after 500 of its 1001 "
            "samples: 500.jpg down to 0.jpg are missing or left from an earlier capture\n");
  // After a whole capture there is nothing to say.
  in_child([&] {
    capture('f', grey(0));
    exit(1);
  });
  EXPECT_EQ(text_of("err"), "");
}

TEST_F(Capture, LeftoversOfAKilledCaptureAreRemovedAtTheNextStart) {
  fs::create_directories("thermal_image/c");
  for (const char* name : {".1000.jpg.tmp-Ab3xYz", ".7.jpg.tmp-000000"}) std::ofstream(fs::path("thermal_image/c") / name) << "partial";
  // Not names the capture gives its temporary files: they stay.
  for (const char* name : {".notes", ".7.jpg.tmp-short", "7.jpg.tmp-abcdef", ".x.jpg.tmp-abcdef"}) {
    std::ofstream(fs::path("thermal_image/c") / name) << "the user's";
  }
  capture('c', grey(0));
  EXPECT_FALSE(fs::exists("thermal_image/c/.1000.jpg.tmp-Ab3xYz"));
  EXPECT_FALSE(fs::exists("thermal_image/c/.7.jpg.tmp-000000"));
  for (const char* name : {".notes", ".7.jpg.tmp-short", "7.jpg.tmp-abcdef", ".x.jpg.tmp-abcdef"}) {
    EXPECT_TRUE(fs::exists(fs::path("thermal_image/c") / name)) << name;
  }
}

TEST_F(Capture, CountsTheSamplesTakenWhileTheSensorWasAway) {
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  for (int pass = 1; pass <= 1001; ++pass) {
    const bool read = !(pass <= 37 || pass == 500 || pass == 1001);
    capture_step(pass == 1 ? 'd' : kNoKey, read, grey(0));
  }
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\n  write to path = [./thermal_image/d]  \n\n write image ok!!\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "handglow: 39 of 1001 samples in ./thermal_image/d repeat the last frame read before "
            "the sensor stopped answering\n");
  EXPECT_TRUE(is_whole_sample("thermal_image/d/0.jpg", grey(0)));
  // A capture with every read good says nothing of it.
  ::testing::internal::CaptureStderr();
  capture('d', grey(0));
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
}

// The sensor away and samples failing at once: the stale line counts only samples in the
// directory, as it says (FIFOs keep 900 down to 891 from being written).
TEST_F(Capture, CountsOnlyTheStaleSamplesItWrote) {
  fs::create_directories("thermal_image/d");
  for (int n = 891; n <= 900; ++n) {
    ASSERT_EQ(mkfifo(("thermal_image/d/" + std::to_string(n) + ".jpg").c_str(), 0666), 0);
  }
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  for (int n = 1000; n >= 0; --n) capture_step(n == 1000 ? 'd' : kNoKey, n > 900 || n <= 800, grey(0));
  fflush(stdout);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "\n  write to path = [./thermal_image/d]  \n"
            "\n write image failed: 10 of 1001 samples not written to [./thermal_image/d]\n");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "handglow: cannot write ./thermal_image/d/900.jpg: a FIFO, not a regular file\n"
            "handglow: 90 of 1001 samples in ./thermal_image/d repeat the last frame read before "
            "the sensor stopped answering\n");
}

TEST_F(Capture, APictureThatCannotBeEncodedIsReportedAsSuch) {
  ::testing::internal::CaptureStderr();
  const std::string out = capture('e', cv::Mat());
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "handglow: cannot write ./thermal_image/e/1000.jpg: the silhouette could not be "
            "encoded as a JPEG picture\n");
  EXPECT_NE(out.find("write image failed: 1001 of 1001"), std::string::npos) << out;
  EXPECT_TRUE(fs::is_empty("thermal_image/e"));
}

}  // namespace
