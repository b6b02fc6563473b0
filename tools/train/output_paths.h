// Where handglow-train may write its model, picture and fold models: regular files or new names
// (never a device, FIFO, socket or directory), each a different one, and none among the samples
// it trains on (a model written over sr/0/a.csv would destroy a recording).
#pragma once

#include <string>
#include <vector>

// Where --fold-models keeps the model of the session of root number session (0 first):
// "DIR/fold-N.tflite", N the root's place on the command line.
std::string fold_model_path(const std::string& dir, int session);

// Where a fold's model is written to be scored: kept, fold_model_path; else one file in the
// temporary directory (TMPDIR, else /tmp). Throws OutputRefused when there is none.
std::string fold_file_path(const std::string& fold_models, int session);

// Throws OutputRefused "cannot write PATH: WHY" before any time goes into training. The fold
// models (none when fold_models is empty), one for each root, are held to the same rules; their
// directory may not exist yet. Where sessions may be left out (leaves_sessions_out) and the
// fold models are not kept, the temporary directory must take their file.
void check_train_outputs(const std::string& model, const std::string& picture,
                         const std::vector<std::string>& roots, const std::string& fold_models,
                         bool leaves_sessions_out);
