// Recognition mode on the emulated board: the model, the confirmed gestures and the panel.
#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "live.h"
#include "probe_models.h"
#include "process.h"

namespace {

using namespace std::chrono_literals;

// Class c's switch pixel is the top-left one of block c in the top row: a frame that is hot
// everywhere but block c is class c for the lookup model; one hot everywhere is nobody's.
constexpr int kUnsure = -1;

TfliteModel class_model() {
  std::vector<Scores> table;
  std::vector<int> switches;
  for (int c = 0; c < 6; ++c) {
    Scores scores{};
    scores[c] = 1.0f;
    table.push_back(scores);
    switches.push_back(5 * c);
  }
  return lookup_model(table, switches);
}

std::string frame_of(int c) {
  std::string line;
  for (int n = 0; n < 64; ++n) line += n == c ? "24 " : "31 ";
  return line + "\n";
}

std::string transition(int from, int to) {
  return "\n #### " + std::to_string(from) + "--------------> " + std::to_string(to) + "  #### \n";
}

class Recognition : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(class_model().write(model())); }
  std::string model() const { return dir_.file("classes.tflite"); }

  ScratchDir dir_;
};

TEST_F(Recognition, ConfirmedGesturesDriveThePanel) {
  std::string scene;
  const std::pair<int, int> script[] = {{kUnsure, 3}, {1, 10}, {0, 8}, {5, 8}, {4, 8}, {0, 9}};
  for (const auto& [c, frames] : script) {
    for (int i = 0; i < frames; ++i) scene += frame_of(c);
  }
  write_file(dir_.file("scene"), scene);
  XServer x;
  LiveProgram program(x, dir_, {"--sequence=" + dir_.file("scene"), "--fb-size=640x400"},
                      {"19", "32", model()});
  const std::string expected = kGoodStart + "in index:0,out index:5\n" + transition(1, 0) +
                               transition(0, 5) + transition(5, 4) + transition(4, 0);
  ASSERT_TRUE(program.wait_for_output(transition(4, 0))) << program.out();
  ASSERT_TRUE(program.wait_for_window("gesture"));
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(program.out(), expected);
  EXPECT_EQ(program.window_geometry("gesture"), (Geometry{0, 0, 640, 400}));
  EXPECT_EQ(program.window_geometry("ori_image"), (Geometry{500, 100, 300, 300}));
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
}

struct Refusal {
  const char* name;
  std::vector<std::string> sim_options;
  std::string model;      // a file name in the scratch directory
  std::string out_after;  // what follows the good start on standard output
  std::string err_end;    // how standard error ends
  std::string board_err_end = "";  // how it ends for the board's 32-bit program, if not so
};

class RecognitionRefusal : public Recognition, public ::testing::WithParamInterface<Refusal> {
 protected:
  void SetUp() override {
    Recognition::SetUp();
    const auto good = class_model().serialize();
    for (size_t cut : {300u, 2000u, 40000u}) {
      write_file(dir_.file("cut-" + std::to_string(cut)),
                 std::string(good.begin(), good.begin() + std::min(cut, good.size() - 1)));
    }
    write_file(dir_.file("text"), "not a model\n");
    const std::pair<const char*, Unusable> unusable[] = {
        {"small-input", Unusable::small_input}, {"uint8-input", Unusable::uint8_input},
        {"few-scores", Unusable::few_scores},   {"no-input", Unusable::no_input},
        {"custom-op", Unusable::custom_operator}, {"old-schema", Unusable::old_schema},
        {"no-subgraph", Unusable::no_subgraph}, {"computed-slice", Unusable::computed_slice},
        {"grows-when-prepared", Unusable::grows_when_prepared}};
    for (const auto& [name, what] : unusable) {
      ASSERT_TRUE(unusable_model(what).write(dir_.file(name)));
    }
  }
};

TEST_P(RecognitionRefusal, EndsStartUpBeforeAnyWindow) {
  const Refusal& r = GetParam();
  const std::string path = r.model == "classes.tflite"   ? model()
                           : r.model.starts_with("data/") ? std::string(SOURCE_DIR) + "/tests/" + r.model
                                                          : dir_.file(r.model);
  // No display at all: a window would end the program with Qt's abort, not with 255.
  const Finished run = run_under_sim(r.sim_options, {"19", "32", path});
  EXPECT_EQ(run.out, kGoodStart + r.out_after);
  const std::string& err_end =
      board_programs() && !r.board_err_end.empty() ? r.board_err_end : r.err_end;
  EXPECT_TRUE(run.err.ends_with(err_end)) << run.err;
  EXPECT_EQ(run.status, 255);
}

const std::string kOpen = "Error open model\n";

