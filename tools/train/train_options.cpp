/*
 * Turns handglow-train's arguments into a TrainOptions, or throws UsageError with a message for
 * the user. parse_train_options walks the arguments once, sets aside those that don't start with
 * two dashes, and hands each option's name and value to apply, which checks the value and stores
 * it over the struct's default. The picture's path and the thread count are filled in after the
 * walk, once it is known that no argument gave them. An option's name must stand both in
 * takes_value, which admits it, and in apply, which acts on it.
 */
#include "train_options.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <initializer_list>
#include <thread>
#include <utility>

// The defaults quoted here are plain text. The values in force are TrainOptions' initializers and,
// for the threads, default_threads, so a changed default has to be changed here as well.
const char* const kTrainUsage =
    "usage: handglow-train SAMPLE_ROOT... OUTPUT.tflite [OPTION...]\n"
    "Trains the gesture model on the SAMPLE_ROOTs (directories 0 to 5 of 40x40 one-channel\n"
    "images, as capture mode writes them, or of frame files with --window; each root one\n"
    "capture session) and writes it to OUTPUT.tflite. An option's value follows an = or comes\n"
    "as the next argument.\n"
    "  --epochs=N           passes over the training samples (default 30)\n"
    "  --batch=N            samples per training step (default 32)\n"
    "  --learning-rate=X    AdamW's step size (default 0.003)\n"
    "  --weight-decay=X     AdamW's weight decay (default 0.01)\n"
    "  --dropout=F          share of the dense layer's inputs dropped while training\n"
    "                       (default 0.7)\n"
    "  --validation=F       share of each class held out for validation, 0 to below 1\n"
    "                       (default 0.2), from the latest samples of each session\n"
    "  --split=session|time|random\n"
    "                       session (default): score each session with a model trained on\n"
    "                       the others, the figure to expect on another day, then train the\n"
    "                       written model on all of them; a class of one session, and a root\n"
    "                       of one session, validate on their latest samples as time does.\n"
    "                       time: validate on the latest samples of each session and class,\n"
    "                       no copy of them in training. random: a random pick, optimistic:\n"
    "                       copies of the validation frames stay in training\n"
    "  --fold-models=DIR    keep the model of each held-out session (--split=session) as\n"
    "                       DIR/fold-N.tflite, N the root's place on the command line\n"
    "  --choose-epoch=last|best|accuracy\n"
    "                       keep the last epoch (default), or the epoch of the lowest\n"
    "                       validation loss, or of the most validation samples right with a\n"
    "                       score of 0.9 or more, the loss breaking ties: a choice by the\n"
    "                       validation samples makes their figure optimistic\n"
    "  --shift=auto|N       move training samples by up to N sensor pixels, never pushing\n"
    "                       part of a hand out of the frame; auto (default): by 1 when the\n"
    "                       classes' hands are held at one place, so that they differ by\n"
    "                       shape, else not at all\n"
    "  --zoom=F             bring the hand of a training sample nearer or farther by up to\n"
    "                       this share of its size (default 0: off)\n"
    "  --outline=F          chance that a training sample's outline grows or shrinks by a\n"
    "                       sensor pixel in places (default 0: off)\n"
    "  --mirror=off|keep|A:B,...\n"
    "                       mirror half the training samples left to right: not at all\n"
    "                       (default), keeping their class, or swapping classes A and B\n"
    "  --vary-frames=on|off|shape\n"
    "                       each epoch, train on new variations of the frame files' frames\n"
    "                       (default off): room and hand warmer or cooler, the hand nearer,\n"
    "                       farther, moved and turned by less than a sensor pixel, each pixel's\n"
    "                       offset and noise, the window a degree off; rendered by handglow's\n"
    "                       own rendering. shape: only the hand's size, place and angle, each\n"
    "                       pixel's offset and noise; the room, the hand's warmth and the\n"
    "                       window as recorded. Captured images are never varied so\n"
    "  --label-smoothing=F  train towards targets with this share spread over every class\n"
    "                       (default 0: off)\n"
    "  --mixup=A            blend each training sample and its class with another's, by a\n"
    "                       share drawn from Beta(A, A) (default 0: off)\n"
    "  --calibration=pooled|each-session\n"
    "                       leaving sessions out, the temperature that divides the logits:\n"
    "                       pooled (default) weighs the held-out samples' right answers with a\n"
    "                       score of 0.9 or more against 9 times the wrong ones; each-session\n"
    "                       does so among the temperatures that keep every held-out session\n"
    "                       at most 5% confidently wrong\n"
    "  --ensemble=off|folds leaving sessions out, write the mean of the fold models' scores\n"
    "                       as the model (folds), one graph, instead of a model trained on\n"
    "                       all sessions (off, default)\n"
    "  --seed=N             seed of the split, the initial weights and the order (default 1)\n"
    "  --threads=N          threads of the training (default: the cores, at most 4)\n"
    "  --png=PATH           the training curves and confusion matrix as a PNG picture\n"
    "                       (default: OUTPUT.png, next to the model)\n"
    "  --window=L,H|auto    render the frame files of the roots over handglow's window L,H,\n"
    "                       or each root over its own, chosen from its recordings alone by\n"
    "                       handglow-window's rule (auto); the model records it\n"
    "  --help               this text\n";

