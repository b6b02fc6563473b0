// Whether the model written has lost a class that the held-out sessions' models recognised.
#include "confusion.h"

#include <gtest/gtest.h>

namespace {

// A matrix of one class: right of `right` samples of `samples`, unsure of the rest.
ConfusionMatrix of_class(int label, int right, int samples) {
  ConfusionMatrix m;
  for (int i = 0; i < samples; ++i) m.add(label, i < right ? label : ConfusionMatrix::kNotConfident);
  return m;
}

TEST(ClassLostInWriting, OnlyAClassRecognisedOnHalfItsHeldOutSamplesAndHalvedSince) {
  const struct {
    int held_right, own_right;
    bool lost;
  } cases[] = {
      {10, 0, true},   // the class of no hand the model written was never sure of
      {6, 2, true},    // 60% held out, 20% of its own: below half
      {6, 3, false},   // 30% of its own is half of 60%
      {4, 0, false},   // held out below half: the headline says as much already
      {10, 10, false},
  };
  for (const auto& c : cases) {
    const auto lost = class_lost_in_writing(of_class(3, c.held_right, 10), of_class(3, c.own_right, 10));
    EXPECT_EQ(lost.has_value(), c.lost) << c.held_right << " " << c.own_right;
    if (lost) {
      EXPECT_EQ(*lost, 3);
    }
  }
  // A class that one side lacks is not judged; the first lost class is named.
  EXPECT_FALSE(class_lost_in_writing(of_class(2, 10, 10), of_class(3, 0, 10)));
  ConfusionMatrix held = of_class(1, 10, 10), own = of_class(1, 0, 10);
  held.merge(of_class(4, 10, 10));
  own.merge(of_class(4, 0, 10));
  EXPECT_EQ(class_lost_in_writing(held, own), 1);
}

TEST(Percent, NeverRoundsAFewToNoneOrAllButAFewToAll) {
  const struct {
    int part, whole;
    const char* text;
  } cases[] = {
      {1, 8, "12.5%"},     {0, 10, "0.0%"},        {10, 10, "100.0%"}, {0, 0, "-"},
      {5, 12012, "0.04%"}, {12007, 12012, "99.96%"}, {1, 1000000, "<0.01%"},
      {999999, 1000000, ">99.99%"}, {1, 1000, "0.1%"}, {999, 1000, "99.9%"},
  };
  for (const auto& c : cases) EXPECT_EQ(percent(c.part, c.whole), c.text) << c.part << "/" << c.whole;
}

}  // namespace
