// handglow-sim's command line: every option, its help and its checks.
#include "options.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <type_traits>

#include "tool_command_line.h"
#include "hands.h"
#include "pose_keys.h"
#include "sensor.h"

namespace {

// Turns the argument list into an Options that run can use directly, or ends in an exception whose
// text main prints before exiting with status 2. define ties an option straight to Options where
// its value can be stored as given, and to Words where the text must still be split, read as a
// file or weighed against other options. parse_options runs the parse, reads the files, calls
// apply_faults, checks the combinations and renders the hands last, so the later steps rely on
// what the earlier ones accepted. sim_usage builds its text from the same define, so help and
// parsing share one list of options.
const cli::HelpLayout kLayout{
    .usage = "usage: handglow-sim [OPTION...] -- COMMAND [ARG...]",
    .description = "Runs COMMAND with an emulated AMG8833 on /dev/i2c-0 and a framebuffer on /dev/fb0.\n",
    .footer = "\n"
              "Exits with COMMAND's status; a COMMAND ended by signal N gives 128+N; 127 when COMMAND\n"
              "cannot be run, 2 for a refused option, 1 when the emulation cannot be set up or\n"
              "the bus log lost lines.\n",
    .column = 25,
    .help = "show this text",
    .headings = {{"Faults", "Faults (SPAN: K is frame read K and all after it, K-L reads K to L; the start-up frame\n"
                            "is read 1)"}},
};

const char* const kFrames = "Frames (one of)";
// The same text as the key in kLayout's headings, which gives the longer heading explaining SPAN;
// change the two together.
const char* const kFaults = "Faults";
const char* const kKeys = "Keys and display";
const char* const kOther = "Other";

using cli::number;

std::string in_quotes(std::string_view text) { return "\"" + std::string(text) + "\""; }

std::string not_a_number(std::string_view text) { return in_quotes(text) + " is not a number"; }

// A negative, fractional or too large count is a number still: the refusal says what is taken,
// the option's own range where it has one.
template <typename Number>
std::string not_a(std::string_view text, Number low = 0, Number high = std::numeric_limits<Number>::max()) {
  // Only whole numbers have their range worded: "-1" for a width gives "-1" is not a whole number
  // from 1 to 4294967295. For a floating-point type low and high go unused.
  if constexpr (std::is_integral_v<Number>) {
    return in_quotes(text) + " is not a whole number from " + std::to_string(low) + " to " +
           std::to_string(high);
  } else {
    return not_a_number(text);
  }
}

// low and high only word the refusal; a value that parses is returned even when it lies outside
// them. Callers with a narrower range than the type's must test it themselves, as apply_faults
// does for a zero width and parse_options for the short read's length.
template <typename Number>
Number number_or_refuse(std::string_view text, const char* option, Number low = 0,
                        Number high = std::numeric_limits<Number>::max()) {
  const auto value = number<Number>(text);
  if (!value) throw cli::UsageError(std::string(option) + ": " + not_a<Number>(text, low, high));
  return *value;
}

// The option's name is put in front because the text alone does not say which of the SPAN options
// it came from.
Span span_or_refuse(std::string_view text, const char* option) {
  const auto span = parse_span(text);
  if (!span) throw cli::UsageError(std::string(option) + ": " + in_quotes(text) + " is not K or K-L");
  return *span;
}

// Reads a scene file, its faults refused as the file's reader words them.
template <typename Reader>
auto read_or_refuse(Reader reader, const std::string& path) {
  // The readers throw std::runtime_error, but main catches only std::invalid_argument around
  // parse_options, so the error has to change type here to reach the user as a refused option. The
  // message already names the file and line, so no option name is added.
  try {
    return reader(path);
  } catch (const std::runtime_error& error) {
    throw cli::UsageError(error.what());
  }
}

// What the command line gives, before it is made into Options: nothing for an option not given
// (an empty value is one the checks refuse).
struct Words {
  // The default lives here and not in an optional, so the value cannot tell whether --temperature
  // was given; parse_options asks the parser's count for that.
  double temperature = 22;
  std::optional<std::string> grid, sequence, hands, hand_conditions;
  uint64_t seed = 1;
  bool repeat = false;
  std::string pace = "read";
  std::optional<std::string> fail_pointer, fail_read, short_read, random_faults, fb_size;
  std::vector<std::string> keys;
  std::string keys_at = "read";
  bool pose_keys = false;
};

// Every option of handglow-sim, in the order of its help text.
void define(CLI::App& app, Words& words, Options& options) {
  // The parser keeps references to words and options and fills them during the parse, so both must
  // still exist when cli::parse runs. Each check returns an empty string to accept a value and the
  // message to refuse it.
  cli::set_conventions(app, kLayout);
  app.add_option("--temperature", words.temperature, "every pixel at C degrees Celsius (default 22)")
      ->type_name("C")->group(kFrames)->check(cli::rule([](const std::string& text) -> std::string {
        const auto celsius = number<double>(text);
        // NaN parses as a number but compares false with both limits below, so it would pass the
        // range test if it were not refused here.
        if (!celsius || std::isnan(*celsius)) return not_a_number(text);
        // In steps of 0.25 degrees the limits are -2048 and 2047: 2047 * 0.25 = 511.75.
        if (*celsius < -512 || *celsius > 511.75) return in_quotes(text) + " is outside the -512 to 511.75 degrees the sensor reads";
        return "";
      }));
  app.add_option("--grid", words.grid, "one frame: 8 lines of 8 temperatures")->type_name("FILE")->group(kFrames);
  app.add_option("--sequence", words.sequence, "frames: 64 temperatures a line, one frame a line")
      ->type_name("FILE")->group(kFrames);
  app.add_option("--hands", words.hands, "a simulated hand, moving through the poses of SCRIPT")
      ->type_name("SCRIPT")->group(kFrames);
  // The message spells out the whole range of the seed, 0 to 18446744073709551615, so a negative
  // or oversized seed is told what is taken.
  app.add_option("--seed", words.seed, "the hands' randomness (default 1): the same seed, the same frames")
      ->type_name("N")->group(kFrames)->transform(cli::whole_number<uint64_t>([](const std::string& text, auto seed) {
        return seed ? "" : not_a<uint64_t>(text);
      }));
  app.add_option("--hand-conditions", words.hand_conditions,
                 "the hands' room, hand and sensor, NAME=VALUE,...: room, drift,\n"
                 "hand (degrees), size (span in pixels), tilt (degrees), sway,\n"
                 "objects, warmth (degrees), noise, offsets (degrees); the hand\n"
                 "floating without an arm (arm=0), wrist, where shapes are held\n"
                 "(x, y, in pixels), wander, rise, depth, heat, fingers, rim,\n"
                 "walk, board (simulator.md has each)")
      ->type_name("LIST")->group(kFrames);
  app.add_flag("--repeat", words.repeat, "play the sequence again after its last frame (default: hold it)")
      ->group(kFrames);
  app.add_option("--pace", words.pace,
                 "the next frame on every read (default), or at the sensor's\n"
                 "frame rate in wall time (10 fps, 1 fps when so configured)")
      ->type_name("read|wall")->group(kFrames)->check(cli::rule([](const std::string& text) {
        return text == "read" || text == "wall" ? "" : "\"" + text + "\" is neither read nor wall";
      }));

  // A plain flag bound to the field would store true when given, but i2c_present starts true and
  // has to become false, hence the callback. --no-fb works the same way.
  app.add_flag_callback("--no-i2c", [&options] { options.i2c_present = false; }, "there is no /dev/i2c-0")
      ->group(kFaults);
  app.add_flag("--refuse-address", options.faults.refuse_address, "the I2C_SLAVE request fails")->group(kFaults);
  app.add_flag("--fail-config", options.faults.fail_config, "the configuration writes fail")->group(kFaults);
  app.add_option("--fail-pointer", words.fail_pointer, "the pointer write of these frame reads fails")
      ->type_name("SPAN")->group(kFaults);
  app.add_option("--fail-read", words.fail_read, "the read of these frame reads fails")
      ->type_name("SPAN")->group(kFaults);
  app.add_option("--short-read", words.short_read, "reads return only N bytes (all reads, or those of SPAN)")
      ->type_name("N[@SPAN]")->group(kFaults);
  app.add_option("--random-faults", words.random_faults,
                 "drop-outs, failing and short reads at random: each frame read\n"
                 "starts such an episode with chance RATE (default 0.002)")
      ->type_name("SEED[:RATE]")->group(kFaults);
  app.add_flag_callback("--no-fb", [&options] { options.framebuffer.present = false; }, "there is no /dev/fb0")
      ->group(kFaults);
  app.add_flag("--fail-fb", options.framebuffer.fail_query, "the FBIOGET_VSCREENINFO request fails")
      ->group(kFaults);
  app.add_option("--fb-size", words.fb_size, "the screen's size in pixels (default 800x480)")
      ->type_name("WxH")->group(kFaults);

  // Each use of --keys adds one list to words.keys, still as text; parse_options takes the lists
  // apart and joins them.
  app.add_option("--keys", words.keys,
                 "type key K into the program's ori_image window after frame\n"
                 "read N (xdotool), for a capture without a hand at the keyboard")
      ->type_name("K@N,...")->group(kKeys)->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app.add_option("--keys-at", words.keys_at,
                 "N of --keys counts frame reads (default) or the scene's frames,\n"
                 "which --pace=wall serves many reads each")
      ->type_name("read|frame")->group(kKeys)->check(cli::rule([](const std::string& text) {
        return text == "read" || text == "frame" ? "" : "read or frame, not \"" + text + "\"";
      }));
  app.add_flag("--pose-keys", words.pose_keys,
               "type each pose's key of the --hands script 20 frames into its\n"
               "hold: a place's class number 0 to 5, a shape's 0 (open) to 3\n"
               "(point); a capture of every pose into thermal_image/KEY")
      ->group(kKeys);
  app.add_flag("--xvfb", options.xvfb,
               "run the program on an X server of its own (Xvfb, the size of\n"
               "the framebuffer), for a machine without a display")
      ->group(kKeys);

  app.add_option("--bus-log", options.bus_log, "record every ioctl, write and read in FILE")
      ->type_name("FILE")->group(kOther);
  app.add_flag("--bus-log-times", options.bus_log_times,
               "start each line of it with the time, and name the frame each\n"
               "read served")
      ->group(kOther);
  // The help option exists already and is not added by this function, so only its group is set
  // here.
  app.get_help_ptr()->group(kOther);
}

// The faults and the screen that the words give.
void apply_faults(const Words& words, Options& options) {
  if (words.fail_pointer) options.faults.fail_pointer = span_or_refuse(*words.fail_pointer, "--fail-pointer");
  if (words.fail_read) options.faults.fail_read = span_or_refuse(*words.fail_read, "--fail-read");
  if (words.short_read) {
    // The count stands before the '@' and the span after it: "5@3-9" gives 5 bytes for reads 3 to
    // 9. Without an '@', find returns npos, substr takes the whole text as the count, and the
    // default Span stands for all reads.
    const std::string_view arg = *words.short_read;
    const auto at = arg.find('@');
    options.faults.short_read_bytes =
        number_or_refuse<unsigned>(arg.substr(0, at), "--short-read", 0, kSensorFrameBytes - 1);
    options.faults.short_read =
        at == std::string_view::npos ? Span{} : span_or_refuse(arg.substr(at + 1), "--short-read");
  }
  if (words.random_faults) {
    // "7:0.01" gives seed 7 and rate 0.01; "7" alone gives seed 7 and the rate 0.002 that the help
    // text promises, so the two have to agree.
    const std::string_view arg = *words.random_faults;
    const auto colon = arg.find(':');
    options.faults.random_seed = number_or_refuse<uint64_t>(arg.substr(0, colon), "--random-faults");
    options.faults.random_rate = colon == std::string_view::npos
                                     ? 0.002
                                     : number_or_refuse<double>(arg.substr(colon + 1), "--random-faults");
    // Written as the negation of the accepted range so that NaN, for which both comparisons are
    // false, is refused too.
    if (!(options.faults.random_rate > 0 && options.faults.random_rate <= 1)) {
      throw cli::UsageError("--random-faults: " + in_quotes(arg) + ": the rate lies above 0 and at most 1");
    }
  }
  if (words.fb_size) {
    const std::string_view arg = *words.fb_size;
    // Splits at the first 'x': "800x480" gives 800 and 480.
    const auto x = arg.find('x');
    if (x == std::string_view::npos) throw cli::UsageError("--fb-size: " + in_quotes(arg) + " is not WxH");
    options.framebuffer.width = number_or_refuse<unsigned>(arg.substr(0, x), "--fb-size", 1);
    options.framebuffer.height = number_or_refuse<unsigned>(arg.substr(x + 1), "--fb-size", 1);
    // The low limit of 1 passed above only words a message, so "0x480" gets this far with a width
    // of 0 and is refused here.
    if (options.framebuffer.width == 0 || options.framebuffer.height == 0) {
      throw cli::UsageError("--fb-size: " + in_quotes(arg) + ": the screen needs a width and a height");
    }
  }
}

}  // namespace

