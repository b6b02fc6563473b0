// Recognition mode on the emulated board: the model, the confirmed gestures and the panel.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <string>
#include <vector>

#include "live.h"
#include "probe_models.h"
#include "program_lines.h"
#include "process.h"

namespace {

using namespace std::chrono_literals;

// Class c's switch pixel is the top-left one of block c in the top row: a frame that is hot
// everywhere but block c is class c for the lookup model; one hot everywhere is nobody's.
constexpr int kUnsure = -1;

std::string frame_of(int c) {
  std::string line;
  for (int n = 0; n < 64; ++n) line += n == c ? "24 " : "31 ";
  return line + "\n";
}

class Recognition : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(class_model().write(model())); }
  std::string model() const { return dir_.file("classes.tflite"); }

  ScratchDir dir_;
};

TEST_F(Recognition, ConfirmedGesturesDriveThePanel) {
  std::string scene;
  size_t scene_frames = 0;
  const std::pair<int, int> script[] = {{kUnsure, 3}, {1, 10}, {0, 8}, {5, 8}, {4, 8}, {0, 9}};
  for (const auto& [c, frames] : script) {
    for (int i = 0; i < frames; ++i) scene += frame_of(c);
    scene_frames += frames;
  }
  write_file(dir_.file("scene"), scene);
  XServer x;
  const std::string bus_log = dir_.file("bus.log");
  LiveProgram program(x, dir_,
                      {"--sequence=" + dir_.file("scene"), "--fb-size=640x400", "--bus-log=" + bus_log},
                      {"19", "32", model()});
  const std::string expected = kGoodStart + "in index:0,out index:5\n" + transition_line(1, 0) +
                               transition_line(0, 5) + transition_line(5, 4) + transition_line(4, 0);
  ASSERT_TRUE(program.wait_for_output(transition_line(4, 0))) << program.out();
  ASSERT_TRUE(program.wait_for_window("gesture"));
  // A frame read after the whole scene and a few of its held last frame: every frame of the
  // scene has been judged, and nothing more was printed for them.
  ASSERT_TRUE(wait_for_text(bus_log, "read 128 = 128\n", scene_frames + 4, 60s));
  EXPECT_EQ(program.out(), expected);
  EXPECT_TRUE(program.wait_for_geometry("gesture", {0, 0, 640, 400}));
  EXPECT_TRUE(program.wait_for_geometry("ori_image", {500, 100, 300, 300}));
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
}

