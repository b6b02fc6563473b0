/*
 * Turns the command line into an Options value, or throws std::invalid_argument with a message for
 * the user. parse_options() walks the words with getopt_long(), storing each option as it comes,
 * while the small helpers above it convert numbers and spans and refuse bad ones. What depends on
 * several options, such as the hand scene, the pose keys and the need for a display, is settled
 * after the loop, so these options may come in either order. The words left over become the
 * command to run.
 */
#include "options.h"

#include "hands.h"
#include "pose_keys.h"

#include <getopt.h>

#include <charconv>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

// The defaults for the temperature, the seed and the random fault rate are written out here and
// again in parse_options(), so a change to one needs the other.
const char* const kSimUsage =
    "usage: handglow-sim [OPTION...] -- COMMAND [ARG...]\n"
    "Runs COMMAND with an emulated AMG8833 on /dev/i2c-0 and a framebuffer on /dev/fb0.\n"
    "\n"
    "Frames (one of):\n"
    "  --temperature=C        every pixel at C degrees Celsius (default 22)\n"
    "  --grid=FILE            one frame: 8 lines of 8 temperatures\n"
    "  --sequence=FILE        frames: 64 temperatures a line, one frame a line\n"
    "  --hands=SCRIPT         a simulated hand, moving through the poses of SCRIPT\n"
    "  --seed=N               the hands' randomness (default 1): the same seed, the same frames\n"
    "  --hand-conditions=LIST the hands' room, hand and sensor, NAME=VALUE,...: room, drift,\n"
    "                         hand (degrees), size (span in pixels), tilt (degrees), sway,\n"
    "                         objects, warmth (degrees), noise, offsets (degrees)\n"
    "  --repeat               play the sequence again after its last frame (default: hold it)\n"
    "  --pace=read|wall       the next frame on every read (default), or at the sensor's\n"
    "                         frame rate in wall time (10 fps, 1 fps when so configured)\n"
    "Faults (SPAN: K is frame read K and all after it, K-L reads K to L; the start-up frame\n"
    "is read 1):\n"
    "  --no-i2c               there is no /dev/i2c-0\n"
    "  --refuse-address       the I2C_SLAVE request fails\n"
    "  --fail-config          the configuration writes fail\n"
    "  --fail-pointer=SPAN    the pointer write of these frame reads fails\n"
    "  --fail-read=SPAN       the read of these frame reads fails\n"
    "  --short-read=N[@SPAN]  reads return only N bytes (all reads, or those of SPAN)\n"
    "  --random-faults=SEED[:RATE]\n"
    "                         drop-outs, failing and short reads at random: each frame read\n"
    "                         starts such an episode with chance RATE (default 0.002)\n"
    "  --no-fb                there is no /dev/fb0\n"
    "  --fail-fb              the FBIOGET_VSCREENINFO request fails\n"
    "  --fb-size=WxH          the screen's size in pixels (default 800x480)\n"
    "Keys and display:\n"
    "  --keys=K@N,...         type key K into the program's ori_image window after frame\n"
    "                         read N (xdotool), for a capture without a hand at the keyboard\n"
    "  --keys-at=read|frame   N of --keys counts frame reads (default) or the scene's frames,\n"
    "                         which --pace=wall serves many reads each\n"
    "  --pose-keys            type each pose's key of the --hands script 20 frames into its\n"
    "                         hold: a place's class number 0 to 5, a shape's 0 (open) to 3\n"
    "                         (point); a capture of every pose into thermal_image/KEY\n"
    "  --xvfb                 run the program on an X server of its own (Xvfb, the size of\n"
    "                         the framebuffer), for a machine without a display\n"
    "Other:\n"
    "  --bus-log=FILE         record every ioctl, write and read in FILE\n"
    "  --bus-log-times        start each line of it with the time, and name the frame each\n"
    "                         read served\n"
    "  --help                 show this text\n"
    "\n"
    "Exits with COMMAND's status; a COMMAND ended by signal N gives 128+N; 127 when COMMAND\n"
    "cannot be run, 2 for a refused option, 1 when the emulation cannot be set up.\n";

