// The epoch axis of the training picture: which epochs it labels.
#pragma once

#include <vector>

// The first epoch, each multiple of the smallest round step (1, 2, 5, 10, 20, 50, ...) that
// fits at most ten times into the epochs, and the last epoch, so that the axis reads to where the curves end; a multiple
// less than half a step before the last is left out, so that the two labels do not overlap.
// Epochs count from 1; none for no epochs.
std::vector<int> epoch_labels(int epochs);
