// The gesture decision: a confident class, confirmed over eight sightings.
#include <cstdio>

#include "gesture.h"
#include "panel.h"
#include "tensor_indices.h"

int index_1 = -1;
int index_2 = -1;
int index_3 = -1;
int count_color = 0;

namespace {

constexpr double kConfident = 0.9;
constexpr int kSightingsToConfirm = 8;

// One confident frame of class c.
void confirm(int c) {
  if (index_3 == -1) {  // the first confident frame settles on its class
    index_1 = index_2 = index_3 = c;
    return;
  }
  index_2 = c;
  if (c == index_1) return;  // the current class neither counts nor breaks a series
  if (c != index_3) {
    index_3 = c;
    count_color = 1;
    return;
  }
  if (++count_color < kSightingsToConfirm) return;
  count_color = 0;
  printf("\n #### %d--------------> %d  #### \n", index_1, index_3);
  draw_image(index_1, index_3);
  index_1 = index_3;
}

}  // namespace

int handle_data(cv::Mat image) {
  silhouette_to_input(image, interpreter->typed_tensor<float>(in_index));
  if (interpreter->Invoke() != kTfLiteOk) {
    puts("Error Invoke");
    return -1;
  }
  const float* scores = interpreter->typed_tensor<float>(out_index);
  int best = 0;
  float best_score = scores[0];
  for (int k = 1; k < kGestureClasses; ++k) {
    if (scores[k] > best_score) {
      best = k;
      best_score = scores[k];
    }
  }
  // Written so that a score that is not a number is never confident.
  if (!(static_cast<double>(best_score) >= kConfident)) return 0;
  confirm(best);
  return 0;
}