namespace {

// The values start above every character code, so none can be mistaken for the '?' that
// getopt_long() returns for a word it refuses.
enum Option {
  kTemperature = 256, kGrid, kSequence, kHands, kHandConditions, kSeed, kRepeat, kPace, kNoI2c, kRefuseAddress, kFailConfig,
  kFailPointer, kFailRead, kShortRead, kRandomFaults, kNoFb, kFailFb, kFbSize, kBusLog, kBusLogTimes, kKeys, kKeysAt, kPoseKeys, kXvfb, kHelp,
};

// With a null flag field getopt_long() returns the last field, the value the switch tests. An
// option marked required_argument reaches its case with optarg set, which is why the file options
// can pass it on unchecked. The row of zeros ends the table.
const option kOptions[] = {
    {"temperature", required_argument, nullptr, kTemperature},
    {"grid", required_argument, nullptr, kGrid},
    {"sequence", required_argument, nullptr, kSequence},
    {"hands", required_argument, nullptr, kHands},
    {"hand-conditions", required_argument, nullptr, kHandConditions},
    {"seed", required_argument, nullptr, kSeed},
    {"repeat", no_argument, nullptr, kRepeat},
    {"pace", required_argument, nullptr, kPace},
    {"no-i2c", no_argument, nullptr, kNoI2c},
    {"refuse-address", no_argument, nullptr, kRefuseAddress},
    {"fail-config", no_argument, nullptr, kFailConfig},
    {"fail-pointer", required_argument, nullptr, kFailPointer},
    {"fail-read", required_argument, nullptr, kFailRead},
    {"short-read", required_argument, nullptr, kShortRead},
    {"random-faults", required_argument, nullptr, kRandomFaults},
    {"no-fb", no_argument, nullptr, kNoFb},
    {"fail-fb", no_argument, nullptr, kFailFb},
    {"fb-size", required_argument, nullptr, kFbSize},
    {"bus-log", required_argument, nullptr, kBusLog},
    {"bus-log-times", no_argument, nullptr, kBusLogTimes},
    {"keys", required_argument, nullptr, kKeys},
    {"keys-at", required_argument, nullptr, kKeysAt},
    {"pose-keys", no_argument, nullptr, kPoseKeys},
    {"xvfb", no_argument, nullptr, kXvfb},
    {"help", no_argument, nullptr, kHelp},
    {nullptr, 0, nullptr, 0},
};

// Does not return, so callers go on without an else: the code after a refusal may rely on the
// value being good.
[[noreturn]] void refuse(const std::string& why) { throw std::invalid_argument(why); }

// The whole text must be the number: "10x" stops at the x and is refused, and so are an empty
// text, a leading '+' or space, and a value too large for Number. For an unsigned Number a minus
// sign is refused as well, instead of wrapping round.
template <typename Number>
Number parse_number(std::string_view text, const char* what) {
  Number value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) {
    refuse(std::string(what) + ": \"" + std::string(text) + "\" is not a number");
  }
  return value;
}

// Turns an empty result of parse_span() into a refusal that names the option, so the dereference
// below is reached only with a value.
Span parse_span_option(std::string_view text, const char* option) {
  const auto span = parse_span(text);
  if (!span) refuse(std::string(option) + ": \"" + std::string(text) + "\" is not K or K-L");
  return *span;
}

}  // namespace

