// handglow-eval MODEL.tflite SAMPLE_ROOT...: how well a model recognises sample roots, judged as
// the program judges a frame.
#include <cstdio>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

#include "standard_descriptors.h"
#include "confusion.h"
#include "decision.h"
#include "eval_cli.h"
#include "false_gestures.h"
#include "printable.h"
#include "recording_root.h"
#include "sample_root.h"
#include "standard_output.h"
#include "tflite_scorer.h"
#include "window_record.h"

namespace {

const char* const kProgram = "handglow-eval";

}  // namespace

int main(int argc, char** argv) {
  // Comes before the model or a sample is opened: a file opened while descriptor 1 or 2 is closed
  // could take its number and receive the report.
  if (open_standard_descriptors() != 0) {
    perror("handglow-eval: /dev/null");
    return 1;
  }
  EvalOptions options;
  try {
    // Skips argv[0], the program's name. A usage error ends with status 2, and a run that fails
    // with 1.
    options = parse_eval_options({argv + 1, argv + argc});
  } catch (const cli::UsageError& e) {
    std::cerr << kProgram << ": " << e.what() << "\nsee " << kProgram << " --help\n";
    return 2;
  }
  if (options.help) {
    std::cout << eval_usage();
    // Output that could not be written makes the status 1 even when all else went well, so a
    // script does not take a cut-off report for a whole one.
    return standard_output_written(kProgram) ? 0 : 1;
  }
  // read_sessions takes no window argument, so the choice has to be set before the samples are
  // read.
  set_window_option(options.window);
  try {
    TfliteScorer scorer(options.model);
    const SampleRoot root = read_sessions(options.roots, kProgram, std::cerr);
    std::cout << "model " << printable(options.model) << ": " << scorer.describe() << "\n";
    const RecordedWindow recorded = recorded_window_of(scorer.model());
    std::cout << "trained over the window: " << describe(recorded) << "\n";
    // chosen_root_windows is asked after read_sessions has gone through the roots; keep that
    // order. A warning goes to the error stream and does not change the status.
    if (const auto warning = scoring_window_warning(recorded, options.window, chosen_root_windows())) {
      std::cerr << kProgram << ": warning: " << *warning << "\n";
    }
    if (options.window && options.window->per_root) {
      for (const std::string& warning :
           unseen_room_warnings(scorer.model(), options.roots, chosen_root_windows())) {
        std::cerr << kProgram << ": warning: " << warning << "\n";
      }
    }
    std::cout << root.samples.size() << " samples in " << root.sessions.size() << " session(s) ("
              << class_counts(root) << ")\n";

    ConfusionMatrix confusion;
    std::vector<Decision> decisions;
    decisions.reserve(root.samples.size());
    for (const Sample& sample : root.samples) {
      // A Decision holds plain values and no pointer into the scores, so it can be stored after
      // they are gone.
      const Decision decision = decide(scorer.score(sample.silhouette).data());
      confusion.add(sample.label,
                    decision.confident ? decision.best : ConfusionMatrix::kNotConfident);
      // Added for every sample, unsure ones too, since count_false_gestures pairs decisions[i]
      // with samples[i].
      decisions.push_back(decision);
    }
    confusion.print_per_class(std::cout);
    std::cout << "confusion matrix (rows: true class, columns: predicted class):\n";
    confusion.print(std::cout, true);
    std::cout << "overall accuracy: " << confusion.correct() << " of " << confusion.total()
              << " (" << percent(confusion.correct(), confusion.total())
              << "); correct means the right class with a score of 0.9 or more\n"
              << confident_wrong_line(confusion) << "\n"
              << false_gestures_line(count_false_gestures(root.samples, decisions)) << "\n";
    char timing[64];
    // Read after the loop, so that the mean covers all the samples scored.
    snprintf(timing, sizeof timing, "mean Invoke time: %.3f ms\n", scorer.mean_invoke_ms());
    std::cout << timing;
    return standard_output_written(kProgram) ? 0 : 1;
  } catch (const std::exception& e) {
    // ModelError and SampleRootError, and whatever else fails the run (std::bad_alloc when the
    // memory runs out): a message and status 1, never an abort.
    std::cerr << kProgram << ": " << e.what() << "\n";
  }
  return 1;
}
