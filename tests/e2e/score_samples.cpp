// score_samples MODEL: reads sample paths a line from standard input and prints for each
// "PATH CLASS SCORE..." with the program's own model set-up and input, for comparing what two
// builds of the program (two machines) make of the same samples. Exits 1 on any sample it
// cannot score, after scoring the rest.
#include <cstdio>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "gesture.h"
#include "model_admission.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fputs("usage: score_samples MODEL < PATHS\n", stderr);
    return 2;
  }
  if (model_init(argv[1]) != 0) return 1;
  int status = 0;
  for (std::string path; std::getline(std::cin, path);) {
    const cv::Mat sample = cv::imread(path, cv::IMREAD_UNCHANGED);
    if (sample.rows != 40 || sample.cols != 40 || sample.type() != CV_8UC1) {
      fprintf(stderr, "score_samples: %s: not a 40x40 one-channel image\n", path.c_str());
      status = 1;
      continue;
    }
    const float* scores = run_model(*interpreter, interpreter->inputs()[0], interpreter->outputs()[0], sample);
    if (!scores) {
      fprintf(stderr, "score_samples: %s: the model did not run\n", path.c_str());
      status = 1;
      continue;
    }
    int best = 0;
    float best_score = 0;
    best_class(scores, &best, &best_score);
    printf("%s %d", path.c_str(), best);
    for (int k = 0; k < kGestureClasses; ++k) printf(" %.9g", static_cast<double>(scores[k]));
    putchar('\n');
  }
  return status;
}