// Hands over define itself, so nothing is parsed and an option added there appears in the help
// without a change here.
std::string sim_usage() { return cli::help_text(define); }

Options parse_options(int argc, char** argv) {
  CLI::App app;
  Words words;
  Options options;
  define(app, words, options);
  // argv[0], the program's own name, is left out.
  const cli::Parsed parsed = cli::parse(app, {argv + 1, argv + argc}, cli::Command::after_options);
  // Returns before any file is read or combination checked, so --help works without a command,
  // which would otherwise be refused below.
  if (parsed.help) {
    options.help = true;
    return options;
  }
  // The constant scene is the fallback when no source of frames is given. A file read below
  // replaces it, and giving two sources is refused further down, so the order of these assignments
  // never decides between them.
  options.scene = constant_scene(words.temperature);
  if (words.grid) options.scene = read_or_refuse(read_grid_file, *words.grid);
  if (words.sequence) options.scene = read_or_refuse(read_sequence_file, *words.sequence);
  std::vector<HandStep> hand_steps;
  // Only the steps are read here, as --pose-keys needs them; the frames, up to 512 MB of them, are
  // rendered once the option combinations have been checked.
  if (words.hands) hand_steps = read_or_refuse(read_hand_script, *words.hands);
  HandConditions conditions;
  if (words.hand_conditions) {
    try {
      conditions = parse_hand_conditions(*words.hand_conditions);
    } catch (const std::runtime_error& error) {
      // The parser of the conditions names what it cannot use but not the option, so that is added
      // as the error changes type.
      throw cli::UsageError("--hand-conditions: " + std::string(error.what()));
    }
  }
  // The check in define lets through only "read" and "wall", so anything but "wall" is "read"
  // here; --keys-at works the same way.
  options.pace = words.pace == "wall" ? Pace::wall_time : Pace::per_read;
  options.keys_at = words.keys_at == "frame" ? KeysAt::frame : KeysAt::read;
  apply_faults(words, options);
  // The presses keep the order of the command line, across repeated --keys as well as within one
  // list; nothing is sorted here.
  for (const std::string& keys : words.keys) {
    const auto presses = parse_key_presses(keys);
    options.keys.insert(options.keys.end(), presses.begin(), presses.end());
  }

  size_t scenes = 0;
  // Sums how often each source occurs, not how many kinds there are, so one source counted twice
  // is refused as well.
  for (const char* name : {"--temperature", "--grid", "--sequence", "--hands"}) scenes += app.get_option(name)->count();
  if (scenes > 1) throw cli::UsageError("give one of --temperature, --grid, --sequence and --hands");
  // Stands before the table of dependents, so --pose-keys with --keys-at alone is told that the
  // script gives the keys, not that --keys is missing.
  if (words.pose_keys) {
    if (hand_steps.empty()) throw cli::UsageError("--pose-keys: the keys come from a --hands script");
    if (app.get_option("--keys")->count() || app.get_option("--keys-at")->count()) {
      throw cli::UsageError("--pose-keys: the script gives the keys; --keys and --keys-at go without it");
    }
    options.keys = pose_key_presses(hand_steps);
    // The presses count the scene's frames, so the default of counting reads would type them at
    // the wrong poses under --pace=wall, where one frame serves many reads.
    options.keys_at = KeysAt::frame;
  }
  // Options that shape what another one makes: without it they would be dropped unsaid.
  const struct {
    const char* option;
    // One of the listed options is enough. The message below names at most two, so a longer list
    // would need new wording there. For example, --repeat with only --grid is refused as going
    // with --sequence or --hands.
    std::vector<const char*> with;
  } dependents[] = {{"--seed", {"--hands"}},
                    {"--hand-conditions", {"--hands"}},
                    {"--repeat", {"--sequence", "--hands"}},
                    {"--keys-at", {"--keys"}},
                    {"--bus-log-times", {"--bus-log"}}};
  for (const auto& dependent : dependents) {
    if (!app.get_option(dependent.option)->count()) continue;
    bool given = false;
    for (const char* with : dependent.with) given = given || app.get_option(with)->count() > 0;
    if (!given) {
      throw cli::UsageError(std::string(dependent.option) + " goes with " + dependent.with[0] +
                            (dependent.with.size() > 1 ? std::string(" or ") + dependent.with[1] : "") +
                            ", which is not given");
    }
  }
  // words.hand_conditions holds a single string, so a second list is refused, not merged with the
  // first.
  if (app.get_option("--hand-conditions")->count() > 1) {
    throw cli::UsageError("--hand-conditions: give it once, its conditions separated by commas");
  }
  // Tested after the whole parse, so the order of --fb-size and --no-fb on the command line makes
  // no difference.
  if (words.fb_size && !options.framebuffer.present) {
    throw cli::UsageError("--fb-size: there is no framebuffer (--no-fb)");
  }
  // This is where the upper limit is enforced: a read of all kSensorFrameBytes bytes would not be
  // short. The test for words.short_read limits it to runs that asked for the fault.
  if (words.short_read && options.faults.short_read_bytes >= kSensorFrameBytes) {
    throw cli::UsageError("--short-read: " + std::to_string(options.faults.short_read_bytes) +
                          " is not fewer than the " + std::to_string(kSensorFrameBytes) +
                          " bytes a frame read asks for");
  }
  if (!hand_steps.empty()) options.scene = hand_scene(hand_steps, words.seed, conditions);
  // Has to follow the rendering: hand_scene returns a whole new Scene, and assigning it would
  // overwrite a repeat set earlier.
  options.scene.repeat = words.repeat;
  options.command = parsed.command;
  if (options.command.empty()) throw cli::UsageError("no command to run");
  // Keys are typed through an X server, either the simulator's own or the one DISPLAY names.
  // Refusing here stops the run before the board is set up and the program started.
  if (!options.keys.empty() && !options.xvfb && !getenv("DISPLAY")) {
    throw cli::UsageError(std::string(words.pose_keys ? "--pose-keys" : "--keys") +
                          ": no display to type into (DISPLAY is not set; --xvfb starts one)");
  }
  return options;
}
