#include "frame_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr double kLowest = kLowestQuarters / 4.0;
constexpr double kHighest = kHighestQuarters / 4.0;

[[noreturn]] void fail(const std::string& name, int line, const std::string& why) {
  throw FrameFileError(name, line, why);
}

// '\r' counts as a blank, which is how CRLF line ends disappear.
std::string_view trim(std::string_view text) {
  const char* blanks = " \t\r\f\v";
  const size_t first = text.find_first_not_of(blanks);
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// The fields of a line: comma-separated, or blank-separated when there is no comma. A single
// comma at the end (as some spreadsheets write) ends the line without a field after it.
std::vector<std::string_view> fields_of(std::string_view text) {
  std::vector<std::string_view> fields;
  if (text.find(',') != std::string_view::npos) {
    // Just one comma goes: "1,2," has two fields, while "1,2,," has a third, empty one.
    if (text.back() == ',') text.remove_suffix(1);
    for (size_t start = 0;;) {
      const size_t comma = text.find(',', start);
      // At the last field comma is npos, and substr() cuts the huge count down to what is left.
      fields.push_back(trim(text.substr(start, comma - start)));
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    return fields;
  }
  for (size_t start = 0; start < text.size();) {
    start = text.find_first_not_of(" \t\f\v", start);
    if (start == std::string_view::npos) break;
    size_t end = text.find_first_of(" \t\f\v", start);
    if (end == std::string_view::npos) end = text.size();
    fields.push_back(text.substr(start, end - start));
    start = end;
  }
  return fields;
}

int quarters_of(std::string_view field, const std::string& name, int line) {
  if (field.empty()) fail(name, line, "a value is missing between two commas");
  std::string_view digits = field;
  // std::from_chars takes no '+', so one is dropped. "+-5" keeps its plus and is refused, as is a
  // lone "+".
  if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // std::from_chars also reads "inf" and "nan", so a parsed value must be finite as well.
  if (error != std::errc() || end != digits.data() + digits.size() || !std::isfinite(value)) {
    if (error == std::errc::result_out_of_range && end == digits.data() + digits.size()) {
      // Out of range is also a number too close to 0 for a double (1e-400): strtod tells
      // that one by what it returns.
      const std::string copy(digits);
      if (std::fabs(std::strtod(copy.c_str(), nullptr)) < 1) {
        fail(name, line, std::string(field) + " is too close to 0 to be read as a number; "
                                              "the sensor reads steps of 0.25 degrees");
      }
      fail(name, line, std::string(field) + " lies outside the sensor's range of -512 to 511.75 degrees");
    }
    fail(name, line, "\"" + std::string(field) + "\" is not a temperature");
  }
  // Checked before rounding, so 511.8 is refused rather than rounded to 511.75.
  if (value < kLowest || value > kHighest) {
    fail(name, line, std::string(field) + " lies outside the sensor's range of -512 to 511.75 degrees");
  }
  // Rounds to the nearest quarter, halves away from zero: 22.3 gives 89.2 and so 89 (22.25
  // degrees), 22.125 gives 88.5 and also 89.
  return static_cast<int>(std::lround(value * 4));
}

// What a spreadsheet of a country whose decimal mark is a comma writes, told apart from a
// line of other than 64 values: its values separated by ';' (22,25;22;21,75), or 64 values
// separated by blanks with decimal commas in them (22,25<tab>22). "" for neither.
std::string spreadsheet_fault(std::string_view line, const std::vector<std::string_view>& fields) {
  const char* advice = ": write them comma-separated with a decimal point, 22.25,22,21.75 "
                       "(sed 's/,/./g; s/;/,/g' FILE > NEW does)";
  if (line.find(';') != std::string_view::npos) {
    return std::string("the values are separated by ';', as a spreadsheet writes where the "
                       "decimal mark is a comma") + advice;
  }
  if (fields.size() == kSensorPixels || line.find(',') == std::string_view::npos) return "";
  // A decimal comma lies between two digits (22,25); one beside a blank separates values, and a
  // line of those with a comma missing is no spreadsheet's. One that starts or ends the line
  // separates nothing either way.
  const auto digit = [](char c) { return c >= '0' && c <= '9'; };
  for (size_t comma = line.find(','); comma != std::string_view::npos; comma = line.find(',', comma + 1)) {
    if (comma == 0 || comma + 1 == line.size()) continue;
    if (!digit(line[comma - 1]) || !digit(line[comma + 1])) return "";
  }
  // The line's blank-separated words, as they would be read without its commas.
  std::string blanks_alone(line);
  std::replace(blanks_alone.begin(), blanks_alone.end(), ',', '.');
  if (fields_of(blanks_alone).size() != kSensorPixels) return "";
  return std::string("the values are separated by blanks and hold decimal commas (22,25), as a "
                     "spreadsheet writes where the decimal mark is a comma") + advice;
}

}  // namespace

namespace {

// One line of a frame file (without its newline; whole: a newline ended it) into frames, or
// nothing for a blank or comment line.
void add_frame_line(std::string_view line, bool whole, int number, const std::string& name,
                    std::vector<FrameLine>& frames) {
  line = trim(line.substr(0, line.find('#')));
  if (line.empty()) return;
  const auto fields = fields_of(line);
  if (const std::string foreign = spreadsheet_fault(line, fields); !foreign.empty()) {
    fail(name, number, foreign);
  }
  if (!whole && fields.size() < kSensorPixels) {
    fail(name, number, "the last line is cut short: " + std::to_string(fields.size()) +
                           " of 64 temperatures and no newline");
  }
  if (fields.size() != kSensorPixels) {
    fail(name, number, "a frame holds 64 temperatures, this one " + std::to_string(fields.size()));
  }
  if (frames.size() >= static_cast<size_t>(kMaxFrames)) {
    fail(name, number, "a frame file holds at most " + std::to_string(kMaxFrames) +
                           " frames (2 h 46 min at the sensor's pace); split it into several");
  }
  FrameLine frame{number, {}};
  for (int n = 0; n < kSensorPixels; ++n) frame.quarters[n] = quarters_of(fields[n], name, number);
  frames.push_back(frame);
}

}  // namespace

std::vector<FrameLine> parse_frame_text(std::string_view text, const std::string& name) {
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);  // a UTF-8 mark, as editors write
  std::vector<FrameLine> frames;
  int number = 0;
  for (size_t start = 0; start < text.size();) {
    ++number;
    const size_t newline = text.find('\n', start);
    const bool whole = newline != std::string_view::npos;
    const std::string_view line = text.substr(start, whole ? newline - start : text.size() - start);
    start = whole ? newline + 1 : text.size();
    // As LineReader reads a file: text first, then its length.
    const std::string fault = text_fault(line.substr(0, kMaxFrameLine + 1), number);
    if (!fault.empty()) fail(name, number, fault);
    if (line.size() > kMaxFrameLine) {
      fail(name, number, "the line is longer than " + std::to_string(kMaxFrameLine) + " bytes");
    }
    add_frame_line(line, whole, number, name, frames);
  }
  if (frames.empty()) fail(name, 0, text.empty() ? "is empty" : "holds no frame");
  return frames;
}

