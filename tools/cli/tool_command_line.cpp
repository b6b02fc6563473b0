#include "tool_command_line.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace cli {

namespace {

// The options that "--WORD" names: the one of that whole name, else every one whose name it
// starts (one for an option named by its start, several when that start is not enough).
std::vector<const CLI::Option*> named(const CLI::App& app, const std::string& word) {
  const std::string name = word.substr(2);
  std::vector<const CLI::Option*> starting;
  for (const CLI::Option* option : app.get_options()) {
    for (const std::string& long_name : option->get_lnames()) {
      if (long_name == name) return {option};
      if (long_name.starts_with(name) && std::find(starting.begin(), starting.end(), option) == starting.end()) {
        starting.push_back(option);
      }
    }
  }
  return starting;
}

// "--v: the start of --validation, --vary-frames and --vary-size; give more of it".
std::string ambiguity(const std::string& word, const std::vector<const CLI::Option*>& options) {
  std::string text = word + ": the start of ";
  for (size_t i = 0; i < options.size(); ++i) {
    if (i > 0) text += i + 1 == options.size() ? " and " : ", ";
    text += "--" + options[i]->get_lnames().front();
  }
  return text + "; give more of it";
}

bool takes_value(const CLI::Option* option) { return option->get_items_expected_max() > 0; }

bool asks_for_help(const std::vector<std::string>& words) {
  return std::any_of(words.begin(), words.end(),
                     [](const std::string& word) { return word == "--help" || word == "-h"; });
}

// The words that CLI11 parses: each option by its whole name, "--NAME=" as "--NAME" and an
// empty word (CLI11 would take the next word for its value), a flag given a value refused;
// the command, where the tool takes one, set apart.
struct Words {
  std::vector<std::string> options;
  std::optional<std::string> refusal;  // given only if no help is asked for
};

Words prepare(const CLI::App& app, const std::vector<std::string>& args, Command command, Parsed& parsed) {
  Words words;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& word = args[i];
    const bool ends_options = word == "--";
    if (ends_options && command == Command::none) {  // what follows is CLI11's positionals'
      words.options.insert(words.options.end(), args.begin() + static_cast<long>(i), args.end());
      break;
    }
    if (ends_options || (command == Command::after_options && !word.starts_with("-"))) {
      parsed.marked = ends_options;
      parsed.command.assign(args.begin() + static_cast<long>(i + ends_options), args.end());
      break;
    }
    const size_t equals = word.find('=');
    // "--=V" names no option: every name starts with its empty one.
    const std::string option_word = word.substr(0, equals);
    const std::vector<const CLI::Option*> options =
        option_word.starts_with("--") && option_word.size() > 2 ? named(app, option_word)
                                                                : std::vector<const CLI::Option*>{};
    if (options.size() != 1) {
      if (options.size() > 1 && !words.refusal) words.refusal = ambiguity(option_word, options);
      words.options.push_back(word);
      continue;
    }
    const CLI::Option* option = options.front();
    const std::string name = "--" + option->get_lnames().front();
    if (!takes_value(option)) {
      if (equals != std::string::npos && !words.refusal) words.refusal = name + ": takes no value";
      words.options.push_back(name);
    } else if (equals == std::string::npos) {
      words.options.push_back(name);
      if (i + 1 == args.size()) {
        if (!words.refusal) words.refusal = name + ": needs " + option->get_type_name();
      } else {
        words.options.push_back(args[++i]);
      }
    } else {
      words.options.push_back(name);
      words.options.push_back(word.substr(equals + 1));
    }
  }
  return words;
}

}  // namespace

void set_conventions(CLI::App& app, HelpLayout layout) {
  const std::string help_description = layout.help;
  app.formatter(std::make_shared<HelpFormatter>(std::move(layout)));
  app.set_help_flag("-h,--help", help_description);
  app.allow_extras();  // refused below, in the tools' own words
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeLast)->disable_flag_override();
}

CLI::Validator rule(std::function<std::string(std::string&)> rule) { return CLI::Validator(std::move(rule), ""); }

Parsed parse(CLI::App& app, const std::vector<std::string>& args, Command command) {
  Parsed parsed;
  const Words words = prepare(app, args, command, parsed);
  if (asks_for_help(words.options)) {
    parsed.help = true;
    return parsed;
  }
  if (words.refusal) throw UsageError(*words.refusal);
  try {
    app.parse(std::vector<std::string>(words.options.rbegin(), words.options.rend()));
  } catch (const CLI::CallForHelp&) {
    parsed.help = true;
    return parsed;
  } catch (const CLI::ParseError& error) {
    throw UsageError(error.what());
  }
  // What no option or positional took; "--", which ends the options, is no argument.
  std::vector<std::string> left = app.remaining();
  std::erase(left, "--");
  for (const std::string& word : left) {
    if (word.size() > 1 && word[0] == '-') throw UsageError("unknown option: " + word);
  }
  if (!left.empty()) throw UsageError("unexpected argument: " + left.front());
  return parsed;
}

}  // namespace cli