namespace {

// Accepts text only if the whole of it is one number of type T. from_chars stops at the first
// character it can't use, so 12x, or 3.5 read as a whole number, leaves end short of the text's
// end and is refused; a number too large for T is refused through error. For a double the words
// inf and nan get through, so callers have to rule them out.
template <typename T>
T parse_number(const std::string& name, const std::string& text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw UsageError("--" + name + ": not a number: '" + text + "'");
  }
  return value;
}

// Reads into long long, wider than the int it returns, so that 3000000000 is reported as outside
// the range rather than as not a number. Both bounds are inclusive ints, which makes the cast at
// the end lossless.
int parse_count(const std::string& name, const std::string& text, int low, int high) {
  const long long value = parse_number<long long>(name, text);
  if (value < low || value > high) {
    throw UsageError("--" + name + ": " + text + " is outside " + std::to_string(low) + " to " +
                     std::to_string(high));
  }
  return static_cast<int>(value);
}

// "off", "keep", or pairs of classes that trade places in a mirror: "0:2" or "0:2,3:4".
void parse_mirror(const std::string& value, Augmentation& augmentation) {
  augmentation.mirror = value != "off";
  if (value == "off" || value == "keep") return;
  const std::string bad = "--mirror: off, keep or pairs of classes 0 to 5 such as 0:2, not '" +
                          value + "'";
  size_t at = 0;
  // at may equal the size: that is how an empty value or a trailing comma yields an empty pair,
  // which is then refused. With 0:2,3:4 the first comma is at 3, so at moves to 4; no further
  // comma is found, the size 7 stands in for it, and at becomes 8, which ends the loop.
  while (at <= value.size()) {
    const size_t comma = std::min(value.find(',', at), value.size());
    const std::string pair = value.substr(at, comma - at);
    if (pair.size() != 3 || pair[1] != ':' || pair[0] < '0' || pair[0] > '5' || pair[2] < '0' ||
        pair[2] > '5') {
      throw UsageError(bad);
    }
    const int a = pair[0] - '0', b = pair[2] - '0';
    auto& classes = augmentation.mirrored_class;
    // A class not yet paired maps to itself, so a different entry means that an earlier pair took
    // it. In 0:2,2:4 the second pair finds classes[2] at 0, and the message names class 2.
    if (classes[a] != a || classes[b] != b) {
      throw UsageError("--mirror: class " + std::to_string(classes[a] != a ? a : b) +
                       " is in two pairs");
    }
    std::swap(classes[a], classes[b]);
    at = comma + 1;
  }
}

int default_threads() {
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency may return 0 when the count is unknown; the lower bound turns that into
  // one thread, and the upper one caps 16 cores at 4.
  return static_cast<int>(std::clamp(cores, 1u, 4u));
}

