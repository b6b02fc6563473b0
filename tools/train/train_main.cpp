// handglow-train SAMPLE_ROOT... OUTPUT.tflite [OPTION...]: trains the gesture model on captured
// samples, writes it as a .tflite file and checks that TensorFlow Lite scores it as trained.
#include <torch/torch.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "auto_choices.h"
#include "hangup.h"
#include "network.h"
#include "output_file.h"
#include "output_paths.h"
#include "printable.h"
#include "recording_root.h"
#include "session_rooms.h"
#include "sessions_left_out.h"
#include "split.h"
#include "standard_output.h"
#include "standard_descriptors.h"
#include "train_options.h"
#include "train_program.h"
#include "training_samples.h"
#include "window_record.h"
#include "within_sessions.h"

namespace {

int run(TrainOptions options) {
  check_train_outputs(options.output, options.png, options.roots, options.fold_models,
                      options.split == SplitKind::session && options.roots.size() > 1);
  set_window_option(options.window);
  if (const auto warning = training_window_warning(options.window)) {
    std::cerr << kProgram << ": warning: " << *warning << "\n";
  }
  const SampleRoot root = read_roots(options.roots);
  const std::vector<int> numbers = silhouette_numbers(root.samples);
  warn_thin_classes(root, numbers);
  const OnePlace place = held_at_one_place(options, root);
  choose_bound(options, root, place);
  choose_variation(options, root, place);
  choose_dropout(options, place);
  torch::set_num_threads(options.threads);
  GestureNet shape(kGestureClasses, options.dropout);
  std::cout << "network: " << kNetworkDescription << "; " << weight_count(shape) << " weights";
  if (options.members > 1) {
    std::cout << "; the model the mean of " << options.members
              << " such networks' scores, each trained from its own seed (--members)";
  }
  std::cout << "\n";

  const auto sessions = sessions_per_class(root.samples);
  const bool across_sessions =
      options.split == SplitKind::session &&
      std::any_of(sessions.begin(), sessions.end(), [](int n) { return n > 1; });
  if (!across_sessions && options.split == SplitKind::session &&
      (!options.fold_models.empty() || options.ensemble_folds)) {
    throw std::runtime_error(std::string(options.ensemble_folds ? "--ensemble=folds" : "--fold-models") +
                             ": no class is held by two sessions, so no session is left out and "
                             "there are no fold models");
  }
  // Sessions of rooms apart: a session alone in its room is not left out whole (split.h).
  const std::vector<int> rooms =
      session_rooms(root.samples, static_cast<int>(root.sessions.size()),
                    options.window && options.window->per_root);
  const int status =
      across_sessions
          ? run_leaving_sessions_out(
                root, numbers, session_folds(root.samples, numbers, options.validation, rooms),
                options)
          : run_within_sessions(root, numbers, options);
  std::cout << "wrote " << printable(options.output) << " ("
            << std::filesystem::file_size(options.output) << " bytes) and "
            << printable(options.png) << "\n";
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  if (open_standard_descriptors() != 0) {
    perror("handglow-train: /dev/null");
    return 1;
  }
  if (!restore_hangup()) {
    perror("handglow-train: SIGHUP");
    return 1;
  }
  // After SIGHUP is as it was at the start: under nohup it stays ignored.
  if (!remove_pending_files_on_signals()) {
    perror("handglow-train: signal handlers");
    return 1;
  }
  TrainOptions options;
  try {
    options = parse_train_options({argv + 1, argv + argc});
  } catch (const UsageError& e) {
    std::cerr << kProgram << ": " << e.what() << "\nsee " << kProgram << " --help\n";
    return 2;
  }
  if (options.help) {
    std::cout << train_usage();
    return standard_output_written(kProgram) ? 0 : 1;
  }
  try {
    const int status = run(options);
    // The report up to the model was checked before the model took its path; its last lines,
    // which name the files written, may still be lost.
    return standard_output_written(kProgram) ? status : 1;
  } catch (const std::exception& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
  }
  return 1;
}