INSTANTIATE_TEST_SUITE_P(
    Table, RecognitionRefusal,
    ::testing::Values(
        Refusal{"MissingFile", {}, "nothing-here.tflite", "", kOpen},
        Refusal{"CutAt300", {}, "cut-300", "", kOpen},
        Refusal{"CutAt2000", {}, "cut-2000", "", kOpen},
        Refusal{"CutShort", {}, "cut-40000", "", kOpen},
        Refusal{"NotAModel", {}, "text", "", kOpen},
        Refusal{"OldSchema", {}, "old-schema", "", "Error get interpreter\n"},
        Refusal{"UnknownOperator", {}, "custom-op", "", "Error AllocateTensors\n"},
        Refusal{"NoSubgraph", {}, "no-subgraph", "", "Error get interpreter\n"},
        // Found by fuzzing: a tensor whose shape asks for petabytes made allocation abort. With
        // 32-bit sizes TensorFlow Lite finds the size overflowing and builds no interpreter.
        Refusal{"HugeTensor", {}, "data/huge-tensor.tflite", "",
                "Error model: its tensors need more than 64 MB\n", "Error get interpreter\n"},
        // Found by fuzzing: a SLICE past its input's end, which the kernel copies from.
        Refusal{"SliceOutsideInput", {}, "data/slice-outside-input.tflite", "",
                "Error model: a SLICE reaches outside its input\n"},
        // The same past the end of an input whose shape is only known after allocation.
        Refusal{"SliceOutsideReshapedInput", {}, "data/slice-outside-reshaped-input.tflite", "",
                "Error model: a SLICE reaches outside its input\n"},
        // Found by fuzzing: a SLICE cutting 3585 values into an output declared to hold one,
        // which the kernel writes past.
        Refusal{"SliceIntoSmallOutput", {}, "data/slice-into-small-output.tflite", "",
                "Error model: a SLICE's output does not have the size of what it cuts\n"},
        // What a SLICE cuts must be known before anything runs.
        Refusal{"ComputedSlice", {}, "computed-slice", "",
                "Error model: a SLICE's begin and size must be constants, one for each "
                "dimension of its input\n"},
        // Found by fuzzing: the demo model with its last operator writing the first one's
        // output; a convolution then sized and filled its memory twice.
        Refusal{"TensorWrittenTwice", {}, "data/tensor-written-twice.tflite", "",
                "Error model: tensor 1 is written twice, or is an input or a constant\n"},
        // Found by fuzzing: a graph whose first output is tensor -1, "none".
        Refusal{"OutputNamesNoTensor", {}, "data/output-names-no-tensor.tflite", "",
                "Error model: its first input or output is no tensor\n"},
        // Found by fuzzing: a SOFTMAX reading tensor 17 of a graph of 15, one of the tensors
        // the interpreter keeps in reserve, without a shape.
        Refusal{"UndeclaredTensor", {}, "data/undeclared-tensor.tflite", "",
                "Error model: it names tensor 17 of a graph that has 15\n"},
        // Found by fuzzing: a RESHAPE whose input is "none"; its kernel read through it.
        Refusal{"ReshapeWithoutInput", {}, "data/reshape-without-input.tflite", "",
                "Error model: a RESHAPE has no tensor for one of its inputs\n"},
        // Operators may size their outputs far beyond what the file declares.
        Refusal{"GrowsWhenPrepared", {}, "grows-when-prepared", "",
                "Error model: its tensors need more than 64 MB\n"},
        Refusal{"SmallInput", {}, "small-input", "",
                "Error model input: float32 with 4800 values expected, the first input is "
                "FLOAT32 with 1200\n"},
        Refusal{"Uint8Input", {}, "uint8-input", "",
                "Error model input: float32 with 4800 values expected, the first input is "
                "UINT8 with 4800\n"},
        Refusal{"FewScores", {}, "few-scores", "",
                "Error model output: float32 with at least 6 values expected, the first output "
                "is FLOAT32 with 5\n"},
        Refusal{"NoInput", {}, "no-input", "",
                "Error model: it needs an input and an output tensor\n"},
        Refusal{"NoFramebuffer", {"--no-fb"}, "classes.tflite",
                "in index:0,out index:5\n init matrix fail \n",
                "open fb: No such file or directory\n"},
        Refusal{"FramebufferRefusesTheQuery", {"--fail-fb"}, "classes.tflite",
                "in index:0,out index:5\n init matrix fail \n",
                "get var screen failed\n: Invalid argument\n"}),
    [](const auto& test) { return test.param.name; });

// Found by fuzzing: pooling options that make Prepare ask for gigabytes. Where the memory is
// not there (the board has far less), the library's new[] threw and the program aborted.
TEST(RecognitionMemory, ModelAskingForMoreThanThereIsEndsStartUp) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer cannot run under an address-space limit";
#else
  std::vector<std::string> command{sim_bin(), "--", handglow_bin(), "19", "32",
                                   std::string(SOURCE_DIR) + "/tests/data/prepare-asks-gigabytes.tflite"};
  // The board's program has no more than its 32-bit address space anyway; qemu-user, which
  // reserves all 4 GB of it, would not start under the limit.
  if (!board_programs()) command.insert(command.begin(), {"prlimit", "--as=3000000000"});
  const Finished run = run_command(command);
  EXPECT_EQ(run.out, kGoodStart);
  EXPECT_TRUE(run.err.ends_with("Error AllocateTensors\n")) << run.err;
  EXPECT_EQ(run.status, 255);
#endif
}

}  // namespace