// The value of the word among names; refused as "--NAME: a, b or c, not 'x'".
template <typename T>
T one_of(const std::string& name, const std::string& value,
         std::initializer_list<std::pair<const char*, T>> names) {
  std::string list;
  size_t k = 0;
  for (const auto& [word, meaning] : names) {
    if (value == word) return meaning;
    // The separator depends on the word's place: nothing before the first, " or " before the last,
    // a comma before those between. Three words read "session, time or random".
    list += (k == 0 ? "" : k + 1 == names.size() ? " or " : ", ") + std::string(word);
    ++k;
  }
  throw UsageError("--" + name + ": " + list + ", not '" + value + "'");
}

// Applies one option; value is what follows "=" or the next argument.
void apply(TrainOptions& options, const std::string& name, const std::string& value) {
  // A name that matches no branch changes nothing and raises no error, so the caller must have
  // passed it through takes_value first.
  if (name == "epochs") {
    options.epochs = parse_count(name, value, 1, 100000);
  } else if (name == "batch") {
    options.batch = parse_count(name, value, 1, 1000000);
  } else if (name == "threads") {
    options.threads = parse_count(name, value, 1, 1024);
  } else if (name == "seed") {
    options.seed = parse_number<uint64_t>(name, value);
  } else if (name == "learning-rate") {
    options.learning_rate = parse_number<double>(name, value);
    // Written as not greater than 0 so that nan, for which the comparison is false, is refused
    // along with 0 and negative numbers; isfinite then refuses inf.
    if (!(options.learning_rate > 0) || !std::isfinite(options.learning_rate)) {
      throw UsageError("--learning-rate: must be a positive number, not " + value);
    }
  } else if (name == "validation") {
    options.validation = parse_number<double>(name, value);
    if (!(options.validation >= 0 && options.validation < 1)) {
      throw UsageError("--validation: must be at least 0 and below 1, not " + value);
    }
  } else if (name == "window") {
    options.window = parse_window_option(value);
    // An empty optional is how parse_window_option refuses a value. The throw ends the parse, so a
    // refused window can't be mistaken for an option not given.
    if (!options.window) throw UsageError(window_option_error(value));
  } else if (name == "weight-decay") {
    options.weight_decay = parse_number<double>(name, value);
    if (!(options.weight_decay >= 0) || !std::isfinite(options.weight_decay)) {
      throw UsageError("--weight-decay: must be 0 or more, not " + value);
    }
  } else if (name == "dropout" || name == "outline" || name == "zoom") {
    // Three options of the same range share one check, and the nested conditional then picks the
    // field to assign. Its last case is outline, so a name added to the condition above without a
    // case of its own would be stored there.
    const double share = parse_number<double>(name, value);
    if (!(share >= 0 && share < 1)) {
      throw UsageError("--" + name + ": must be at least 0 and below 1, not " + value);
    }
    (name == "dropout" ? options.dropout
     : name == "zoom"  ? options.augmentation.zoom
                       : options.augmentation.outline) = share;
  } else if (name == "shift") {
    options.shift_by_classes = value == "auto";
    if (!options.shift_by_classes && (value.size() != 1 || value[0] < '0' || value[0] > '3')) {
      throw UsageError("--shift: auto or a whole number of sensor pixels from 0 to 3, not '" +
                       value + "'");
    }
    if (!options.shift_by_classes) options.augmentation.shift = value[0] - '0';
  } else if (name == "split") {
    options.split = one_of<SplitKind>(
        name, value,
        {{"session", SplitKind::session}, {"time", SplitKind::time}, {"random", SplitKind::random}});
  } else if (name == "fold-models") {
    if (value.empty()) throw UsageError("--fold-models: needs a directory");
    options.fold_models = value;
  } else if (name == "choose-epoch") {
    options.epoch_choice = one_of<EpochChoice>(name, value,
                                               {{"best", EpochChoice::loss},
                                                {"accuracy", EpochChoice::accuracy},
                                                {"last", EpochChoice::last}});
  } else if (name == "vary-frames") {
    // on and off both give false: the call checks the word and picks out shape, and the next line
    // tells on from off.
    const bool shape_only =
        one_of<bool>(name, value, {{"on", false}, {"off", false}, {"shape", true}});
    options.vary_frames = value != "off";
    // Starts again from the default ranges, so that a later on doesn't keep the ranges that an
    // earlier shape set to 0.
    options.variation = FrameVariation{};
    if (shape_only) {
      options.variation.room = options.variation.contrast = 0;
      options.variation.window = 0;
    }
  } else if (name == "label-smoothing") {
    options.soft.label_smoothing = parse_number<double>(name, value);
    if (!(options.soft.label_smoothing >= 0 && options.soft.label_smoothing < 1)) {
      throw UsageError("--label-smoothing: must be at least 0 and below 1, not " + value);
    }
  } else if (name == "mixup") {
    options.soft.mixup = parse_number<double>(name, value);
    if (!(options.soft.mixup >= 0) || !std::isfinite(options.soft.mixup)) {
      throw UsageError("--mixup: must be 0 or more, not " + value);
    }
  } else if (name == "calibration") {
    options.calibrate_each_session =
        one_of<bool>(name, value, {{"pooled", false}, {"each-session", true}});
  } else if (name == "ensemble") {
    options.ensemble_folds = one_of<bool>(name, value, {{"off", false}, {"folds", true}});
  } else if (name == "mirror") {
    parse_mirror(value, options.augmentation);
  } else if (name == "png") {
    // parse_train_options takes an empty png for one not given and would silently put the default
    // in its place.
    if (value.empty()) throw UsageError("--png: needs a path");
    options.png = value;
  }
}

