// The command lines of handglow-sim, handglow-record, handglow-window and handglow-eval: what
// good lines give, and how bad ones are refused. (Each tool exits with status 2 on a refusal:
// tests/scripts/arguments.sh.)
#include <gtest/gtest.h>

#include <cstdlib>

#include "command_lines.h"
#include "eval_cli.h"
#include "options.h"
#include "record_options.h"
#include "window_cli.h"

namespace {

// parse_options takes an argc and argv as main gets them, so the words are laid out that way; the
// record, window and eval parsers take the vector as it is. args is this function's own copy: the
// pointers in argv reach into its strings and hold only until the return.
Options parse_sim(std::vector<std::string> args) {
  // Index 0 is the program's name, as in main. It goes in before the pointers are gathered, since
  // a later insert would move the strings and leave those pointers dangling.
  args.insert(args.begin(), "handglow-sim");
  std::vector<char*> argv;
  // By reference, as a pointer into a copy of the string would dangle once the loop moved on.
  for (std::string& arg : args) argv.push_back(arg.data());
  // argv stops at the last word with no null pointer after it, so the count alone tells where it
  // ends.
  return parse_options(static_cast<int>(argv.size()), argv.data());
}

TEST(CommandLines, Sim) {
  // Keeps the results from turning on whether the tests run under a display. The variable is not
  // put back, so tests that run later in this process find it unset too.
  unsetenv("DISPLAY");
  using Words = std::vector<std::string>;
  // Options is spelled out because it cannot be deduced from braced lists. Refusals are compared
  // as whole strings, so a reworded message or a moved limit has to be changed here as well. Two
  // limits follow from the sensor: -512 to 511.75 degrees is -2048 to 2047 quarter degrees, and a
  // frame is 8 x 8 words of two bytes, so a short read must stay below 128.
  check_lines<Options>(
      parse_sim,
      {
          {{"--", "true"},
           [](const Options& o) {
             // The "--" ends the options and is not handed on as part of the command.
             EXPECT_EQ(o.command, Words{"true"});
             // With no option that describes a scene, the frame is at 22 degrees. at() throws
             // std::out_of_range if there is no frame; check_lines does not catch that, so it
             // would end the whole test and not just this line.
             EXPECT_EQ(o.scene.frames.at(0)[0], 22);
             EXPECT_EQ(o.pace, Pace::per_read);
             EXPECT_EQ(o.framebuffer.width, 800u);
             EXPECT_TRUE(o.i2c_present);
           }},
          // The first word that is no option, nor an option's value, starts the command.
          {{"--temperature", "-5", "--pace", "wall", "prog", "--pace=read", "--"},
           [](const Options& o) {
             // A value may start with a dash: -5 is the word --temperature waits for, not an
             // option.
             EXPECT_EQ(o.scene.frames.at(0)[0], -5);
             // The --pace=read after prog belongs to the command, so the wall given before it
             // stands.
             EXPECT_EQ(o.pace, Pace::wall_time);
             EXPECT_EQ(o.command, (Words{"prog", "--pace=read", "--"}));
           }},
          // A unique start of an option's name stands for it, as getopt took it.
          {{"--temp=30.5", "--fb-s=320x240", "--short-read=10@3-4", "--random-faults=7", "--no-i2c",
            "--fail-fb", "--bus-log=", "--", "-x"},
           [](const Options& o) {
             // One temperature fills the whole frame: 63 is the last of the 8 x 8 pixels, where
             // the lines above look at the first. The half degree is kept.
             EXPECT_EQ(o.scene.frames.at(0)[63], 30.5);
             EXPECT_EQ(o.framebuffer.width, 320u);
             EXPECT_EQ(o.framebuffer.height, 240u);
             // 10@3-4 splits into 10 bytes before the @ and the reads 3 to 4 after it.
             EXPECT_EQ(o.faults.short_read_bytes, 10u);
             EXPECT_EQ(o.faults.short_read->first, 3u);
             EXPECT_EQ(o.faults.short_read->last, 4u);
             EXPECT_EQ(o.faults.random_seed, 7u);
             // --random-faults=7 gives the seed alone and leaves the rate at its default; a rate
             // follows a colon, as in the refused 1:0.
             EXPECT_EQ(o.faults.random_rate, 0.002);
             EXPECT_FALSE(o.i2c_present);
             EXPECT_TRUE(o.framebuffer.fail_query);
             EXPECT_EQ(o.bus_log, "");
             EXPECT_EQ(o.command, Words{"-x"});
           }},
          // --keys adds up; a repeated option of one value keeps the last.
          {{"--keys=a@5", "--keys", "b@6,c@7", "--keys-at=frame", "--xvfb", "--fb-size=1x1",
            "--fb-size=2x3", "true"},
           [](const Options& o) {
             // a@5 gives one key and b@6,c@7 two more. ASSERT, because the next checks index
             // keys[2]; a failure leaves only this lambda, and check_lines goes on to the next
             // line.
             ASSERT_EQ(o.keys.size(), 3u);
             EXPECT_EQ(o.keys[2].key, "c");
             EXPECT_EQ(o.keys[2].read, 7u);
             EXPECT_EQ(o.keys_at, KeysAt::frame);
             // The 3 comes from 2x3, the later --fb-size. --temperature does not work this way:
             // given twice, it is refused.
             EXPECT_EQ(o.framebuffer.height, 3u);
           }},
          {{"--help", "--bogus"}, [](const Options& o) { EXPECT_TRUE(o.help); }},
      },
      {
          {{"--colour", "--", "true"}, "unknown option: --colour"},
          // A start of several options' names is no unknown option: it names them.
          {{"--fail=3", "--", "true"}, "--fail: the start of --fail-config, --fail-pointer, --fail-read and --fail-fb; give more of it"},
          {{"--h", "--", "true"}, "--h: the start of --help, --hands and --hand-conditions; give more of it"},
          // "--=V" names no option at all, though every name starts with its empty one.
          {{"--=3", "--", "true"}, "unknown option: --=3"},
          {{"--temperature"}, "--temperature: needs C"},
          {{"--temperature=x", "--", "true"}, "--temperature: \"x\" is not a number"},
          {{"--temperature=", "--", "true"}, "--temperature: \"\" is not a number"},
          {{"--temperature=nan", "--", "true"}, "--temperature: \"nan\" is not a number"},
          {{"--temperature=511.8", "--", "true"},
           "--temperature: \"511.8\" is outside the -512 to 511.75 degrees the sensor reads"},
          // A count refused names the value and what is taken, not "not a number".
          {{"--seed=-1", "--", "true"}, "--seed: \"-1\" is not a whole number from 0 to 18446744073709551615"},
          {{"--seed=1.5", "--", "true"}, "--seed: \"1.5\" is not a whole number from 0 to 18446744073709551615"},
          {{"--fb-size=4294967296x2", "--", "true"},
           "--fb-size: \"4294967296\" is not a whole number from 1 to 4294967295"},
          {{"--pace=fast", "--", "true"}, "--pace: \"fast\" is neither read nor wall"},
          {{"--keys-at=now", "--", "true"}, "--keys-at: read or frame, not \"now\""},
          {{"--repeat=1", "--", "true"}, "--repeat: takes no value"},
          {{"--fail-read=5-3", "--", "true"}, "--fail-read: \"5-3\" is not K or K-L"},
          {{"--fb-size=", "--", "true"}, "--fb-size: \"\" is not WxH"},
          {{"--fb-size=0x480", "--", "true"}, "--fb-size: \"0x480\": the screen needs a width and a height"},
          {{"--random-faults=1:0", "--", "true"}, "--random-faults: \"1:0\": the rate lies above 0 and at most 1"},
          {{"--hand-conditions=room=99", "--", "true"}, "--hand-conditions: room=99: a number from -20 to 60 expected"},
          {{"--temperature=20", "--temperature=21", "--", "true"},
           "give one of --temperature, --grid, --sequence and --hands"},
          // Options of another one's that it lacks, which would be dropped unsaid.
          {{"--seed=5", "--", "true"}, "--seed goes with --hands, which is not given"},
          {{"--hand-conditions=room=20", "--", "true"},
           "--hand-conditions goes with --hands, which is not given"},
          {{"--repeat", "--", "true"}, "--repeat goes with --sequence or --hands, which is not given"},
          {{"--keys-at=frame", "--", "true"}, "--keys-at goes with --keys, which is not given"},
          {{"--bus-log-times", "--", "true"}, "--bus-log-times goes with --bus-log, which is not given"},
          {{"--hands=" SOURCE_DIR "/scenes/demo.hands", "--hand-conditions=room=25",
            "--hand-conditions=hand=35", "--", "true"},
           "--hand-conditions: give it once, its conditions separated by commas"},
          {{"--no-fb", "--fb-size=100x100", "--", "true"}, "--fb-size: there is no framebuffer (--no-fb)"},
          {{"--short-read=128", "--", "true"}, "--short-read: 128 is not fewer than the 128 bytes a frame read asks for"},
          {{"--"}, "no command to run"},
      });
}

TEST(CommandLines, Record) {
  // Times are counted in periods of a tenth of a second. --seconds=0.25 is 2.5 of them and gives
  // 3, and 0.05, less than one period, is refused.
  check_lines<RecordOptions>(
      parse_record_options,
      {
          {{"out"},
           [](const RecordOptions& o) {
             EXPECT_EQ(o.output, "out");
             // Zero means that no limit was given. It cannot be mistaken for a value, as
             // --frames=0 and times under 0.1 seconds are refused.
             EXPECT_EQ(o.frames, 0);
             EXPECT_EQ(o.periods, 0);
           }},
          // The value after an = or as the next word; a leading zero is no octal.
          {{"--frames", "010", "-"},
           [](const RecordOptions& o) {
             // Read as octal, 010 would give 8.
             EXPECT_EQ(o.frames, 10);
             // A lone dash is the output, not an option without a name.
             EXPECT_EQ(o.output, "-");
           }},
          {{"x", "--seconds=0.25"}, [](const RecordOptions& o) { EXPECT_EQ(o.periods, 3); }},
          {{"--fr=3", "x"}, [](const RecordOptions& o) { EXPECT_EQ(o.frames, 3); }},
          {{"-h"}, [](const RecordOptions& o) { EXPECT_TRUE(o.help); }},
      },
      {
          {{"--bogus", "x"}, "unknown option: --bogus"},
          {{"x", "--frames"}, "--frames: needs N"},
          {{"--frames=0", "x"}, "--frames: \"0\" is not a count of one or more"},
          {{"--frames=", "x"}, "--frames: \"\" is not a count of one or more"},
          {{"--frames=2.5", "x"}, "--frames: \"2.5\" is not a count of one or more"},
          {{"--seconds=0.05", "x"}, "--seconds: \"0.05\" is not a time of 0.1 to 100000000 seconds"},
          {{"--seconds=nan", "x"}, "--seconds: \"nan\" is not a time of 0.1 to 100000000 seconds"},
          {{"--frames=1", "--seconds=1", "x"}, "give --frames or --seconds, not both"},
          {{"x", "y"}, "one OUTPUT only: y"},
          {{}, "no OUTPUT given (a path, or - for standard output)"},
      });
}

TEST(CommandLines, Window) {
  using Words = std::vector<std::string>;
  // A line names files or asks for --live, and one with both is refused, as is one with neither.
  // The command after "--" may not be empty.
  check_lines<WindowOptions>(
      parse_window_options,
      {
          {{"a", "b"},
           [](const WindowOptions& o) {
             EXPECT_EQ(o.files, (Words{"a", "b"}));
             EXPECT_EQ(o.periods, 0);
           }},
          // What follows "--" is the command's, options and all.
          {{"--live", "2.5", "--", "handglow", "--live=1"},
           [](const WindowOptions& o) {
             // 2.5 seconds at ten periods a second; the --live=1 behind the "--" does not replace
             // it.
             EXPECT_EQ(o.periods, 25);
             // The words after "--" must not be counted as files, or this line would be refused
             // for giving both.
             EXPECT_TRUE(o.files.empty());
             EXPECT_EQ(o.command, (Words{"handglow", "--live=1"}));
           }},
      },
      {
          {{"--bogus"}, "unknown option: --bogus"},
          {{"--live"}, "--live: needs SECONDS"},
          {{"--live=x"}, "--live: \"x\" is not a time of 0.5 to 3600 seconds"},
          {{"--live=3601"}, "--live: \"3601\" is not a time of 0.5 to 3600 seconds"},
          {{"--live=2", "a"}, "give FILE... or --live, not both"},
          {{"a", "--"}, "--: needs a COMMAND to run"},
          {{}, "no FILE given"},
      });
}

TEST(CommandLines, Eval) {
  using Words = std::vector<std::string>;
  // The first plain word is the model and those after it are sample roots, of which at least one
  // is needed.
  check_lines<EvalOptions>(
      parse_eval_options,
      {
          {{"m.tflite", "a", "b"},
           [](const EvalOptions& o) {
             EXPECT_EQ(o.model, "m.tflite");
             EXPECT_EQ(o.roots, (Words{"a", "b"}));
             // No --window at all is a state of its own, apart from --window=auto, which does set
             // a window, with per_root true.
             EXPECT_FALSE(o.window);
           }},
          {{"--window", "18,26", "m.tflite", "a"},
           [](const EvalOptions& o) {
             // ASSERT, since the next check dereferences the window.
             ASSERT_TRUE(o.window);
             EXPECT_EQ(o.window->window, (TemperatureWindow{18, 26}));
           }},
          {{"m.tflite", "a", "--window=auto"}, [](const EvalOptions& o) { EXPECT_TRUE(o.window->per_root); }},
      },
      {
          // An option after the paths is no path.
          {{"m.tflite", "a", "--bogus"}, "unknown option: --bogus"},
          {{"m.tflite", "a", "--window"}, "--window: needs L,H|auto"},
          {{"m.tflite", "a", "--window=20,20"}, "--window: auto or L,H (two different whole degrees), not '20,20'"},
          {{"m.tflite"}, "expected a model and a sample root"},
      });
}

}  // namespace
