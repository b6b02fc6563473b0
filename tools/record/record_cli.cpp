// handglow-record's command line: every option, its help and its checks.
#include "record_options.h"

#include <cmath>

#include "tool_command_line.h"

namespace {

const cli::HelpLayout kLayout{
    .usage = "usage: handglow-record [--frames=N | --seconds=S] OUTPUT",
    .description =
        "Records the AMG8833's raw frames on /dev/i2c-0 at its pace of 10 frames a second into\n"
        "OUTPUT (\"-\" for standard output; a file that holds anything is refused, so that no\n"
        "recording is lost): two comment lines (#, the time and the sensor's settings), then a\n"
        "frame a line, its 64 temperatures in degrees Celsius, row by row from the top-left\n"
        "pixel, comma-separated. Ctrl-C ends it with every frame so far complete in OUTPUT.",
    .column = 16,
};

// What the command line gives, before it is checked as a whole.
struct Words {
  // 0 stands for "not given"; the option's check refuses anything below 0.1, so a given value
  // cannot be mistaken for it.
  double seconds = 0;
  // Collects every positional argument, so that a second one can be named in the error.
  std::vector<std::string> outputs;
};

// Both the help text and the parser are built from this one definition, so an option added here
// appears in both.
void define(CLI::App& app, RecordOptions& options, Words& words) {
  cli::set_conventions(app, kLayout);
  app.add_option("--frames", options.frames, "stop after N frames")
      ->type_name("N")->transform(cli::whole_number<long>([](const std::string& text, std::optional<long> frames) {
        // Zero is refused because in RecordOptions it means no limit.
        return frames && *frames > 0 ? "" : "\"" + text + "\" is not a count of one or more";
      }));
  app.add_option("--seconds", words.seconds, "stop after S seconds, 0.1 to 100000000 (S may have decimals)")
      ->type_name("S")->check(cli::rule([](const std::string& text) {
        const auto seconds = cli::number<double>(text);
        // The lower bound is one sensor period. The upper one gives 1e9 periods, which fits even a
        // 32-bit long. NaN fails both comparisons and is refused.
        return seconds && *seconds >= 0.1 && *seconds <= 1e8 ? ""
               : "\"" + text + "\" is not a time of 0.1 to 100000000 seconds";
      }));
  app.add_option("OUTPUT", words.outputs);
}

}  // namespace

std::string record_usage() { return cli::help_text(define); }

RecordOptions parse_record_options(const std::vector<std::string>& args) {
  RecordOptions options;
  Words words;
  // Help returns before the checks below, so it needs no OUTPUT.
  options.help = cli::parse_into(define, args, cli::Command::none, options, words).help;
  if (options.help) return options;
  if (words.outputs.empty()) throw RecordUsageError("no OUTPUT given (a path, or - for standard output)");
  if (words.outputs.size() > 1) throw RecordUsageError("one OUTPUT only: " + words.outputs[1]);
  options.output = words.outputs[0];
  if (options.output.empty()) throw RecordUsageError("OUTPUT is an empty path");
  // Rounded to the nearest 0.1 s period: 1.26 s becomes 12.6, then 13 periods.
  options.periods = words.seconds ? std::lround(words.seconds * 10) : 0;
  if (options.frames && options.periods) throw RecordUsageError("give --frames or --seconds, not both");
  return options;
}