std::vector<FrameLine> read_frame_file(const std::string& path) {
  LineReader in(path, kMaxFrameFileBytes, kMaxFrameLine, "a frame file");
  std::vector<FrameLine> frames;
  std::string line;
  bool whole = false;
  while (in.next(line, whole)) {
    std::string_view text = line;
    if (in.number() == 1 && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    add_frame_line(text, whole, in.number(), path, frames);
  }
  if (frames.empty()) fail(path, 0, in.number() == 0 ? "is empty" : "holds no frame");
  return frames;
}

bool looks_like_text(std::string_view head) {
  if (head.starts_with("\xFF\xD8\xFF") || head.starts_with("\x89PNG")) return false;
  // UTF-16 text holds NUL bytes; the frame file's reader names it.
  if (head.starts_with("\xFF\xFE") || head.starts_with("\xFE\xFF")) return true;
  for (const char c : head) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 && c != '\n' && c != '\r' && c != '\t' && c != '\f' && c != '\v') return false;
    if (byte == 0x7F) return false;
  }
  return true;
}

// True promises text at the start, not frames that parse. An empty file gives true, and
// read_frame_file() then refuses it. A file that cannot be read or is too large gives false.
bool is_frame_file(const std::string& path) {
  try {
    RegularInput in(path, kMaxFrameFileBytes, "a frame file");
    char head[512];
    return looks_like_text(std::string_view(head, in.read(head, sizeof head)));
  } catch (const InputError&) {
    return false;
  }
}

std::string format_frame(const RawFrame& quarters) {
  std::string line;
  char value[16];
  for (int n = 0; n < kSensorPixels; ++n) {
    const int q = quarters[n];
    // Division truncates toward zero: 89 gives 22 and 25 hundredths, "22.25"; -5 gives -1 and 25,
    // "-1.25".
    const int whole = q / 4;
    const int part = std::abs(q % 4) * 25;  // hundredths
    // For -1 to -3 the whole part is 0 and loses the sign, so it is put back: -1 becomes "-0.25".
    const char* sign = q < 0 && whole == 0 ? "-" : "";
    if (part == 0) {
      snprintf(value, sizeof value, "%s%d", sign, whole);
    } else {
      snprintf(value, sizeof value, "%s%d.%s", sign, whole, part == 50 ? "5" : part == 25 ? "25" : "75");
    }
    if (n) line += ',';
    line += value;
  }
  return line;
}
