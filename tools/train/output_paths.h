// Where handglow-train may write its model and picture: regular files or new names (never a
// device, FIFO, socket or directory), two different ones, and neither among the samples it
// trains on (a model written over sr/0/a.csv would destroy a recording).
#pragma once

#include <string>
#include <vector>

// Throws OutputRefused "cannot write PATH: WHY" before any time goes into training.
void check_train_outputs(const std::string& model, const std::string& picture,
                         const std::vector<std::string>& roots);
