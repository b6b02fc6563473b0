// Samples judged as handglow judges a frame: the confident class of their scores, or none. The
// written model's check and the --near bound's cost count them alike.
#pragma once

#include <vector>

#include "confusion.h"
#include "network.h"
#include "sample_root.h"

// One sample's scores judged as handglow judges a frame: its confident class, or none.
void add_judged(ConfusionMatrix& judged, int label, const float* scores);

// The samples judged as handglow judges a frame, by the members' own scores.
ConfusionMatrix judged_by(std::vector<GestureNet>& members, const std::vector<Sample>& samples,
                          const std::vector<int>& indices);
