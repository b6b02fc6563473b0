// handglow-train's command line: what good lines give, and how bad ones are refused. (The
// tool exits with status 2 on a refusal: tests/scripts/arguments.sh.)
#include <gtest/gtest.h>

#include "command_lines.h"
#include "train_options.h"

namespace {

TEST(CommandLines, Train) {
  using Words = std::vector<std::string>;
  // parse_train_options takes the words without the program's name. Limits are tried just outside
  // their ends: --members takes 1 to 16, so 0 and 17 are refused, and --threads ends at 1024, so
  // 1025 is.
  check_lines<TrainOptions>(
      parse_train_options,
      {
          {{"root", "m.tflite"},
           [](const TrainOptions& o) {
             // The last plain word is the output and those before it are roots, so a line needs at
             // least two.
             EXPECT_EQ(o.roots, Words{"root"});
             EXPECT_EQ(o.output, "m.tflite");
             // Made from the output's name, with .png in place of .tflite. A --png equal to the
             // model's path is refused, as the picture would overwrite the model.
             EXPECT_EQ(o.png, "m.png");
             EXPECT_EQ(o.epochs, 30);
             // Session is the default even with a single root, which leaves no session out; only
             // --fold-models and --ensemble=folds are refused for that.
             EXPECT_EQ(o.split, SplitKind::session);
             // The *_by_classes flags hold while their option is not given; a number for --shift,
             // --vary-size, --vary-place or --dropout clears its own flag, as the next line shows.
             EXPECT_TRUE(o.shift_by_classes);
             EXPECT_FALSE(o.augmentation.mirror);
             EXPECT_FALSE(o.window);
             EXPECT_TRUE(o.calibrate_on_variations);
             // Only the lower bound is checked, so the default may differ from one machine to
             // another.
             EXPECT_GE(o.threads, 1);
             // Frame files varied in the hand's shape alone, the recorded room kept.
             EXPECT_TRUE(o.vary_frames);
             // These zeros are what sets the default apart from --vary-frames=on: vary_frames is
             // true in both, but "on" brings in the room and window amounts of a fresh
             // FrameVariation.
             EXPECT_EQ(o.variation.room, 0);
             EXPECT_EQ(o.variation.contrast, 0);
             EXPECT_EQ(o.variation.window, 0);
             EXPECT_EQ(o.variation.size, 0.2);  // wider for classes held at one place, once read
             EXPECT_TRUE(o.size_by_classes);
             EXPECT_TRUE(o.place_by_classes);
             EXPECT_EQ(o.dropout, 0.7);  // lighter for classes held at one place, once read
             EXPECT_TRUE(o.dropout_by_classes);
             EXPECT_EQ(o.members, 1);
           }},
          // Options among the paths, each value after an = or as the next word.
          {{"--epochs", "010", "a", "--batch=4", "b", "--split", "time", "m.tflite", "--shift=2",
            "--mirror=0:2,3:4", "--window=18,26", "--png=p.png", "--vary-frames=on", "--choose-epoch=best",
            "--learning-rate=1e-3", "--zoom", "0.5", "--seed=7", "--threads=2",
            "--vary-size=1", "--vary-place", "1.5", "--calibration=pooled", "--members=4",
            "--dropout=0.4"},
           [](const TrainOptions& o) {
             // b is a root although options stand on both sides of it, and 4 and time are taken as
             // values, not paths.
             EXPECT_EQ(o.roots, (Words{"a", "b"}));
             EXPECT_EQ(o.epochs, 10);
             EXPECT_EQ(o.batch, 4);
             EXPECT_EQ(o.split, SplitKind::time);
             EXPECT_FALSE(o.shift_by_classes);
             EXPECT_EQ(o.augmentation.shift, 2);
             // Entry k is the class that a mirrored sample of class k becomes. 0:2 swaps entries 0
             // and 2, 3:4 swaps 3 and 4, and 1 and 5 stay themselves. A class can have only one
             // partner, so 0:2,2:4 is refused.
             EXPECT_EQ(o.augmentation.mirrored_class, (std::array<int, 6>{2, 1, 0, 4, 3, 5}));
             EXPECT_EQ(o.window->window, (TemperatureWindow{18, 26}));
             EXPECT_EQ(o.png, "p.png");
             EXPECT_TRUE(o.vary_frames);
             // Compared with the struct's own defaults rather than with numbers, so retuning them
             // does not break this test.
             EXPECT_EQ(o.variation.room, FrameVariation{}.room);
             EXPECT_EQ(o.variation.window, FrameVariation{}.window);
             // The word on the command line is "best", while the enumerator it selects is called
             // loss.
             EXPECT_EQ(o.epoch_choice, EpochChoice::loss);
             EXPECT_EQ(o.learning_rate, 1e-3);
             EXPECT_EQ(o.augmentation.zoom, 0.5);
             EXPECT_EQ(o.seed, 7u);
             EXPECT_EQ(o.threads, 2);
             EXPECT_EQ(o.dropout, 0.4);
             EXPECT_FALSE(o.dropout_by_classes);
             // The size given holds although --vary-frames=on stands earlier in the same line.
             EXPECT_EQ(o.variation.size, 1);
             // --vary-place is stored as variation.shift, which is separate from
             // augmentation.shift, the 2 set by --shift.
             EXPECT_EQ(o.variation.shift, 1.5);
             EXPECT_FALSE(o.size_by_classes);
             EXPECT_FALSE(o.place_by_classes);
             EXPECT_FALSE(o.calibrate_on_variations);
             EXPECT_EQ(o.members, 4);
           }},
          // After "--" every word is a path.
          {{"a", "m.tflite", "--mirror=keep", "--window=auto", "--vary-frames=off",
            "--fold-models=folds", "--ensemble", "folds", "--", "--epochs=3", "-b"},
           [](const TrainOptions& o) {
             // With -b as the last word, m.tflite is no longer the output but one more root, and
             // --epochs=3 is a root by that name.
             EXPECT_EQ(o.roots, (Words{"a", "m.tflite", "--epochs=3"}));
             // Still the default, as the --epochs=3 after "--" was not read as an option.
             EXPECT_EQ(o.epochs, 30);
             EXPECT_EQ(o.output, "-b");
             EXPECT_TRUE(o.augmentation.mirror);
             EXPECT_TRUE(o.window->per_root);
             EXPECT_FALSE(o.vary_frames);
             // Keeping and averaging fold models is accepted here because the split is by session
             // and there are three roots. With one root, or with --split=time or random, no
             // session is left out and the options are refused.
             EXPECT_EQ(o.fold_models, "folds");
             EXPECT_TRUE(o.ensemble_folds);
           }},
      },
      {
          {{"a", "m.tflite", "--speed=3"}, "unknown option: --speed=3"},
          {{"a", "m.tflite", "--v=2"}, "--v: the start of --validation, --vary-frames, --vary-size and --vary-place; give more of it"},
          {{"a", "m.tflite", "--="}, "unknown option: --="},
          {{"a", "m.tflite", "--epochs"}, "--epochs: needs N"},
          {{"a", "m.tflite", "--epochs=x"}, "--epochs: not a number: 'x'"},
          {{"a", "m.tflite", "--epochs=0"}, "--epochs: 0 is outside 1 to 100000"},
          {{"a", "m.tflite", "--threads=1025"}, "--threads: 1025 is outside 1 to 1024"},
          {{"a", "m.tflite", "--members=0"}, "--members: 0 is outside 1 to 16"},
          {{"a", "m.tflite", "--members=17"}, "--members: 17 is outside 1 to 16"},
          {{"a", "m.tflite", "--learning-rate=inf"}, "--learning-rate: must be a positive number, not inf"},
          {{"a", "m.tflite", "--validation=1"}, "--validation: must be at least 0 and below 1, not 1"},
          {{"a", "m.tflite", "--vary-size=4"}, "--vary-size: must be from 0 to 3, not 4"},
          {{"a", "m.tflite", "--split=shuffled"}, "--split: session, time or random, not 'shuffled'"},
          {{"a", "m.tflite", "--shift=4"}, "--shift: auto or a whole number of sensor pixels from 0 to 3, not '4'"},
          {{"a", "m.tflite", "--mirror=0:2,2:4"}, "--mirror: class 2 is in two pairs"},
          {{"a", "m.tflite", "--mirror=0:0"}, "--mirror: 0:0 pairs class 0 with itself"},
          {{"a", "m.tflite", "--seed=-1"}, "--seed: a whole number from 0, not '-1'"},
          {{"a", "m.tflite", "--png="}, "--png: needs a path"},
          {{"a", "m.tflite", "--png=m.tflite"}, "--png: the picture would overwrite the model m.tflite"},
          {{"a", "m.tflite", "--window=20,20"}, "--window: auto or L,H (two different whole degrees), not '20,20'"},
          {{"a"}, "expected SAMPLE_ROOT and OUTPUT.tflite, got 1 argument(s)"},
          // Fold models are those of sessions left out: without any, the options would do nothing.
          {{"a", "b", "m.tflite", "--split=time", "--fold-models=f"},
           "--fold-models: --split=time leaves no session out, so there are no fold models to keep"},
          {{"a", "b", "m.tflite", "--split=random", "--ensemble=folds"},
           "--ensemble=folds: --split=random leaves no session out, so there are no fold models to average"},
          {{"a", "m.tflite", "--fold-models=f"},
           "--fold-models: one sample root leaves no session out, so there are no fold models to keep"},
          {{"a", "m.tflite", "--ensemble=folds"},
           "--ensemble=folds: one sample root leaves no session out, so there are no fold models to average"},
      });
}

}  // namespace
