// Names as the tools print them: a file name may hold any byte but '/' and NUL, and one with a
// newline or a terminal's escape sequence must not pass for lines or colours of the tool's own.
#pragma once

#include <string>
#include <string_view>

// text with control characters, DEL, bytes that are not UTF-8 and the backslash written as C
// escapes (\n, \t, \\, \x1b ...); anything else, UTF-8 letters included, unchanged.
std::string printable(std::string_view text);