TEST_F(Recognition, AScreenOfAnyReportedSizeGetsABoundedPanel) {
  // 65535x65535 would make Qt ask for a 17 GB window and OpenCV for a 12 GB enlarged copy.
  XServer x;
  LiveProgram program(x, dir_, {"--fb-size=65535x65535"}, {"19", "32", model()});
  ASSERT_TRUE(program.wait_for_window("gesture"));
  ASSERT_TRUE(program.wait_for_window("ori_image"));
  // Ends with: under qemu-user TensorFlow Lite's cpuinfo says first what it cannot parse.
  EXPECT_TRUE(program.err().ends_with(
      "handglow: /dev/fb0 reports a 65535x65535 screen; the gesture window takes 4096x4096\n"))
      << program.err();
  EXPECT_TRUE(program.wait_for_geometry("gesture", {0, 0, 4096, 4096}));
  EXPECT_TRUE(program.running());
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
        {"grows-when-prepared", Unusable::grows_when_prepared},
        {"unlisted-op", Unusable::unlisted_operator}, {"control-flow", Unusable::control_flow},
        {"two-subgraphs", Unusable::two_subgraphs}, {"string-tensor", Unusable::string_tensor},
        {"constant-input", Unusable::constant_input}, {"nan-scores", Unusable::nan_scores}};
    for (const auto& [name, what] : unusable) {
      ASSERT_TRUE(unusable_model(what).write(dir_.file(name)));
    }
    for (const OperatorCase& c : operator_cases()) {
      ASSERT_TRUE(c.model.write(dir_.file("operator-" + c.name)));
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
        Refusal{"MissingFile", {}, "nothing-here.tflite", "",
                "/nothing-here.tflite: No such file or directory\n" + kOpen},
        Refusal{"CutAt300", {}, "cut-300", "", kOpen},
        Refusal{"CutAt2000", {}, "cut-2000", "", kOpen},
        Refusal{"CutShort", {}, "cut-40000", "", kOpen},
        Refusal{"NotAModel", {}, "text", "",
                "/text is no TensorFlow Lite model (its flat buffer does not verify)\n" + kOpen},
        Refusal{"OldSchema", {}, "old-schema", "", "Error get interpreter\n"},
        Refusal{"UnknownOperator", {}, "custom-op", "",
                "Error model: custom operator HandglowMissingOp is not supported\n"},
        Refusal{"NoSubgraph", {}, "no-subgraph", "", "Error get interpreter\n"},
        // Found by fuzzing: a tensor whose shape asks for petabytes made allocation abort; it is
        // the output of a CAST, none of the supported operators.
        Refusal{"HugeTensor", {}, "data/huge-tensor.tflite", "",
                "Error model: operator CAST is not supported\n"},
        // Found by fuzzing, each a SLICE that its kernel ran past its input's or its output's
        // end; SLICE is none of the supported operators.
        Refusal{"SliceOutsideInput", {}, "data/slice-outside-input.tflite", "",
                "Error model: operator SLICE is not supported\n"},
        Refusal{"SliceOutsideReshapedInput", {}, "data/slice-outside-reshaped-input.tflite", "",
                "Error model: operator SLICE is not supported\n"},
        Refusal{"SliceIntoSmallOutput", {}, "data/slice-into-small-output.tflite", "",
                "Error model: operator SLICE is not supported\n"},
        Refusal{"ComputedSlice", {}, "computed-slice", "",
                "Error model: operator SLICE is not supported\n"},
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
        // Found by fuzzing: a RESHAPE whose input is "none"; its kernel read through it. The
        // file's first output is no longer the RESHAPE's either.
        Refusal{"ReshapeWithoutInput", {}, "data/reshape-without-input.tflite", "",
                "Error model output: float32 with at least 6 values expected, the first output "
                "is INT32 with 2\n"},
        // Operators may size their outputs far beyond what the file declares.
        Refusal{"GrowsWhenPrepared", {}, "grows-when-prepared", "",
                "Error model: operator RESIZE_NEAREST_NEIGHBOR is not supported\n"},
        Refusal{"UnlistedOperator", {}, "unlisted-op", "",
                "Error model: operator FLOOR is not supported\n"},
        Refusal{"ControlFlow", {}, "control-flow", "",
                "Error model: operator WHILE is not supported\n"},
        Refusal{"TwoSubgraphs", {}, "two-subgraphs", "",
                "Error model: it has 2 subgraphs; one is supported\n"},
        Refusal{"StringTensor", {}, "string-tensor", "", "Error model: tensor 4 holds strings\n"},
        Refusal{"ConstantInput", {}, "constant-input", "",
                "Error model: its first input is a constant\n"},
        // Checked by the run on a blank silhouette at start-up.
        Refusal{"ScoresNotNumbers", {}, "nan-scores", "",
                "Error model: its scores for a blank silhouette are not finite\n"},
        // One for each kind of operand fault: the rest are in the unit tests.
        Refusal{"ConvolutionFilterChannels", {}, "operator-ConvFilterChannels", "",
                "Error model: operator 0 (CONV_2D): its filter's channels are not its input's\n"},
        Refusal{"PaddingNegative", {}, "operator-PadNegative", "",
                "Error model: operator 0 (PAD): a padding is negative\n"},
        Refusal{"MeanAxisOutside", {}, "operator-MeanAxisOutside", "",
                "Error model: operator 0 (MEAN): an axis is outside its input\n"},
        // Operands that crashed the program inside TensorFlow Lite before they were refused.
        Refusal{"ReshapeShapeNone", {}, "operator-ReshapeShapeNone", "",
                "Error model: operator 0 (RESHAPE): its shape must be a constant\n"},
        Refusal{"DepthwiseWithoutBias", {}, "operator-DepthwiseWithoutBias", "",
                "Error model: operator 0 (DEPTHWISE_CONV_2D): it must have an input, a filter and "
                "a bias\n"},
        Refusal{"Directory", {}, ".", "", kOpen},
        Refusal{"SmallInput", {}, "small-input", "",
                "Error model input: float32 with 4800 values expected, the first input is "
                "FLOAT32 with 1200\n"},
        Refusal{"Uint8Input", {}, "uint8-input", "", "Error model: operator CAST is not supported\n"},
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
  // Its gigabytes are asked by a SLICE's Prepare, which is no supported operator.
  EXPECT_TRUE(run.err.ends_with("Error model: operator SLICE is not supported\n")) << run.err;
  EXPECT_EQ(run.status, 255);
#endif
}

// Opening a FIFO for reading waits for a writer: start-up stopped there for good.
TEST_F(Recognition, ModelPathThatIsAFifoIsRefusedAtOnce) {
  const std::string fifo = dir_.file("fifo.tflite");
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Finished run = run_under_sim({}, {"19", "32", fifo});
  EXPECT_EQ(run.out, kGoodStart);
  EXPECT_TRUE(run.err.ends_with("Error model: " + fifo + " is not a regular file\n" + kOpen))
      << run.err;
  EXPECT_EQ(run.status, 255);
}

// A model retrained or copied over in place while the program runs: the program keeps the
// model it read (a mapped file ended it with SIGBUS at the next frame).
TEST_F(Recognition, ModelFileRewrittenWhileRunningIsNoConcern) {
  std::string scene;
  for (int i = 0; i < 10; ++i) scene += frame_of(1);
  for (int i = 0; i < 10; ++i) scene += frame_of(0);
  write_file(dir_.file("scene"), scene);
  XServer x;
  LiveProgram program(x, dir_, {"--sequence=" + dir_.file("scene"), "--repeat", "--fb-size=640x400"},
                      {"19", "32", model()});
  ASSERT_TRUE(program.wait_for_output(transition_line(1, 0))) << program.out();
  ASSERT_EQ(truncate(model().c_str(), 0), 0);
  write_file(model(), "not a model any more\n");
  // Two more turns of the scene, each confirming a class, all run by the model read at start.
  const size_t seen = count_of(program.out(), "-------------->");
  ASSERT_TRUE(program.wait_for_output("-------------->", seen + 2)) << program.out() << program.err();
  EXPECT_TRUE(program.running());
  EXPECT_EQ(program.stop(SIGTERM), 128 + SIGTERM);
}

}  // namespace
