// What handglow-train and handglow-eval refuse, and how: a message on standard error and a
// non-zero status, before any training.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "probe_models.h"
#include "process.h"
#include "sample_images.h"

namespace {

// Runs the two command-line tools as child processes on inputs they must turn down, and checks the
// exit status, the wording on standard error and that no training began. Each case is a row of
// data: a command, a status and a message, in which "DIR" is replaced by the scratch directory's
// path just before the run. One fixture builds the good, damaged and looping inputs once, and the
// parameterised test runs each row against them. The rows share that directory, so a case must
// leave no output behind for the next. A separate test at the end covers the temporary directory,
// which it sets through the child's environment.
struct Refusal {
  // Becomes the last part of the test's name, so it must be unique in the table and hold only what
  // GoogleTest takes there: letters, digits and underscores.
  const char* name;
  // The first word is the program itself; the rest are its arguments, passed as separate words.
  std::vector<std::string> command;  // "DIR" in an argument stands for the scratch directory
  // In the table, 2 goes with a command line that is wrong as given, such as an unknown option or
  // a root named twice; 1 goes with roots, models or output paths that cannot be used.
  int status;
  // Written without the last newline, which the test adds. Several lines must follow one another
  // on standard error exactly as here; other output may come before and after them.
  std::string message;  // lines of standard error, with "DIR" as in the command
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Refusal.
// Without it a failing case would be shown as the raw bytes of the struct.
void PrintTo(const Refusal& refusal, std::ostream* out) { *out << refusal.name; }

// Replaces every "DIR", not just the first: "DIR/good and DIR/good are the same sample root" needs
// two replacements, and "--fold-models=DIR/fm" has its one in the middle of a word.
std::string with_dir(std::string text, const std::string& dir) {
  // Each search starts again from the beginning of the text, so the loop ends only if the
  // directory's own path does not contain "DIR".
  for (size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir);
  return text;
}

// GoogleTest makes a new fixture object for each case, so what the cases share is static. The
// inputs are written once before the first case and must not be changed by any.
class TrainRefusal : public ::testing::TestWithParam<Refusal> {
 protected:
  // Each input is built to have one particular fault, or to be sound so that the fault lies
  // elsewhere in the command. A changed name, class count or size here must be matched in the
  // commands and messages of the table.
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    // One class only, three samples of class 0. That is enough for cases refused for their options
    // or paths, and is itself the fault in OneClass. Each generated root has a seed of its own, so
    // that its pictures differ from those of the others and it does not pass for a copy.
    write_blob_root(dir_->file("good"), 3, 1, 21);
    // The class directory 0 lies one level too deep, at no_classes/x/0, so the root itself holds
    // nothing but "x".
    write_blob_root(dir_->file("no_classes/x"), 3, 1, 22);  // only a stray directory
    // A class directory with a valid name whose one file cannot be decoded: the tool has to get as
    // far as reading the file before it finds that the root has no samples. The same directory
    // serves as an output path that is not a regular file in RootsWithoutOutput.
    std::filesystem::create_directories(dir_->file("damaged/1"));
    write_garbage(dir_->file("damaged/1/0.jpg"), 300, 23);
    // Three models that load as files but cannot serve: by the messages expected below, one takes
    // 1200 input values instead of 4800, one gives 5 scores where at least 6 are needed, and one
    // uses a custom operator.
    unusable_model(Unusable::small_input).write(dir_->file("small_input.tflite"));
    unusable_model(Unusable::few_scores).write(dir_->file("few_scores.tflite"));
    unusable_model(Unusable::custom_operator).write(dir_->file("custom.tflite"));
    // A model with nothing wrong, for the cases where the sample root or the number of arguments
    // is the only reason to refuse.
    lookup_model({Scores{}}, {0}).write(dir_->file("usable.tflite"));
    write_garbage(dir_->file("garbage.tflite"), 2000, 24);
    // One session under other names: a link to its root, and a copy of it.
    write_blob_root(dir_->file("two"), 3, 2, 25);
    // The target of a relative link is resolved from the directory that holds the link, so "good"
    // means the scratch directory's own, wherever the test is started.
    std::filesystem::create_directory_symlink("good", dir_->file("good_link"));
    // The recursive option is what brings the class directories along; without it only files
    // directly in the root would be copied, and there are none.
    std::filesystem::copy(dir_->file("two"), dir_->file("two_copy"),
                          std::filesystem::copy_options::recursive);
    // Blob roots always begin at class 0, so two classes are written and the first is then
    // removed. Together with "good" this gives two classes in all, enough to train on, yet none
    // that both sessions hold.
    write_blob_root(dir_->file("only_1"), 3, 2, 26);  // class 1, which "good" lacks, alone
    std::filesystem::remove_all(dir_->file("only_1/0"));
    // An empty directory for fold models, so that the cases using it fail for a clash of paths and
    // not for a missing directory.
    std::filesystem::create_directory(dir_->file("fm"));
    // A directory under the name a fold model would take: with --fold-models=DIR the second
    // session's model would have to be written to this very path.
    std::filesystem::create_directory(dir_->file("fold-2.tflite"));
    // A link among the samples to a model elsewhere: the rename would put the model there.
    write_blob_root(dir_->file("linked"), 3, 2, 27);
    // The target exists and lies outside the samples, so a check that followed the link would see
    // an ordinary file in a harmless place. The refusal must come from where the link itself lies.
    write_file(dir_->file("elsewhere.tflite"), "an older model");
    std::filesystem::create_symlink(dir_->file("elsewhere.tflite"), dir_->file("linked/1/link.tflite"));
    // Links that loop, each to itself or one to the other: no root, and not the same one.
    std::filesystem::create_symlink("loop1", dir_->file("loop1"));
    // A second self-loop, separate from the first. Neither can be resolved, and the case expects
    // the first to be reported as unreadable, not the two as one root given twice.
    std::filesystem::create_symlink("loop2", dir_->file("loop2"));
    // Creating a link does not look at its target, so this one can name loop_b before that exists.
    std::filesystem::create_symlink("loop_b", dir_->file("loop_a"));
    std::filesystem::create_symlink("loop_a", dir_->file("loop_b"));
    // Class directories that are links to nothing, or that loop.
    write_blob_root(dir_->file("broken_class"), 3, 1, 28);
    // Class 0 of this root is sound, so its samples are read and the two bad links show up as
    // warnings. With class 0 alone left, the run still ends in failure.
    std::filesystem::create_directory_symlink("nowhere", dir_->file("broken_class/1"));
    // Resolved inside broken_class, "2" is the link itself, which makes it a loop.
    std::filesystem::create_directory_symlink("2", dir_->file("broken_class/2"));
  }
  static void TearDownTestSuite() { delete dir_; }

