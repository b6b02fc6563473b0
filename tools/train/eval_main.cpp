// handglow-eval MODEL.tflite SAMPLE_ROOT...: how well a model recognises sample roots, judged as
// the program judges a frame.
#include <algorithm>
#include <cstdio>
#include <iostream>
#include <string>

#include "confusion.h"
#include "decision.h"
#include "recording_root.h"
#include "sample_root.h"
#include "tflite_scorer.h"

namespace {

const char* const kProgram = "handglow-eval";

const char* const kUsage =
    "usage: handglow-eval MODEL.tflite SAMPLE_ROOT... [--window=L,H]\n"
    "Scores every sample of the SAMPLE_ROOTs (directories 0 to 5 of 40x40 one-channel images,\n"
    "merged class by class) with the model, as handglow does: an answer is correct when its\n"
    "best class is the right one with a score of 0.9 or more. Frame files in the roots are\n"
    "rendered over handglow's window L,H.\n";

void print_per_class(const ConfusionMatrix& confusion) {
  std::cout << "class  samples  correct  accuracy\n";
  char line[64];
  for (int label = 0; label < kGestureClasses; ++label) {
    snprintf(line, sizeof line, "%5d  %7d  %7d  %8s\n", label, confusion.samples(label),
             confusion.count(label, label),
             percent(confusion.count(label, label), confusion.samples(label)).c_str());
    std::cout << line;
  }
}

}  // namespace

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {  // --window=L,H anywhere; the rest stays in its order
    if (!std::string(argv[i]).starts_with("--window=")) continue;
    const auto window = parse_window(argv[i] + 9);
    if (!window) {
      std::cerr << kProgram << ": --window: not L,H (two different whole degrees): '" << argv[i] + 9 << "'\n";
      return 2;
    }
    set_recording_window(window);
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
    std::cout << root.samples.size() << " samples in " << root.sessions.size() << " session(s) ("
              << class_counts(root) << ")\n";

    ConfusionMatrix confusion;
    for (const Sample& sample : root.samples) {
      const Decision decision = decide(scorer.score(sample.silhouette).data());
      confusion.add(sample.label,
                    decision.confident ? decision.best : ConfusionMatrix::kNotConfident);
    }
    print_per_class(confusion);
    std::cout << "confusion matrix (rows: true class, columns: predicted class):\n";
    confusion.print(std::cout, true);
    std::cout << "overall accuracy: " << confusion.correct() << " of " << confusion.total()
              << " (" << percent(confusion.correct(), confusion.total())
              << "); correct means the right class with a score of 0.9 or more\n";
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
