// score_samples MODEL: reads sample paths a line from standard input and prints for each
// "PATH CLASS SCORE..." with the program's own model set-up and input, for comparing what two
// builds of the program (two machines) make of the same samples. Exits 1 on any sample it
// cannot score, after scoring the rest.
#include <cstdio>
#include <iostream>
#include <opencv2/imgcodecs.hpp>
#include <string>

#include "gesture.h"
#include "tensor_indices.h"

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
    silhouette_to_input(sample, interpreter->typed_tensor<float>(in_index));
    if (interpreter->Invoke() != kTfLiteOk) {
      fprintf(stderr, "score_samples: %s: Invoke failed\n", path.c_str());
      status = 1;
      continue;
    }
    const float* scores = interpreter->typed_tensor<float>(out_index);
    int best = 0;
    for (int k = 1; k < kGestureClasses; ++k) {
      if (scores[k] > scores[best]) best = k;
    }
    printf("%s %d", path.c_str(), best);
    for (int k = 0; k < kGestureClasses; ++k) printf(" %.9g", static_cast<double>(scores[k]));
    putchar('\n');
  }
  return status;
}
