// The tables of command lines: a good line and what it must give, a bad line and the refusal.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

template <typename Options>
struct GoodLine {
  std::vector<std::string> args;  // the words after the program's name
  std::function<void(const Options&)> expect;
};

struct BadLine {
  std::vector<std::string> args;
  std::string refusal;  // the message, which names the option and the value
};

// Runs each line of the tables through parse, which throws cli::UsageError on a refusal.
template <typename Options, typename Parse>
void check_lines(Parse parse, const std::vector<GoodLine<Options>>& good, const std::vector<BadLine>& bad) {
  auto shown = [](const std::vector<std::string>& args) {
    std::string line;
    for (const std::string& arg : args) line += " '" + arg + "'";
    return line;
  };
  for (const auto& line : good) {
    SCOPED_TRACE(shown(line.args));
    try {
      line.expect(parse(line.args));
    } catch (const std::invalid_argument& error) {
      ADD_FAILURE() << "refused: " << error.what();
    }
  }
  for (const auto& line : bad) {
    SCOPED_TRACE(shown(line.args));
    try {
      parse(line.args);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& error) {
      EXPECT_EQ(error.what(), line.refusal);
    }
  }
}
