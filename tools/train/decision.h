// The program's reading of a model's scores: the best of the first six classes, and whether it
// is confident enough to count.
#pragma once

struct Decision {
  int best;         // the first class with the strictly highest score: ties keep the lower one
  float score;      // its score
  bool confident;   // score >= 0.9, compared as a double; never for a score that is not a number
};

Decision decide(const float* scores);
