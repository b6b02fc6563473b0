/*
 * Turns the argument list into RecordOptions in one pass, then checks the result as a whole.
 * Values are parsed strictly as they are met, and whatever is wrong leaves by refuse as a
 * RecordUsageError. When a limit is given twice, the later value replaces the earlier one.
 */
#include "record_options.h"

#include <charconv>
#include <cmath>

const char* const kRecordUsage =
    "usage: handglow-record [--frames=N | --seconds=S] OUTPUT\n"
    "Records the AMG8833's raw frames on /dev/i2c-0 at its pace of 10 frames a second into\n"
    "OUTPUT (\"-\" for standard output): a frame a line, its 64 temperatures in degrees\n"
    "Celsius, row by row from the top-left pixel, comma-separated. Ctrl-C ends it with every\n"
    "frame so far complete in OUTPUT.\n"
    "  --frames=N    stop after N frames\n"
    "  --seconds=S   stop after S seconds (S may have decimals)\n"
    "  --help        this text\n";

namespace {

// Being noreturn, it lets the callers go straight on to use a value they have just checked.
[[noreturn]] void refuse(const std::string& why) { throw RecordUsageError(why); }

long positive_count(const std::string& option, const std::string& text) {
  long value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The end test refuses trailing text such as 12x; a number too large for long comes back as an
  // error.
  if (error != std::errc() || end != text.data() + text.size() || value <= 0) {
    refuse(option + ": \"" + text + "\" is not a count of one or more");
  }
  return value;
}

long periods_of(const std::string& text) {
  double seconds = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), seconds);
  // Written as a negated >= so that NaN, which from_chars accepts, is refused as well.
  if (error != std::errc() || end != text.data() + text.size() || !(seconds >= 0.1) ||
      seconds > 1e8) {
    refuse("--seconds: \"" + text + "\" is not a time of 0.1 to 100000000 seconds");
  }
  // Periods are tenths of a second: 0.1 gives 1 and 2.56 gives 26.
  return std::lround(seconds * 10);
}

}  // namespace

RecordOptions parse_record_options(const std::vector<std::string>& args) {
  RecordOptions options;
  bool have_output = false;
  for (const std::string& arg : args) {
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg.starts_with("--frames=")) {
      // 9 is the length of "--frames=", as 10 below is that of "--seconds=".
      options.frames = positive_count("--frames", arg.substr(9));
    } else if (arg.starts_with("--seconds=")) {
      options.periods = periods_of(arg.substr(10));
    } else if (arg.size() > 1 && arg[0] == '-') {
      refuse("unknown option: " + arg);
    } else if (have_output) {
      refuse("one OUTPUT only: " + arg);
    } else {
      options.output = arg;
      // A flag of its own, so that an empty argument counts as given and gets its own message.
      have_output = true;
    }
  }
  // Comes after the loop, so a bad option is refused even beside --help, while a missing OUTPUT is
  // not.
  if (options.help) return options;
  if (!have_output) refuse("no OUTPUT given (a path, or - for standard output)");
  if (options.output.empty()) refuse("OUTPUT is an empty path");
  if (options.frames && options.periods) refuse("give --frames or --seconds, not both");
  return options;
}
