// The coolest, median and hottest pixel of a frame, in degrees.
#pragma once

#include "frame_file.h"

struct FrameSummary {
  double coolest;
  double median;
  double hottest;
};

FrameSummary summarize(const RawFrame& quarters);
