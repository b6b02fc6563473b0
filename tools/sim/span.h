// A range of frame reads, numbered from 1 (the start-up frame is read 1): "K" is read K and
// every read after it, "K-L" reads K to L.
#pragma once

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

struct Span {
  uint64_t first = 1;
  uint64_t last = std::numeric_limits<uint64_t>::max();

  bool contains(uint64_t n) const { return n >= first && n <= last; }
};

// Parses "K" or "K-L" with 1 <= K <= L; nullopt for anything else.
std::optional<Span> parse_span(std::string_view text);
