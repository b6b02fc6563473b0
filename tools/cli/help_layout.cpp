#include "help_layout.h"

#include <algorithm>
#include <vector>

namespace cli {

// "  NAME  DESCRIPTION", the description's lines in the column; a name that leaves fewer than
// two blanks before the column has the description on the next line (help2man, which makes the
// manual pages, takes one blank for part of the name).
std::string HelpFormatter::entry(const std::string& name, const std::string& description) const {
  std::string text = "  " + name;
  const std::string indent(layout_.column, ' ');
  text += text.size() + 2 <= layout_.column ? std::string(layout_.column - text.size(), ' ')
                                            : "\n" + indent;
  for (const char c : description) {
    text += c;
    if (c == '\n') text += indent;
  }
  return text + "\n";
}

std::string HelpFormatter::make_help(const CLI::App* app, std::string, CLI::AppFormatMode) const {
  std::string text = layout_.usage + "\n" + layout_.description + "\n";
  const CLI::Option* help = app->get_help_ptr();
  std::vector<std::string> groups;
  for (const CLI::Option* option : app->get_options()) {  // --help, made first, comes last
    if (option != help && std::find(groups.begin(), groups.end(), option->get_group()) == groups.end()) {
      groups.push_back(option->get_group());
    }
  }
  if (help && std::find(groups.begin(), groups.end(), help->get_group()) == groups.end()) {
    groups.push_back(help->get_group());
  }
  for (const std::string& group : groups) {
    // CLI11 names the group of options without one "OPTIONS"; the tools leave theirs unnamed.
    const auto heading = layout_.headings.find(group);
    if (group != "OPTIONS") text += (heading == layout_.headings.end() ? group : heading->second) + ":\n";
    for (const CLI::Option* option : app->get_options()) {
      if (option->get_group() != group || option == help || !option->nonpositional()) continue;
      const std::string value = option->get_items_expected_max() > 0
                                    ? layout_.value_separator + option->get_type_name()
                                    : "";
      text += entry("--" + option->get_lnames().front() + value, option->get_description());
    }
    if (help && help->get_group() == group) {
      if (!layout_.words.empty()) text += entry(layout_.words, layout_.words_description);
      text += entry("--help", help->get_description());
    }
  }
  return text + layout_.footer;
}

}  // namespace cli