  // Owned by the suite: made in SetUpTestSuite and deleted in TearDownTestSuite, never by a single
  // case.
  static ScratchDir* dir_;
};

// A static member that is not inline needs this one definition outside the class. It is null until
// SetUpTestSuite has run.
ScratchDir* TrainRefusal::dir_ = nullptr;

// Fills in the directory, runs the command to its end, then checks the status, the message and the
// absence of training and of outputs. All checks are EXPECT, so one failure does not hide the
// others.
TEST_P(TrainRefusal, SaysWhyAndFails) {
  const std::string dir = dir_->path();
  std::vector<std::string> command;
  for (const std::string& word : GetParam().command) command.push_back(with_dir(word, dir));
  const Finished run = run_command(command);
  EXPECT_EQ(run.status, GetParam().status) << run.err;
  // The added newline ties the message to the end of a line: "must be at least 0 and below 1, not
  // 1" would not match if the tool wrote "not 1.0". The start is not tied, so warnings may come
  // first.
  EXPECT_NE(run.err.find(with_dir(GetParam().message, dir) + "\n"), std::string::npos)
      << run.err;
  // The word "epoch" on standard output is taken as the sign that training began. If the tool's
  // progress lines were reworded, this check would pass without testing anything.
  EXPECT_EQ(run.out.find("epoch"), std::string::npos) << "it trained:\n" << run.out;
  // Most training cases name this file as their output. As the directory is shared, a model left
  // by one case would also fail those run after it in the same process.
  EXPECT_FALSE(std::filesystem::exists(dir_->file("m.tflite")));
  EXPECT_FALSE(std::filesystem::exists(dir_->file("m.png")));
}

// The paths of both programs come from macros that the build must define as strings; the cases run
// the real binaries and link none of their code.
const std::string kTrain = HANDGLOW_TRAIN_BIN;
const std::string kEval = HANDGLOW_EVAL_BIN;

// To add a case, add a row: its name, the command, the status and the full message up to the end
// of its last line. Messages repeat a path as it was given, not in a resolved form, so "DIR/good/"
// and "DIR/./good" are both expected as typed. The function after the table turns the name field
// into the test's name, so one case can be picked with a filter ending in, for example, /OneClass.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrainRefusal,
    ::testing::Values(
        Refusal{"MissingRoot", {kTrain, "DIR/missing", "DIR/m.tflite"}, 1,
                "handglow-train: no such directory: DIR/missing"},
        Refusal{"NoClassDirectories", {kTrain, "DIR/no_classes", "DIR/m.tflite"}, 1,
                "handglow-train: no samples in DIR/no_classes: expected directories 0 to 5 of "
                "40x40 one-channel images or frame files"},
        // A class directory given as the root is told so, not that it lacks frame files.
        Refusal{"NoClassDirectoriesForAuto",
                {kTrain, "DIR/no_classes", "DIR/m.tflite", "--window=auto"}, 1,
                "handglow-train: no samples in DIR/no_classes: expected directories 0 to 5 of "
                "40x40 one-channel images or frame files"},
        Refusal{"OnlyDamagedSamples", {kTrain, "DIR/damaged", "DIR/m.tflite"}, 1,
                "handglow-train: warning: skipping DIR/damaged/1/0.jpg: not a readable image\n"
                "handglow-train: warning: 1 damaged or unreadable file(s) skipped\n"
                "handglow-train: warning: DIR/damaged/1 holds no usable sample\n"
                "handglow-train: no samples in DIR/damaged: expected directories 0 to 5 of "
                "40x40 one-channel images or frame files"},
        // Every session must hold samples; nothing is trained on the others.
        Refusal{"OneOfTwoRootsWithoutClasses",
                {kTrain, "DIR/good", "DIR/no_classes", "DIR/m.tflite"}, 1,
                "handglow-train: skipping directory DIR/no_classes/x: not a class directory (0 "
                "to 5)\n"
                "handglow-train: no samples in DIR/no_classes: expected directories 0 to 5 of "
                "40x40 one-channel images or frame files"},
        // A model of one class would be sure of it whatever it saw, and validate at 100%.
        Refusal{"OneClass", {kTrain, "DIR/good", "DIR/m.tflite"}, 1,
                "handglow-train: only class 0 has samples: a model tells classes apart, so it "
                "needs samples of two at least (a directory 0 to 5 for each, in every root)"},
        // A session given twice would be scored by a fold model trained on it.
        Refusal{"RootGivenTwice", {kTrain, "DIR/good", "DIR/good", "DIR/m.tflite"}, 2,
                "handglow-train: DIR/good and DIR/good are the same sample root: give each "
                "session once"},
        Refusal{"RootGivenTwiceByAnotherPath",
                {kTrain, "DIR/two", "DIR/good/", "DIR/./good", "DIR/m.tflite"}, 2,
                "handglow-train: DIR/good/ and DIR/./good are the same sample root: give each "
                "session once"},
        Refusal{"RootGivenTwiceThroughALink",
                {kTrain, "DIR/good_link", "DIR/two", "DIR/good", "DIR/m.tflite", "--window=auto"}, 2,
                "handglow-train: DIR/good_link and DIR/good are the same sample root: give each "
                "session once"},
        Refusal{"TwoLinksThatLoop", {kTrain, "DIR/loop1", "DIR/loop2", "DIR/m.tflite"}, 1,
                "handglow-train: cannot read DIR/loop1: a symbolic link that loops"},
        Refusal{"TwoLinksToEachOther", {kTrain, "DIR/good", "DIR/loop_a", "DIR/loop_b", "DIR/m.tflite"},
                1, "handglow-train: cannot read DIR/loop_a: a symbolic link that loops"},
        Refusal{"ClassDirectoriesThatAreBrokenLinks", {kTrain, "DIR/broken_class", "DIR/m.tflite"}, 1,
                "handglow-train: warning: skipping DIR/broken_class/1: a symbolic link to nothing\n"
                "handglow-train: warning: skipping DIR/broken_class/2: a symbolic link that loops"},
        Refusal{"CopyOfARoot", {kTrain, "DIR/two", "DIR/two_copy", "DIR/m.tflite"}, 1,
                "handglow-train: DIR/two_copy holds the same samples as DIR/two: a copy of a "
                "session is that session again; give each session once"},
        // Fold models are those of sessions left out.
        Refusal{"FoldModelsOfOneRoot",
                {kTrain, "DIR/good", "DIR/m.tflite", "--fold-models=DIR/fm"}, 2,
                "handglow-train: --fold-models: one sample root leaves no session out, so there "
                "are no fold models to keep"},
        Refusal{"EnsembleOfTimeSplit",
                {kTrain, "DIR/good", "DIR/two", "DIR/m.tflite", "--ensemble=folds", "--split=time"}, 2,
                "handglow-train: --ensemble=folds: --split=time leaves no session out, so there "
                "are no fold models to average"},
        Refusal{"EnsembleOfSessionsWithoutAClassInCommon",
                {kTrain, "DIR/good", "DIR/only_1", "DIR/m.tflite", "--ensemble=folds"}, 1,
                "handglow-train: --ensemble=folds: no class is held by two sessions, so no "
                "session is left out and there are no fold models"},
        // A fold model's path is an output like the model's and the picture's.
        Refusal{"FoldModelIsThePicture",
                {kTrain, "DIR/two", "DIR/good", "DIR/m.tflite", "--fold-models=DIR/fm",
                 "--png=DIR/fm/fold-1.tflite"}, 1,
                "handglow-train: cannot write DIR/fm/fold-1.tflite: a fold model (--fold-models) "
                "and its picture (--png) need two different paths"},
        Refusal{"FoldModelIsTheModel",
                {kTrain, "DIR/two", "DIR/good", "DIR/fm/fold-2.tflite", "--fold-models=DIR/fm/."}, 1,
                "handglow-train: cannot write DIR/fm/./fold-2.tflite: a fold model (--fold-models) "
                "and the model need two different paths"},
        Refusal{"FoldModelsAmongTheSamples",
                {kTrain, "DIR/two", "DIR/good", "DIR/m.tflite", "--fold-models=DIR/good/../two/1"}, 1,
                "handglow-train: cannot write DIR/good/../two/1/fold-1.tflite: it lies in DIR/two/1, "
                "a class directory of the samples; write it elsewhere"},
        Refusal{"ModelThroughALinkAmongTheSamples",
                {kTrain, "DIR/linked", "DIR/linked/1/link.tflite", "--png=DIR/m.png"}, 1,
                "handglow-train: cannot write DIR/linked/1/link.tflite: it lies in DIR/linked/1, "
                "a class directory of the samples; write it elsewhere"},
        Refusal{"FoldModelIsADirectory",
                {kTrain, "DIR/two", "DIR/good", "DIR/m.tflite", "--fold-models=DIR"}, 1,
                "handglow-train: cannot write DIR/fold-2.tflite: a directory, not a regular file"},
        Refusal{"RootsWithoutOutput", {kTrain, "DIR/good", "DIR/damaged"}, 1,
                "handglow-train: cannot write DIR/damaged: a directory, not a regular file"},
        Refusal{"BadMirror", {kTrain, "DIR/good", "DIR/m.tflite", "--mirror=0:2,2:4"}, 2,
                "handglow-train: --mirror: class 2 is in two pairs"},
        Refusal{"BadSplit", {kTrain, "DIR/good", "DIR/m.tflite", "--split=shuffled"}, 2,
                "handglow-train: --split: session, time or random, not 'shuffled'"},
        Refusal{"BadEnsemble", {kTrain, "DIR/good", "DIR/m.tflite", "--ensemble=seeds"}, 2,
                "handglow-train: --ensemble: off or folds, not 'seeds'"},
        Refusal{"BadCalibration",
                {kTrain, "DIR/good", "DIR/m.tflite", "--calibration=strict"}, 2,
                "handglow-train: --calibration: pooled, each-session or varied, not 'strict'"},
        Refusal{"BadLabelSmoothing",
                {kTrain, "DIR/good", "DIR/m.tflite", "--label-smoothing=1"}, 2,
                "handglow-train: --label-smoothing: must be at least 0 and below 1, not 1"},
        Refusal{"BadMixup", {kTrain, "DIR/good", "DIR/m.tflite", "--mixup=inf"}, 2,
                "handglow-train: --mixup: must be 0 or more, not inf"},
        Refusal{"NearNotWhole", {kTrain, "DIR/good", "DIR/m.tflite", "--near=1.5"}, 2,
                "handglow-train: --near: a whole number of sensor pixels from 0 to 64, off or auto, "
                "not '1.5'"},
        Refusal{"NearBelowNone", {kTrain, "DIR/good", "DIR/m.tflite", "--near=-1"}, 2,
                "handglow-train: --near: a whole number of sensor pixels from 0 to 64, off or auto, "
                "not '-1'"},
        Refusal{"BadShift", {kTrain, "DIR/good", "DIR/m.tflite", "--shift=4"}, 2,
                "handglow-train: --shift: auto or a whole number of sensor pixels from 0 to 3, "
                "not '4'"},
        Refusal{"BadChooseEpoch", {kTrain, "DIR/good", "DIR/m.tflite", "--choose-epoch=first"},
                2, "handglow-train: --choose-epoch: best, accuracy or last, not 'first'"},
        Refusal{"UnwritableModel", {kTrain, "DIR/good", "/nonexistent/dir/m.tflite"}, 1,
                "handglow-train: cannot write /nonexistent/dir/m.tflite: No such file or "
                "directory"},
        Refusal{"ZeroEpochs", {kTrain, "DIR/good", "DIR/m.tflite", "--epochs", "0"}, 2,
                "handglow-train: --epochs: 0 is outside 1 to 100000"},
        // One line and where the help is, as the other tools say it, not the whole help.
        Refusal{"UnknownOption", {kTrain, "DIR/good", "DIR/m.tflite", "--speed=3"}, 2,
                "handglow-train: unknown option: --speed=3\nsee handglow-train --help"},
        Refusal{"NoOutput", {kTrain, "DIR/good"}, 2,
                "handglow-train: expected SAMPLE_ROOT and OUTPUT.tflite, got 1 argument(s)"},
        // A file the verifier accepts but whose SLICE would write past its output.
        Refusal{"EvalBrokenGraph",
                {kEval, std::string(SOURCE_DIR) + "/tests/data/slice-into-small-output.tflite",
                 "DIR/good"},
                1,
                "Error model: operator SLICE is not supported\n"
                "handglow-eval: " + std::string(SOURCE_DIR) +
                    "/tests/data/slice-into-small-output.tflite is refused (the reason is above)"},
        // Scored twice, a session's samples would count twice in every figure.
        Refusal{"EvalRootGivenTwice", {kEval, "DIR/small_input.tflite", "DIR/good", "DIR/./good"}, 2,
                "handglow-eval: DIR/good and DIR/./good are the same sample root: give each "
                "session once"},
        Refusal{"EvalTwoLinksThatLoop", {kEval, "DIR/usable.tflite", "DIR/loop_a", "DIR/loop_b"}, 1,
                "handglow-eval: cannot read DIR/loop_a: a symbolic link that loops"},
        Refusal{"EvalSmallInput", {kEval, "DIR/small_input.tflite", "DIR/good"}, 1,
                "Error model input: float32 with 4800 values expected, the first input is "
                "FLOAT32 with 1200\n"
                "handglow-eval: DIR/small_input.tflite is refused (the reason is above)"},
        Refusal{"EvalFewScores", {kEval, "DIR/few_scores.tflite", "DIR/good"}, 1,
                "Error model output: float32 with at least 6 values expected, the first output "
                "is FLOAT32 with 5\n"
                "handglow-eval: DIR/few_scores.tflite is refused (the reason is above)"},
        Refusal{"EvalCustomOperator", {kEval, "DIR/custom.tflite", "DIR/good"}, 1,
                "Error model: custom operator HandglowMissingOp is not supported\n"
                "handglow-eval: DIR/custom.tflite is refused (the reason is above)"},
        Refusal{"EvalMissingModel", {kEval, "DIR/none.tflite", "DIR/good"}, 1,
                "handglow-eval: cannot load DIR/none.tflite: no such file"},
        Refusal{"EvalModelIsADirectory", {kEval, "DIR/good", "DIR/good"}, 1,
                "Error model: DIR/good is a directory\n"
                "handglow-eval: cannot load DIR/good: it is a directory"},
        Refusal{"EvalDamagedModel", {kEval, "DIR/garbage.tflite", "DIR/good"}, 1,
                "handglow-eval: cannot load DIR/garbage.tflite: not a valid .tflite model"},
        Refusal{"EvalMissingRoot", {kEval, "DIR/usable.tflite", "DIR/missing"}, 1,
                "handglow-eval: no such directory: DIR/missing"},
        Refusal{"EvalOneOfTwoRootsMissing",
                {kEval, "DIR/usable.tflite", "DIR/good", "DIR/missing"}, 1,
                "handglow-eval: no such directory: DIR/missing"},
        Refusal{"EvalOneArgument", {kEval, "DIR/usable.tflite"}, 2,
                "handglow-eval: expected a model and a sample root"}),
    [](const ::testing::TestParamInfo<Refusal>& test) { return test.param.name; });

