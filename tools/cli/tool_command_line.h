// A tool's command line through CLI11, with the conventions every tool keeps: --help and -h
// print the help text (help_layout.h); an option's value follows an = or comes as the next
// word, and "--NAME=" gives it an empty one; a unique start of an option's name stands for it,
// as with getopt; a flag takes no value; a repeated option keeps its last value. Refusals are
// UsageErrors naming the option and the value.
#pragma once

#include <CLI/CLI.hpp>

#include <charconv>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "help_layout.h"
#include "usage_error.h"

namespace cli {

// Sets app's conventions and help text.
void set_conventions(CLI::App& app, HelpLayout layout);

// A check of an option's value: rule says what is wrong with it ("" when nothing is). CLI11
// puts the option's name before it: "--epochs: 0 is outside 1 to 100000".
CLI::Validator rule(std::function<std::string(std::string&)> rule);

// text as a number of type T, read as std::from_chars reads it (no '+', no blanks, no "0x", no
// sign for an unsigned T); nothing when it is not one or more follows it.
template <typename T>
std::optional<T> number(std::string_view text) {
  T value{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A check of a whole number of type T: fault says what is wrong with the text and its value
// (none when it is no number), or "". What passes goes on in plain decimal, since CLI11 itself
// would read "010" as octal: give it with ->transform(), as ->check() keeps the text as it was.
template <typename T>
CLI::Validator whole_number(std::function<std::string(const std::string&, std::optional<T>)> fault) {
  return rule([fault = std::move(fault)](std::string& text) {
    const std::optional<T> value = number<T>(text);
    std::string why = fault(text, value);
    if (why.empty() && value) text = std::to_string(*value);
    return why;
  });
}

// Where a command that the tool runs begins, if it takes one.
enum class Command {
  none,           // no command: "--" only ends the options
  after_mark,     // after "--" (handglow-window)
  after_options,  // after "--" or from the first word that is neither an option nor a value
};

struct Parsed {
  bool help = false;  // --help or -h was given: nothing else is checked
  bool marked = false;  // "--" was given
  std::vector<std::string> command;
};

// Parses args, the words after the program's name. Throws UsageError on what app cannot take,
// an unknown option among it.
Parsed parse(CLI::App& app, const std::vector<std::string>& args, Command command = Command::none);

// A tool's options are defined by a function define(app, values...) on what they fill.

// The help text of the app that define makes.
template <typename... Values>
std::string help_text(void (*define)(CLI::App&, Values&...)) {
  CLI::App app;
  std::tuple<Values...> values;
  std::apply([&app, define](Values&... each) { define(app, each...); }, values);
  return app.help();
}

// Parses args into values with the app that define makes, as parse() does.
template <typename... Values>
Parsed parse_into(void (*define)(CLI::App&, Values&...), const std::vector<std::string>& args,
                  Command command, Values&... values) {
  CLI::App app;
  define(app, values...);
  return parse(app, args, command);
}

}  // namespace cli
