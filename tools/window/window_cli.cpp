// handglow-window's command line: every option, its help and its checks.
#include "window_cli.h"

#include <cmath>

#include "tool_command_line.h"

namespace {

// Turns the arguments into WindowOptions and builds the help text. Both go through define, so the
// options parsed and the options listed come from one declaration. Parsing fills the options and a
// scratch Words; checks that involve more than one argument follow, once everything has been read.
const cli::HelpLayout kLayout{
    .usage = "usage: handglow-window FILE... [-- COMMAND [ARG...]]\n"
             "   or: handglow-window --live SECONDS [-- COMMAND [ARG...]]",
    .description =
        "Estimates the room's and the hand's temperatures from frame files (handglow-record's), or\n"
        "from the sensor on /dev/i2c-0 for SECONDS, and prints the temperature window for handglow\n"
        "with its reasons; the last line is the window alone, \"temp_L temp_H\".",
    .column = 19,
    .value_separator = ' ',
    .words = "-- COMMAND ARG...",
    .words_description = "then run COMMAND temp_L temp_H ARG... in its place, for example\n"
                         "handglow-window --live 10 -- handglow hand.tflite; nothing is run\n"
                         "when no window can be chosen (status 1)",
};

struct Words {
  // Stays 0 without --live, whose check accepts nothing below 0.5, so 0 can stand for "not given".
  double seconds = 0;
};

void define(CLI::App& app, WindowOptions& options, Words& words) {
  cli::set_conventions(app, kLayout);
  app.add_option("--live", words.seconds,
                 "read the sensor for SECONDS, 0.5 to 3600 (show each gesture in\n"
                 "turn over it meanwhile)")
      ->type_name("SECONDS")->check(cli::rule([](const std::string& text) {
        const auto seconds = cli::number<double>(text);
        // A NaN fails both comparisons and is refused too.
        return seconds && *seconds >= 0.5 && *seconds <= 3600 ? ""
               : "\"" + text + "\" is not a time of 0.5 to 3600 seconds";
      }));
  app.add_option("FILE", options.files);
}

}  // namespace

std::string window_usage() { return cli::help_text(define); }

WindowOptions parse_window_options(const std::vector<std::string>& args) {
  WindowOptions options;
  Words words;
  const cli::Parsed parsed = cli::parse_into(define, args, cli::Command::after_mark, options, words);
  options.help = parsed.help;
  // Returns ahead of the checks below, so that --help needs neither a FILE nor --live.
  if (options.help) return options;
  if (parsed.marked && parsed.command.empty()) throw cli::UsageError("--: needs a COMMAND to run");
  options.command = parsed.command;
  // Rounded to the nearest tenth of a second: 2.54 gives 25 periods. The shortest time, 0.5, gives
  // 5, so periods is 0 only without --live, which the two checks below rely on.
  options.periods = words.seconds ? std::lround(words.seconds * 10) : 0;
  if (options.periods && !options.files.empty()) throw cli::UsageError("give FILE... or --live, not both");
  if (!options.periods && options.files.empty()) throw cli::UsageError("no FILE given");
  return options;
}
