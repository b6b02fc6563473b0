/*
 * Walks a text byte by byte and copies what can be shown as it is, escaping the rest. Bytes from
 * 0x80 up are first tried as a UTF-8 sequence, which is copied whole when valid.
 */
#include "printable.h"

#include <cstdio>

namespace {

// The length of the UTF-8 sequence that starts text[at], or 0 when it is not one.
size_t utf8_length(std::string_view text, size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  size_t length = 0;
  unsigned lowest = 0;
  // 0xC0 and 0xC1 could start only overlong forms, and leads above 0xF4 only codes beyond Unicode.
  if (lead >= 0xC2 && lead <= 0xDF) length = 2, lowest = 0x80;
  else if (lead >= 0xE0 && lead <= 0xEF) length = 3, lowest = 0x800;
  else if (lead >= 0xF0 && lead <= 0xF4) length = 4, lowest = 0x10000;
  else return 0;
  if (at + length > text.size()) return 0;
  // Keeps the lead's payload bits. For C3 A9 the mask is 0x1F, giving 3; the next byte adds 0x29,
  // so code is 3 * 64 + 41 = 0xE9.
  unsigned code = lead & (0x7F >> length);
  for (size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return 0;
    code = code << 6 | (next & 0x3F);
  }
  // Overlong forms, surrogates, beyond Unicode, and the C1 controls (which some terminals obey).
  if (code < lowest || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  if (code >= 0x80 && code <= 0x9F) return 0;
  return length;
}

}  // namespace

std::string printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    if (byte >= 0x80) {
      if (const size_t length = utf8_length(text, at)) {
        out.append(text.substr(at, length));
        at += length;
        continue;
      }
    }
    // Only one byte is passed after a failed sequence, so a valid character right behind a stray
    // lead byte still comes through.
    ++at;
    if (byte == '\\') {
      out += "\\\\";
    } else if (byte == '\n') {
      out += "\\n";
    } else if (byte == '\t') {
      out += "\\t";
    } else if (byte == '\r') {
      out += "\\r";
    } else if (byte < 0x20 || byte >= 0x7F) {
      char escape[5];
      snprintf(escape, sizeof escape, "\\x%02x", byte);
      out += escape;
    } else {
      out += static_cast<char>(byte);
    }
  }
  return out;
}
