// handglow-eval MODEL.tflite SAMPLE_ROOT...: how well a model recognises sample roots, judged as
// the program judges a frame.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "standard_descriptors.h"
#include "confusion.h"
#include "decision.h"
#include "false_gestures.h"
#include "recording_root.h"
#include "sample_root.h"
#include "tflite_scorer.h"
#include "window_record.h"

namespace {

const char* const kProgram = "handglow-eval";

const char* const kUsage =
    "usage: handglow-eval MODEL.tflite SAMPLE_ROOT... [--window=L,H|auto]\n"
    "Scores every sample of the SAMPLE_ROOTs (directories 0 to 5 of 40x40 one-channel images,\n"
    "merged class by class) with the model, as handglow does: an answer is correct when its\n"
    "best class is the right one with a score of 0.9 or more. Frame files in the roots are\n"
    "rendered over handglow's window L,H, or each root over its own (auto: handglow-window's\n"
    "choice from that root's recordings alone). The window the model was trained over is\n"
    "printed, and a window that does not suit it warned about.\n";

}  // namespace

int main(int argc, char** argv) {
  if (open_standard_descriptors() != 0) {
    perror("handglow-eval: /dev/null");
    return 1;
  }
  std::optional<WindowOption> window;
  for (int i = 1; i < argc; ++i) {  // --window=... anywhere; the rest stays in its order
    if (!std::string(argv[i]).starts_with("--window=")) continue;
    window = parse_window_option(argv[i] + 9);
    if (!window) {
      std::cerr << kProgram << ": " << window_option_error(argv[i] + 9) << "\n";
      return 2;
    }
    set_window_option(window);
    std::copy(argv + i + 1, argv + argc, argv + i);
    --argc;
    --i;
  }
  if (argc == 2 && (std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h")) {
    std::cout << kUsage;
    return 0;
  }
  for (int i = 1; i < argc; ++i) {  // what is left are paths: an option here is a mistake
    if (argv[i][0] != '-') continue;
    std::cerr << kProgram << ": unknown option " << argv[i] << " (see " << kProgram << " --help)\n";
    return 2;
  }
  if (argc < 3) {
    std::cerr << kProgram << ": expected a model and a sample root\n" << kUsage;
    return 2;
  }
  try {
    TfliteScorer scorer(argv[1]);
    const SampleRoot root = read_sessions({argv + 2, argv + argc}, kProgram, std::cerr);
    std::cout << "model " << argv[1] << ": " << scorer.describe() << "\n";
    const RecordedWindow recorded = recorded_window_of(scorer.model());
    std::cout << "trained over the window: " << describe(recorded) << "\n";
    if (const auto warning = scoring_window_warning(recorded, window, chosen_root_windows())) {
      std::cerr << kProgram << ": warning: " << *warning << "\n";
    }
    std::cout << root.samples.size() << " samples in " << root.sessions.size() << " session(s) ("
              << class_counts(root) << ")\n";

    ConfusionMatrix confusion;
    std::vector<Decision> decisions;
    decisions.reserve(root.samples.size());
    for (const Sample& sample : root.samples) {
      const Decision decision = decide(scorer.score(sample.silhouette).data());
      confusion.add(sample.label,
                    decision.confident ? decision.best : ConfusionMatrix::kNotConfident);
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
    snprintf(timing, sizeof timing, "mean Invoke time: %.3f ms\n", scorer.mean_invoke_ms());
    std::cout << timing;
    return 0;
  } catch (const ModelError& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
  } catch (const SampleRootError& e) {
    std::cerr << kProgram << ": " << e.what() << "\n";
  }
  return 1;
}
