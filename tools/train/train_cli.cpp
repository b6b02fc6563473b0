// handglow-train's command line: every option, its help and its checks. A new option is one
// more entry in define(), in the order of the help text.
#include "train_options.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

#include "calibration.h"
#include "printable.h"
#include "repeated_sessions.h"
#include "tool_command_line.h"

namespace {

const cli::HelpLayout kLayout{
    .usage = "usage: handglow-train SAMPLE_ROOT... OUTPUT.tflite [OPTION...]",
    .description =
        "Trains the gesture model on the SAMPLE_ROOTs (directories 0 to 5 of 40x40 one-channel\n"
        "images, as capture mode writes them, or of frame files with --window; each root one\n"
        "capture session) and writes it to OUTPUT.tflite. An option's value follows an = or comes\n"
        "as the next argument.",
    .column = 23,
};

using cli::number;

std::string not_a_number(const std::string& text) { return "not a number: '" + text + "'"; }

// A whole number from low to high.
CLI::Validator count(long long low, long long high) {
  // The bounds are captured by value because the validator outlives this call. An empty value
  // means the text did not parse; an empty result accepts it. Both ends are allowed: count(1,
  // 1024) takes 1 and 1024, and answers 1025 with "1025 is outside 1 to 1024".
  return cli::whole_number<long long>([low, high](const std::string& text, std::optional<long long> value) -> std::string {
    if (!value) return not_a_number(text);
    if (*value < low || *value > high) {
      return text + " is outside " + std::to_string(low) + " to " + std::to_string(high);
    }
    return "";
  });
}

// A number that fits, and what it must be if it does not.
CLI::Validator decimal(bool (*fits)(double), const std::string& must) {
  // fits is a plain function pointer, so a lambda passed here cannot capture anything. The limits
  // therefore stand twice at each call, in the test and in the words of must, and have to be
  // changed together.
  return cli::rule([fits, must](const std::string& text) -> std::string {
    const auto value = number<double>(text);
    if (!value) return not_a_number(text);
    return fits(*value) ? "" : "must be " + must + ", not " + text;
  });
}

// The upper end is excluded because a share of 1 would hold out or drop everything. NaN fails both
// comparisons and is refused.
bool share(double value) { return value >= 0 && value < 1; }

// The words an option takes, refused as "a, b or c, not 'x'".
CLI::Validator one_of(std::vector<std::string> words) {
  return cli::rule([words = std::move(words)](const std::string& text) -> std::string {
    if (std::find(words.begin(), words.end(), text) != words.end()) return "";
    std::string list;
    for (size_t k = 0; k < words.size(); ++k) {
      // The first word is tested for before the last, so a list of one word gets no "or". Three
      // words give "session, time or random".
      list += (k == 0 ? "" : k + 1 == words.size() ? " or " : ", ") + words[k];
    }
    return list + ", not '" + text + "'";
  });
}

CLI::Validator not_empty(const std::string& what) {
  // Options whose empty value already means "not given" use this, so that an empty argument is
  // refused instead of being taken for the default.
  return cli::rule([what](const std::string& text) { return text.empty() ? "needs " + what : ""; });
}

// "off", "keep", or pairs of classes that trade places in a mirror: "0:2" or "0:2,3:4".
void parse_mirror(const std::string& value, Augmentation& augmentation) {
  // "keep" turns mirroring on and leaves the class table as it is, so a mirrored sample keeps its
  // class. Pairs turn it on too and then change the table below.
  augmentation.mirror = value != "off";
  if (value == "off" || value == "keep") return;
  const std::string bad = "--mirror: off, keep or pairs of classes 0 to 5 such as 0:2, not '" +
                          value + "'";
  size_t at = 0;
  // The end itself is included so that a trailing comma is refused: after "0:2," at is 4, equal to
  // the size, and one more turn finds an empty pair. Without the comma at is 4 with a size of 3,
  // and the loop ends. An empty value is refused by the same path.
  while (at <= value.size()) {
    // With no further comma find returns npos, which min turns into the end of the text.
    const size_t comma = std::min(value.find(',', at), value.size());
    const std::string pair = value.substr(at, comma - at);
    // Exactly one digit on each side of the colon, both from 0 to 5, so that the indexes taken
    // below stay within the six classes. "10:2" already fails on its length.
    if (pair.size() != 3 || pair[1] != ':' || pair[0] < '0' || pair[0] > '5' || pair[2] < '0' ||
        pair[2] > '5') {
      throw UsageError(bad);
    }
    const int a = pair[0] - '0', b = pair[2] - '0';
    if (a == b) throw UsageError("--mirror: " + pair + " pairs class " + pair.substr(0, 1) + " with itself");
    auto& classes = augmentation.mirrored_class;
    // A class that still maps to itself is free, which relies on the table starting with each
    // class mapped to itself. In "0:2,2:4" the first pair sets entry 2 to 0, so the second is
    // refused, naming class 2. The same pair given twice is refused as well.
    if (classes[a] != a || classes[b] != b) {
      throw UsageError("--mirror: class " + std::to_string(classes[a] != a ? a : b) +
                       " is in two pairs");
    }
    // Both entries still hold their own numbers here, so the swap maps each class to the other:
    // 0:2 leaves 2 in entry 0 and 0 in entry 2.
    std::swap(classes[a], classes[b]);
    at = comma + 1;
  }
}

// What the command line gives as words, before they are made into TrainOptions.
struct Words {
  std::vector<std::string> paths;  // the roots, then the output
  // These values stand when the option is absent. Each must be a word that the option's check
  // accepts and must match the default named in its help text, since parse_train_options compares
  // the words literally.
  std::string split = "session", choose_epoch = "last", shift = "auto", vary_frames = "shape",
              calibration = "varied", ensemble = "off", near = "auto";
  // Whether the option was given, not its value, decides if the classes may choose the setting:
  // --vary-size=0.2 is kept even where the classes would call for another size.
  bool size_given = false, place_given = false;  // --vary-size, --vary-place
  bool dropout_given = false;
};

// Both train_usage and parse_train_options pass this function on, so the help and the accepted
// options come from the same entries. The options are bound by reference to fields of options and
// words, and some callbacks keep those references too, so both objects must outlive the parsing.
void define(CLI::App& app, TrainOptions& options, Words& words) {
  cli::set_conventions(app, kLayout);
  app.add_option("--epochs", options.epochs, "passes over the training samples (default 30)")
      ->type_name("N")->transform(count(1, 100000));
  app.add_option("--batch", options.batch, "samples per training step (default 32)")
      ->type_name("N")->transform(count(1, 1000000));
  // Infinity would pass x > 0, so isfinite is needed to keep it out; NaN fails the comparison
  // already.
  app.add_option("--learning-rate", options.learning_rate, "AdamW's step size (default 0.003)")
      ->type_name("X")->check(decimal([](double x) { return x > 0 && std::isfinite(x); }, "a positive number"));
  app.add_option("--weight-decay", options.weight_decay, "AdamW's weight decay (default 0.01)")
      ->type_name("X")->check(decimal([](double x) { return x >= 0 && std::isfinite(x); }, "0 or more"));
  // The value goes straight into options; the callback only notes that it was given, which later
  // clears dropout_by_classes.
  app.add_option("--dropout", options.dropout,
                 "share of the dense layer's inputs dropped while training\n"
                 "(default 0.5 when the classes' hands are held at one place, as\n"
                 "--shift tells it or its auto rule finds, else 0.7)")
      ->type_name("F")->check(decimal(share, "at least 0 and below 1"))
      ->each([&words](const std::string&) { words.dropout_given = true; });
  app.add_option("--validation", options.validation,
                 "share of each class held out for validation, 0 to below 1\n"
                 "(default 0.2), from the latest samples of each session")
      ->type_name("F")->check(decimal(share, "at least 0 and below 1"));
  app.add_option("--split", words.split,
                 "session (default): score each session with a model trained on\n"
                 "the others, the figure to expect on another day, then train the\n"
                 "written model on all of them; a class of one session, a root of\n"
                 "one session and, with --window=auto, a session alone in its room\n"
                 "(its window more than 3 degrees from each other's at an end)\n"
                 "validate on their latest samples as time does.\n"
                 "time: validate on the latest samples of each session and class,\n"
                 "no copy of them in training. random: a random pick, optimistic:\n"
                 "copies of the validation frames stay in training")
      ->type_name("session|time|random")->check(one_of({"session", "time", "random"}));
  // An empty fold_models means that no fold models were asked for, here and in check_fold_options,
  // so an empty directory name is refused.
  app.add_option("--fold-models", options.fold_models,
                 "keep the model of each held-out session (--split=session) as\n"
                 "DIR/fold-N.tflite, N the root's place on the command line")
      ->type_name("DIR")->check(not_empty("a directory"));
  app.add_option("--choose-epoch", words.choose_epoch,
                 "keep the last epoch (default), or the epoch of the lowest\n"
                 "validation loss, or of the most validation samples right with a\n"
                 "score of 0.9 or more, the loss breaking ties: a choice by the\n"
                 "validation samples makes their figure optimistic")
      ->type_name("last|best|accuracy")->check(one_of({"best", "accuracy", "last"}));
  app.add_option("--shift", words.shift,
                 "move training samples by up to N sensor pixels (0 to 3), never\n"
                 "pushing part of a hand out of the frame; auto (default): by 1\n"
                 "when the classes' hands are held at one place, so that they\n"
                 "differ by shape, else not at all")
      ->type_name("auto|N")->check(cli::rule([](const std::string& text) -> std::string {
        // Limited to a single digit because parse_train_options reads only the first character of
        // the word: "03" and "10" are refused, not cut short.
        if (text == "auto" || (text.size() == 1 && text[0] >= '0' && text[0] <= '3')) return "";
        return "auto or a whole number of sensor pixels from 0 to 3, not '" + text + "'";
      }));
  app.add_option("--zoom", options.augmentation.zoom,
                 "bring the hand of a training sample nearer or farther by up to\n"
                 "this share of its size (default 0: off)")
      ->type_name("F")->check(decimal(share, "at least 0 and below 1"));
  app.add_option("--outline", options.augmentation.outline,
                 "chance that a training sample's outline grows or shrinks by a\n"
                 "sensor pixel in places (default 0: off)")
      ->type_name("F")->check(decimal(share, "at least 0 and below 1"));
  // There is no separate check: parse_mirror tests the text while storing it and throws UsageError
  // itself.
  app.add_option_function<std::string>(
         "--mirror", [&options](const std::string& text) { parse_mirror(text, options.augmentation); },
         "mirror half the training samples left to right: not at all\n"
         "(default), keeping their class, or swapping classes A and B")
      ->type_name("off|keep|A:B,...");
  app.add_option("--vary-frames", words.vary_frames,
                 "each epoch, train on new variations of the frame files' frames,\n"
                 "rendered by handglow's own rendering. shape (default): the hand\n"
                 "nearer, farther, moved and turned by less than a sensor pixel, each\n"
                 "pixel's offset and noise; the room, the hand's warmth and the window\n"
                 "as recorded. on: also room and hand warmer or cooler and the window\n"
                 "a degree off. off: the frames as recorded. Captured images are\n"
                 "never varied so")
      ->type_name("on|off|shape")->check(one_of({"on", "off", "shape"}));
  app.add_option("--vary-size", options.variation.size,
                 "the hand nearer or farther in --vary-frames and the calibration's\n"
                 "variations: its size scaled by a factor of up to 1+F either way\n"
                 "(default 0.3 when the classes' hands are held at one place, as\n"
                 "--shift tells it or its auto rule finds, else 0.2)")
      ->type_name("F")->check(decimal([](double x) { return x >= 0 && x <= 3; }, "from 0 to 3"))
      ->each([&words](const std::string&) { words.size_given = true; });
  app.add_option("--vary-place", options.variation.shift,
                 "the hand moved in --vary-frames and the calibration's variations\n"
                 "by up to P sensor pixels each way (default 0.75 when the classes'\n"
                 "hands are held at one place, else 0.5)")
      ->type_name("P")->check(decimal([](double x) { return x >= 0 && x <= 3; }, "from 0 to 3"))
      ->each([&words](const std::string&) { words.place_given = true; });
  app.add_option("--label-smoothing", options.soft.label_smoothing,
                 "train towards targets with this share spread over every class\n"
                 "(default 0: off)")
      ->type_name("F")->check(decimal(share, "at least 0 and below 1"));
  app.add_option("--mixup", options.soft.mixup,
                 "blend each training sample and its class with another's, by a\n"
                 "share drawn from Beta(A, A) (default 0: off)")
      ->type_name("A")->check(decimal([](double x) { return x >= 0 && std::isfinite(x); }, "0 or more"));
  // The two figures in the text come from the constants, so the help follows a change to them.
  // Both are cut to whole numbers, so a fraction would not show.
  app.add_option("--calibration", words.calibration,
                 "the temperature that divides the logits, fitted on samples the\n"
                 "scoring model did not train on. varied (default): the held-out\n"
                 "samples and a variation of each of their frames as another day\n"
                 "may bring it (the room, the hand's warmth, its size by\n"
                 "--vary-size and place by --vary-place, the window), with one\n"
                 "session its validation samples and their variations; the answers\n"
                 "right with a score of 0.9 or more weighed against " +
                     std::to_string(static_cast<int>(kWrongCost)) + " times the\n"
                 "wrong ones. pooled: so on the held-out samples alone (none with\n"
                 "one session). each-session: among the temperatures that keep\n"
                 "every held-out session at most " +
                     std::to_string(static_cast<int>(100 * kSessionWrongBound)) +
                     "% confidently wrong")
      ->type_name("pooled|each-session|varied")->check(one_of({"pooled", "each-session", "varied"}));
  // Whether folds exist depends on the roots and on --split, which may come later on the command
  // line, so that is checked after parsing, in check_fold_options.
  app.add_option("--ensemble", words.ensemble,
                 "leaving sessions out, write the mean of the fold models' scores\n"
                 "as the model (folds), one graph, instead of a model trained on\n"
                 "all sessions (off, default)")
      ->type_name("off|folds")->check(one_of({"off", "folds"}));
  // The check takes its upper limit from kMostMembers while the help text spells the range out, so
  // a change to the constant needs one to the text.
  app.add_option("--members", options.members,
                 "train N networks (1 to 16), each from its own seed, and write\n"
                 "the mean of their scores as the model, one graph (default 1): a\n"
                 "figure that moves less with the seed, for N times the training\n"
                 "and the model's cost a frame")
      ->type_name("N")->transform(count(1, kMostMembers));
  app.add_option("--near", words.near,
                 "a frame that differs from every silhouette of training in more\n"
                 "than N sensor pixels gets no score of 0.9: unsure instead of\n"
                 "wrong where nothing like it was trained on. auto (default): 2\n"
                 "for frame files, each session over its own window\n"
                 "(--window=auto), when those windows are one room's and there is\n"
                 "one session or the classes are shapes (held at one place); else\n"
                 "off")
      ->type_name("N|off|auto")->check(cli::rule([](const std::string& text) -> std::string {
        if (text == "off" || text == "auto") return "";
        const auto value = number<double>(text);
        // The missing value is tested first, since the other tests read it. NaN is unequal to its
        // own floor and infinity is above 64, so neither gets through, and the later cast to int
        // is exact.
        if (!value || *value != std::floor(*value) || *value < 0 || *value > 64) {
          return "a whole number of sensor pixels from 0 to 64, off or auto, not '" + text + "'";
        }
        return "";
      }));
  // Every number the type can hold is a usable seed, so the check asks only whether the text
  // parsed.
  app.add_option("--seed", options.seed, "seed of the split, the initial weights and the order (default 1)")
      ->type_name("N")->transform(cli::whole_number<uint64_t>([](const std::string& text, auto seed) {
        return seed ? "" : "a whole number from 0, not '" + text + "'";
      }));
  // The range starts at 1, which leaves 0 free to mean "not given"; parse_train_options then puts
  // in default_threads().
  app.add_option("--threads", options.threads, "threads of the training (default: the cores, at most 4)")
      ->type_name("N")->transform(count(1, 1024));
  // An empty path stands for "not given" and is later replaced by default_png, so an empty
  // argument is refused here.
  app.add_option("--png", options.png,
                 "the training curves and confusion matrix as a PNG picture\n"
                 "(default: OUTPUT.png, next to the model)")
      ->type_name("PATH")->check(not_empty("a path"));
  // The text is parsed twice: the check runs first and words the fault, then the callback stores a
  // result already known to hold a value.
  app.add_option_function<std::string>(
         "--window", [&options](const std::string& text) { options.window = parse_window_option(text); },
         "render the frame files of the roots over handglow's window L,H,\n"
         "or each root over its own, chosen from its recordings alone by\n"
         "handglow-window's rule (auto); the model records it")
      ->type_name("L,H|auto")->check(cli::rule([](const std::string& text) {
        return parse_window_option(text) ? "" : window_option_fault(text);
      }));
  // All positional arguments land in one list, because which of them is the output is known only
  // once the last has been read.
  app.add_option("PATH", words.paths);  // SAMPLE_ROOT... OUTPUT.tflite
}

// The model's path with ".png" for its extension; never the model's own path.
std::string default_png(const std::string& output) {
  // "model.tflite" gives "model.png" and "model" gives the same. An output already named
  // "model.png" would come out unchanged, so it gets "model.png.png".
  const std::string png = std::filesystem::path(output).replace_extension(".png").string();
  return png == output ? output + ".png" : png;
}


// What leaves no session out has no fold models to keep or average: an option asking for them
// would be ignored.
void check_fold_options(const TrainOptions& options, const std::string& split) {
  // An empty reason means that sessions can be left out. The roots, the split and ensemble_folds
  // must be set in options before the call; split is the typed word, used only in the message.
  std::string why;
  if (options.split != SplitKind::session) {
    // For --split=time with --fold-models=d the message reads "--fold-models: --split=time leaves
    // no session out, so there are no fold models to keep". With a single root as well, the split
    // is still the reason given.
    why = "--split=" + split + " leaves no session out";
  } else if (options.roots.size() == 1) {
    why = "one sample root leaves no session out";
  }
  if (why.empty()) return;
  if (!options.fold_models.empty()) {
    throw UsageError("--fold-models: " + why + ", so there are no fold models to keep");
  }
  if (options.ensemble_folds) {
    throw UsageError("--ensemble=folds: " + why + ", so there are no fold models to average");
  }
}

int default_threads() {
  // hardware_concurrency may return 0 when the number of cores is unknown, which the clamp raises
  // to 1. Two cores give 2 threads, sixteen give 4.
  const unsigned cores = std::thread::hardware_concurrency();
  return static_cast<int>(std::clamp(cores, 1u, 4u));
}

}  // namespace

