// What the tests of the raw-frame tools share: a recording made under handglow-sim, and the
// window that handglow-window's last line gives.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "frame_render.h"
#include "process.h"

// handglow-record (HANDGLOW_RECORD_BIN) and handglow-window (HANDGLOW_WINDOW_BIN): this build's
// unless the environment names others, as for the programs of process.h.
const std::string& record_bin();
const std::string& window_bin();

// handglow-sim SIM_OPTIONS -- handglow-record RECORD_ARGS
Finished record_under_sim(const std::vector<std::string>& sim_options,
                          const std::vector<std::string>& record_args);

// The window of the last line, "L H", of handglow-window's output.
std::optional<TemperatureWindow> last_line_window(const std::string& out);
