/*
 * Runs the recorder under the simulator and reads a window from the end of a tool's output; each
 * program's path is looked up once and kept.
 */
#include "recording.h"

const std::string& record_bin() {
  static const std::string path = program_path("HANDGLOW_RECORD_BIN", HANDGLOW_RECORD_BIN);
  return path;
}

const std::string& window_bin() {
  static const std::string path = program_path("HANDGLOW_WINDOW_BIN", HANDGLOW_WINDOW_BIN);
  return path;
}

Finished record_under_sim(const std::vector<std::string>& sim_options,
                          const std::vector<std::string>& record_args) {
  std::vector<std::string> record{record_bin()};
  record.insert(record.end(), record_args.begin(), record_args.end());
  return run_command(sim_command(sim_options, record));
}

std::optional<TemperatureWindow> last_line_window(const std::string& out) {
  if (out.empty() || out.back() != '\n') return std::nullopt;
  // Starting at size - 2 skips the final newline.
  const size_t start = out.rfind('\n', out.size() - 2);
  std::string last = out.substr(start == std::string::npos ? 0 : start + 1);
  last.pop_back();
  const size_t blank = last.find(' ');
  if (blank == std::string::npos) return std::nullopt;
  // Only the first blank changes: "18 26" is parsed as "18,26".
  return parse_window(last.replace(blank, 1, ","));
}