std::string train_usage() { return cli::help_text(define); }

// Parses into options and words, turns the words into settings, then makes the checks that involve
// several options. Those come last because they need the paths and the converted words. Faults
// found here are thrown as UsageError, which main reports with exit status 2.
TrainOptions parse_train_options(const std::vector<std::string>& args) {
  TrainOptions options;
  Words words;
  options.help = cli::parse_into(define, args, cli::Command::none, options, words).help;
  // Returned before the paths are checked, so that --help works alone. The other fields are not
  // fully set in that case.
  if (options.help) return options;
  // The option's check has let through only three words, so the last branch can only be "session".
  options.split = words.split == "time" ? SplitKind::time : words.split == "random" ? SplitKind::random : SplitKind::session;
  options.epoch_choice = words.choose_epoch == "best"       ? EpochChoice::loss
                         : words.choose_epoch == "accuracy" ? EpochChoice::accuracy
                                                            : EpochChoice::last;
  options.shift_by_classes = words.shift == "auto";
  // The word is one digit from 0 to 3 here, so subtracting '0' gives its value. With auto the
  // shift is left for the classes to decide.
  if (!options.shift_by_classes) options.augmentation.shift = words.shift[0] - '0';
  options.size_by_classes = !words.size_given;
  options.place_by_classes = !words.place_given;
  options.dropout_by_classes = !words.dropout_given;
  options.vary_frames = words.vary_frames != "off";
  if (words.vary_frames == "on") {  // the room, the hand's warmth and the window varied too
    // Only these three fields are taken from a default FrameVariation. Copying the whole of it
    // would overwrite the size and shift that --vary-size and --vary-place have stored in
    // options.variation.
    const FrameVariation full;
    options.variation.room = full.room;
    options.variation.contrast = full.contrast;
    options.variation.window = full.window;
  }
  options.calibrate_each_session = words.calibration == "each-session";
  options.calibrate_on_variations = words.calibration == "varied";
  options.ensemble_folds = words.ensemble == "folds";
  options.near_auto = words.near == "auto";
  // With "off" near_pixels keeps its initial value and near_auto is false. Any other word has
  // passed the option's check as a whole number, so the optional read below holds a value.
  if (words.near != "off" && !options.near_auto) {
    options.near_pixels = static_cast<int>(*number<double>(words.near));
  }
  // At least one root and the output are needed. A single path would otherwise be taken as the
  // output, with no roots to train on.
  if (words.paths.size() < 2) {
    throw UsageError("expected SAMPLE_ROOT and OUTPUT.tflite, got " + std::to_string(words.paths.size()) +
                     " argument(s)");
  }
  // The last path is the output and those before it are the roots, in the order typed: "a b
  // m.tflite" gives roots a and b.
  options.output = words.paths.back();
  options.roots.assign(words.paths.begin(), words.paths.end() - 1);
  // A session given twice would be left out of a fold that still trains on it, and the
  // headline would call that figure another day's.
  if (const auto twice = root_given_twice(options.roots)) throw UsageError(*twice);
  check_fold_options(options, words.split);
  // Filled in before the comparison below, which can then fail only for a path given with --png,
  // since default_png never returns the output itself. The comparison is of text alone; run hands
  // both paths to check_train_outputs before training.
  if (options.png.empty()) options.png = default_png(options.output);
  if (options.png == options.output) {
    throw UsageError("--png: the picture would overwrite the model " + printable(options.output));
  }
  if (options.threads == 0) options.threads = default_threads();
  return options;
}
