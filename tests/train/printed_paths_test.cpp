// The paths that handglow-train and handglow-eval print: escaped as every other message of
// theirs escapes a name, so that a newline or a terminal's escape sequence in one can neither
// break a line nor pass for a line of the tool's own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "process.h"
#include "sample_images.h"

namespace {

TEST(PrintedPaths, SessionsModelsAndPicturesAreNamedEscaped) {
  ScratchDir dir;
  const std::string first = dir.file("day\n1"), second = dir.file("day-2\x1b[2J");
  const std::string first_shown = dir.file("day\\n1"), second_shown = dir.file("day-2\\x1b[2J");
  write_blob_root(first, 12, 5, 41);   // classes 0 to 4
  write_blob_root(second, 12, 6, 42);  // and class 5, in this session only
  const std::string model = dir.file("m\nwrote x.tflite");
  const std::string model_shown = dir.file("m\\nwrote x.tflite");
  const Finished trained =
      run_command({HANDGLOW_TRAIN_BIN, first, second, model, "--epochs=2", "--threads=2",
                   "--seed=3", "--shift=0", "--zoom=0", "--outline=0"});
  ASSERT_EQ(trained.status, 0) << trained.err << trained.out;
  for (const std::string& line : {
           "class 5 is held by one session only (" + second_shown + "): validated on",
           "fold 1 of 2: without " + first_shown + ", training on ",
           "fold 2 of 2: without " + second_shown + ", training on ",
           "TensorFlow Lite against libtorch on 60 held-out samples of " + first_shown + ": ",
           "  " + first_shown + ": right with a score of 0.9 or more ",
           "  " + second_shown + ": right with a score of 0.9 or more ",
           "wrote " + model_shown + " (",
       }) {
    EXPECT_NE(trained.out.find("\n" + line), std::string::npos) << line << "\n" << trained.out;
  }
  EXPECT_NE(trained.out.find(" bytes) and " + dir.file("m\\nwrote x.png") + "\n"),
            std::string::npos) << trained.out;
  EXPECT_EQ(trained.out.find('\x1b'), std::string::npos) << trained.out;
  EXPECT_EQ(trained.out.find("\nwrote x"), std::string::npos) << trained.out;

  const Finished scored = run_command({HANDGLOW_EVAL_BIN, model, first});
  ASSERT_EQ(scored.status, 0) << scored.err << scored.out;
  EXPECT_EQ(scored.out.rfind("model " + model_shown + ": ", 0), 0u) << scored.out;
  const Finished missing = run_command({HANDGLOW_EVAL_BIN, dir.file("no\x1b[2Jne.tflite"), first});
  EXPECT_EQ(missing.status, 1);
  // The tool's own line, after the line of the program's loader that it shares.
  const std::string refusal =
      "\nhandglow-eval: cannot load " + dir.file("no\\x1b[2Jne.tflite") + ": no such file\n";
  EXPECT_TRUE(missing.err.ends_with(refusal)) << missing.err;
}

}  // namespace
