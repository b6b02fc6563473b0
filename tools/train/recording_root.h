// Recordings in a sample root: frame files (handglow-record's) in the class directories, each
// frame rendered over a temperature window and cut into a silhouette by the program's own
// functions, so that the model learns what handglow shows with that window. The window is one
// for every root (--window=L,H) or each root's own, chosen from its recordings alone by
// handglow-window's rule (--window=auto), so that sessions in a cool and a warm room give
// comparable silhouettes.
#pragma once

#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "frame_render.h"
#include "sample_root.h"

// --window's value: "auto", or "L,H".
struct WindowOption {
  bool per_root = false;
  TemperatureWindow window{};  // when not per_root
};

// "auto" or L,H as two different whole degrees; nothing for anything else.
std::optional<WindowOption> parse_window_option(const std::string& text);
// What is wrong with TEXT as --window's value: "auto or L,H (two different whole degrees), not
// 'TEXT'" (the command line puts "--window: " before it).
std::string window_option_fault(const std::string& text);

// How recordings are rendered; none until set, and frame files are then refused. Setting it
// forgets the windows chosen per root so far.
void set_recording_window(std::optional<TemperatureWindow> window);
void set_window_option(const std::optional<WindowOption>& option);

// Whether a file of a class directory is a frame file: by its content (text), not its name.
bool is_recording(const std::filesystem::path& file);

// Adds every frame of a frame file to root as a sample of label, numbered on from *written
// (the frames' order within the class directory), with its raw frame. Over one window the
// silhouette is rendered at once; per root it is left empty for render_recordings. A file
// that cannot be used is listed in root.skipped_files with its line, and none of its frames is
// added. Throws SampleRootError for a usable one when no window was set.
void read_recording(const std::filesystem::path& file, int label, SampleRoot& root, int* written);

// Once a root is read: per root, chooses its window from all of its frames and renders them
// (a line on info names it), refusing with SampleRootError a root without frame files or
// without a warm object; either way warns on out about each frame file whose every silhouette
// is white, naming it.
void render_recordings(SampleRoot& root, const std::string& path, const std::string& program,
                       std::ostream& info, std::ostream& out);

// The windows chosen per root so far, in the order the roots were read.
const std::vector<TemperatureWindow>& chosen_root_windows();

// The windows the roots read so far were rendered over: "L,H" for one window, "auto L,H ..."
// (a root's own each, in order) per root; "" when no window was set.
std::string recorded_windows();
