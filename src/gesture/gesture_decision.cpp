// The gesture decision: a confident class, confirmed over eight sightings.
#include <cmath>
#include <cstdio>
#include <exception>

#include "gesture.h"
#include "model_admission.h"
#include "panel.h"
#include "tensor_indices.h"

int index_1 = -1;
int index_2 = -1;
int index_3 = -1;
int count_color = 0;

namespace {

constexpr double kConfident = 0.9;
constexpr int kSightingsToConfirm = 8;

}  // namespace

bool confirm_sighting(int c) {
  if (index_3 == -1) {  // the first confident frame settles on its class
    index_1 = index_2 = index_3 = c;
    return false;
  }
  index_2 = c;
  if (c == index_1) return false;  // the current class neither counts nor breaks a series
  if (c != index_3) {
    index_3 = c;
    count_color = 1;
    return false;
  }
  if (++count_color < kSightingsToConfirm) return false;
  count_color = 0;
  return true;
}

bool best_class(const float* scores, int* best, float* best_score) {
  *best = 0;
  *best_score = scores[0];
  for (int k = 1; k < kGestureClasses; ++k) {
    if (scores[k] > *best_score) {
      *best = k;
      *best_score = scores[k];
    }
  }
  // A score that is not a number or infinite (a model overflowing) is never confident.
  return std::isfinite(*best_score) && static_cast<double>(*best_score) >= kConfident;
}

int handle_data(cv::Mat image) {
  const float* scores = run_model(*interpreter, in_index, out_index, image);
  if (!scores) {
    puts("Error Invoke");
    return -1;
  }
  int best = 0;
  float best_score = 0;
  if (!best_class(scores, &best, &best_score)) return 0;
  // The panel's drawing may throw (OpenCV's allocation): nothing leaves the frame's step.
  try {
    if (confirm_sighting(best)) {
      printf("\n #### %d--------------> %d  #### \n", index_1, index_3);
      draw_image(index_1, index_3);
      index_1 = index_3;
    }
  } catch (const std::exception& e) {
    fprintf(stderr, "Error gesture panel: %s\n", e.what());
    return -1;
  }
  return 0;
}
