// The tools' --help: the usage lines first (help2man takes the manual page's synopsis from
// them), the description, then the options group by group, each option's name with its value
// and its description in a column, --help last, and the footer.
#pragma once

#include <CLI/CLI.hpp>

#include <cstddef>
#include <map>
#include <string>

namespace cli {

struct HelpLayout {
  std::string usage{};        // "usage: TOOL ...", one line or more, without the final newline
  std::string description{};  // the lines after it, without the final newline
  std::string footer{};       // after the options, or empty
  std::size_t column = 0;   // where the descriptions start
  char value_separator = '=';  // between an option and its value: "--seed=N" or "--live SECONDS"
  std::string help = "this text";  // --help's description
  // A group's heading where it is more than its name (CLI11's group names are one line).
  std::map<std::string, std::string> headings{};
  // An entry for the words after the options, listed before --help: "-- COMMAND ARG...".
  std::string words{};
  std::string words_description{};
};

class HelpFormatter : public CLI::FormatterBase {
 public:
  explicit HelpFormatter(HelpLayout layout) : layout_(std::move(layout)) {}
  std::string make_help(const CLI::App* app, std::string name, CLI::AppFormatMode mode) const override;

 private:
  std::string entry(const std::string& name, const std::string& description) const;
  HelpLayout layout_;
};

}  // namespace cli