// A repeated option mostly replaces its earlier value, but --keys adds to the list and a second
// scene option is refused.
Options parse_options(int argc, char** argv) {
  Options options;
  // Stands when no scene option is given; it is not counted in scenes, so one option may replace
  // it.
  options.scene = constant_scene(22);
  int scenes = 0;
  std::vector<HandStep> hand_steps;
  HandConditions conditions;
  uint64_t seed = 1;
  bool repeat = false;
  bool pose_keys = false, keys_given = false;
  // Silences getopt's own messages; the default case below reports the word through refuse()
  // instead.
  opterr = 0;
  // getopt keeps its position in this global, so it is set to the first word after the program's
  // name.
  optind = 1;
  int opt;
  // "+": the first word that is no option ends the options, as "--" does.
  while ((opt = getopt_long(argc, argv, "+", kOptions, nullptr)) != -1) {
    // optarg is null for an option without a value, and a string_view must not be built from a
    // null pointer.
    const std::string_view arg = optarg ? optarg : "";
    switch (opt) {
      case kTemperature: {
        const auto celsius = parse_number<double>(arg, "--temperature");
        if (celsius < -512 || celsius > 511.75) {
          refuse("--temperature: the sensor reads -512 to 511.75 degrees");
        }
        options.scene = constant_scene(celsius);
        ++scenes;
        break;
      }
      case kGrid:
      case kSequence:
        // The readers report a bad file as std::runtime_error, but main() catches only
        // std::invalid_argument around parse_options(). Without the conversion such a file would
        // end the simulator with an uncaught exception instead of a message.
        try {
          options.scene = opt == kGrid ? read_grid_file(optarg) : read_sequence_file(optarg);
        } catch (const std::runtime_error& error) {
          refuse(error.what());
        }
        ++scenes;
        break;
      case kHands:
        try {
          // Only the steps are kept here, because --seed and --hand-conditions may still follow;
          // the scene is made after the loop.
          hand_steps = read_hand_script(optarg);
        } catch (const std::runtime_error& error) {
          refuse(error.what());
        }
        ++scenes;
        break;
      case kHandConditions:
        try {
          conditions = parse_hand_conditions(optarg);
        } catch (const std::runtime_error& error) {
          refuse("--hand-conditions: " + std::string(error.what()));
        }
        break;
      case kSeed: seed = parse_number<uint64_t>(arg, "--seed"); break;
      case kRepeat: repeat = true; break;
      case kPace:
        if (arg == "read") options.pace = Pace::per_read;
        else if (arg == "wall") options.pace = Pace::wall_time;
        else refuse("--pace: \"" + std::string(arg) + "\" is neither read nor wall");
        break;
      case kNoI2c: options.i2c_present = false; break;
      case kRefuseAddress: options.faults.refuse_address = true; break;
      case kFailConfig: options.faults.fail_config = true; break;
      case kFailPointer: options.faults.fail_pointer = parse_span_option(arg, "--fail-pointer"); break;
      case kFailRead: options.faults.fail_read = parse_span_option(arg, "--fail-read"); break;
      case kShortRead: {
        // "3@5-9" gives 3 bytes for reads 5 to 9. Without an '@', find() gives npos, substr()
        // takes the whole text as the byte count, and the span is a default one.
        const auto at = arg.find('@');
        options.faults.short_read_bytes = parse_number<size_t>(arg.substr(0, at), "--short-read");
        options.faults.short_read =
            at == std::string_view::npos ? Span{} : parse_span_option(arg.substr(at + 1), "--short-read");
        break;
      }
      case kRandomFaults: {
        // "42:0.01" is seed 42 with rate 0.01; "42" alone takes the default rate.
        const auto colon = arg.find(':');
        options.faults.random_seed = parse_number<uint64_t>(arg.substr(0, colon), "--random-faults");
        options.faults.random_rate = colon == std::string_view::npos
                                         ? 0.002
                                         : parse_number<double>(arg.substr(colon + 1), "--random-faults");
        // Written as a negated range so that "nan", which from_chars() accepts as a double, is
        // refused too: every comparison with it is false.
        if (!(options.faults.random_rate > 0 && options.faults.random_rate <= 1)) {
          refuse("--random-faults: the rate lies above 0 and at most 1");
        }
        break;
      }
      case kNoFb: options.framebuffer.present = false; break;
      case kFailFb: options.framebuffer.fail_query = true; break;
      case kFbSize: {
        // The first 'x' divides the text. "800x480x2" leaves "480x2" for the height, which
        // parse_number() refuses, as it does the empty height of "800x".
        const auto x = arg.find('x');
        if (x == std::string_view::npos) refuse("--fb-size: \"" + std::string(arg) + "\" is not WxH");
        options.framebuffer.width = parse_number<unsigned>(arg.substr(0, x), "--fb-size");
        options.framebuffer.height = parse_number<unsigned>(arg.substr(x + 1), "--fb-size");
        if (options.framebuffer.width == 0 || options.framebuffer.height == 0) {
          refuse("--fb-size: the screen needs a width and a height");
        }
        break;
      }
      case kBusLog: options.bus_log = optarg; break;
      case kBusLogTimes: options.bus_log_times = true; break;
      case kKeys: {
        // Lists from several --keys are joined in the order given; KeyTyper sorts them by N later.
        // A bad item already throws std::invalid_argument, so nothing needs converting here.
        auto keys = parse_key_presses(arg);
        options.keys.insert(options.keys.end(), keys.begin(), keys.end());
        keys_given = true;
        break;
      }
      case kKeysAt:
        if (arg != "read" && arg != "frame") {
          refuse("--keys-at: read or frame, not \"" + std::string(arg) + "\"");
        }
        options.keys_at = arg == "read" ? KeysAt::read : KeysAt::frame;
        // Set even without --keys, so that --pose-keys refuses a --keys-at it would otherwise
        // override without a word.
        keys_given = true;
        break;
      case kPoseKeys: pose_keys = true; break;
      case kXvfb: options.xvfb = true; break;
      // Returns at once, so a missing command or a clash between options does not keep the help
      // from being shown. Options before it have already been checked, and a bad one among them is
      // still refused.
      case kHelp: options.help = true; return options;
      default:
        // After a long option optind already points past its word: for "--bogus" as the first word
        // it is 2, and argv[1] is named in the message.
        refuse(std::string("unknown option or missing value: ") + argv[optind - 1]);
    }
  }
  // Counts uses, not kinds, so two --grid options are refused as well.
  if (scenes > 1) refuse("give one of --temperature, --grid, --sequence and --hands");
  if (pose_keys) {
    if (hand_steps.empty()) refuse("--pose-keys: the keys come from a --hands script");
    if (keys_given) refuse("--pose-keys: the script gives the keys; --keys and --keys-at go without it");
    options.keys = pose_key_presses(hand_steps);
    // The numbers from pose_key_presses() are frames of the scene. Counted as reads they would
    // come too early under --pace=wall, where one frame is read many times.
    options.keys_at = KeysAt::frame;
  }
  // By now the seed and the conditions are final, wherever they stood on the command line.
  if (!hand_steps.empty()) options.scene = hand_scene(hand_steps, seed, conditions);
  // Set last, because each scene option replaces the whole Scene and would lose a flag set
  // earlier.
  options.scene.repeat = repeat;
  // getopt_long() leaves optind at the first word of the command, past a "--" if there was one.
  for (int i = optind; i < argc; ++i) options.command.emplace_back(argv[i]);
  if (options.command.empty()) refuse("no command to run");
  // Checked before anything is started; otherwise the program would run and the keys would fail
  // only as they came due.
  if (!options.keys.empty() && !options.xvfb && !getenv("DISPLAY")) {
    refuse(std::string(pose_keys ? "--pose-keys" : "--keys") +
           ": no display to type into (DISPLAY is not set; --xvfb starts one)");
  }
  return options;
}