// The model's path with ".png" for its extension; never the model's own path.
std::string default_png(const std::string& output) {
  // replace_extension swaps only the last extension, or adds one: out/gesture.tflite gives
  // out/gesture.png, and a plain gesture gives gesture.png.
  const std::string png = std::filesystem::path(output).replace_extension(".png").string();
  return png == output ? output + ".png" : png;
}

bool takes_value(const std::string& name) {
  static const char* const names[] = {
      "epochs", "batch",   "learning-rate", "weight-decay", "dropout", "validation", "split",
      "choose-epoch", "shift", "zoom", "outline", "mirror", "seed", "threads", "png", "window",
      "fold-models", "vary-frames", "label-smoothing", "mixup", "calibration", "ensemble"};
  return std::find(std::begin(names), std::end(names), name) != std::end(names);
}

}  // namespace

TrainOptions parse_train_options(const std::vector<std::string>& args) {
  TrainOptions options;
  std::vector<std::string> positional;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    // Returns at once with help set but neither roots nor output filled in, so the caller has to
    // test help before using them. Errors in earlier arguments still come first.
    if (arg == "--help" || arg == "-h") {
      options.help = true;
      return options;
    }
    if (!arg.starts_with("--")) {
      positional.push_back(arg);
      continue;
    }
    const size_t equals = arg.find('=');
    // For --epochs=5 the = is at 8, so the 6 characters after the dashes give epochs. The two
    // dashes also keep equals at 2 or more, so the subtraction can't wrap. Only the first =
    // divides, so a path may contain others.
    const std::string name = arg.substr(2, equals == std::string::npos ? equals : equals - 2);
    if (!takes_value(name)) throw UsageError("unknown option: " + arg);
    if (equals != std::string::npos) {
      apply(options, name, arg.substr(equals + 1));
    } else if (i + 1 < args.size()) {
      // Advancing i consumes the value, so the loop doesn't read it again as a positional
      // argument. It is taken whatever it looks like, even with leading dashes.
      apply(options, name, args[++i]);
    } else {
      throw UsageError("--" + name + ": needs a value");
    }
  }
  if (positional.size() < 2) {
    throw UsageError("expected SAMPLE_ROOT and OUTPUT.tflite, got " +
                     std::to_string(positional.size()) + " argument(s)");
  }
  options.output = positional.back();
  positional.pop_back();
  options.roots = positional;
  if (options.png.empty()) options.png = default_png(options.output);
  // default_png doesn't return the model's own path, so this can only be a path given with --png.
  if (options.png == options.output) {
    throw UsageError("--png: the picture would overwrite the model " + options.output);
  }
  // parse_count refuses 0 threads, so 0 here can only mean that --threads wasn't given.
  if (options.threads == 0) options.threads = default_threads();
  return options;
}