// Found only after every fold had trained, a temporary directory that takes no file would
// waste them all.
TEST(TrainFoldFiles, AMissingTemporaryDirectoryIsRefusedBeforeTraining) {
  // A directory of its own, since the second run below succeeds and may leave a model, which the
  // shared directory of the other suite must not contain.
  ScratchDir dir;
  // Class 0 is in both roots and class 1 only in "b". So there are two classes to tell apart and
  // one that two sessions hold, which is what makes the tool leave sessions out and need somewhere
  // to keep their models.
  write_blob_root(dir.file("a"), 3, 1, 21);
  write_blob_root(dir.file("b"), 3, 2, 25);
  // The variable is set through env, for the child only, so the test's own environment and its
  // scratch directory are not affected. The directory "none" is never created.
  const Finished run = run_command({"/usr/bin/env", "TMPDIR=" + dir.file("none"), kTrain,
                                    dir.file("a"), dir.file("b"), dir.file("m.tflite")});
  EXPECT_EQ(run.status, 1) << run.err;
  // The "DIR" near the end is the tool's own literal text. This test builds its paths directly and
  // does not go through with_dir, which would replace it.
  EXPECT_NE(run.err.find("handglow-train: cannot write the held-out sessions' models in the "
                         "temporary directory " + dir.file("none") +
                         ": No such file or directory; set TMPDIR to a directory that takes "
                         "files, or keep them with --fold-models=DIR\n"),
            std::string::npos)
      << run.err;
  // The order matters here as much as the message: the same refusal after training would satisfy
  // the two checks above.
  EXPECT_EQ(run.out.find("epoch"), std::string::npos) << "it trained:\n" << run.out;
  // An empty TMPDIR is no setting, as for mktemp: /tmp takes them.
  const Finished unset = run_command({"/usr/bin/env", "TMPDIR=", kTrain, dir.file("a"), dir.file("b"),
                                      dir.file("m.tflite"), "--epochs=1", "--threads=1"});
  // The roots and the output are those of the first run, so success here also shows that the
  // missing temporary directory alone caused the refusal. One epoch keeps this real training
  // short.
  EXPECT_EQ(unset.status, 0) << unset.err;
}

}  // namespace
