// Recordings in a sample root: frame files (handglow-record's) in the class directories, each
// frame rendered over the temperature window and cut into a silhouette by the program's own
// functions, so that the model learns what handglow shows with that window.
#pragma once

#include <filesystem>
#include <optional>

#include "frame_render.h"
#include "sample_root.h"

// The window that recordings are rendered over, from --window=L,H; none until set.
void set_recording_window(std::optional<TemperatureWindow> window);

// Whether a file of a class directory is a frame file: by its content (text), not its name.
bool is_recording(const std::filesystem::path& file);

// Adds every frame of a frame file to root as a sample of label, numbered on from *written
// (the frames' order within the class directory). A file that cannot be used is listed in
// root.skipped_files with its line, and none of its frames is added. Throws SampleRootError
// for a usable one when no window was set.
void read_recording(const std::filesystem::path& file, int label, SampleRoot& root, int* written);
