/*
 * Turns the text of a span into numbers: parse_span cuts at the first dash and has parse_count
 * read each side.
 */
#include "span.h"

#include <charconv>

namespace {

std::optional<uint64_t> parse_count(std::string_view text) {
  uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The digits must fill the whole text, so "3-", "-5" and "1-2-3" all fail, as does a number
  // beyond 64 bits.
  if (error != std::errc() || end != text.data() + text.size() || value == 0) return std::nullopt;
  return value;
}

}  // namespace

std::optional<Span> parse_span(std::string_view text) {
  const auto dash = text.find('-');
  const auto first = parse_count(text.substr(0, dash));
  if (!first) return std::nullopt;
  if (dash == std::string_view::npos) return Span{*first};
  const auto last = parse_count(text.substr(dash + 1));
  if (!last || *last < *first) return std::nullopt;
  return Span{*first, *last};
}
