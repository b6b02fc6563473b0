// Roots that hold one recording twice, as a copy of a session root does: each would be left
// out of a fold trained on the other, and its figure would read as another day's.
#pragma once

#include "sample_root.h"

// Throws SampleRootError naming the two roots when two sessions hold the same samples: the same
// classes, frames or silhouettes in the same order.
void refuse_repeated_sessions(const SampleRoot& root);
