// A picture of a training run: loss and accuracy per epoch, training and validation, and a
// confusion matrix.
#pragma once

#include <string>
#include <vector>

#include "confusion.h"
#include "progress.h"

// Writes it as a PNG file; false when that fails. samples names what the confusion matrix
// counts, as in "validation samples".
bool write_report_image(const std::string& path, const std::vector<EpochStats>& history,
                        const ConfusionMatrix& confusion, const std::string& samples);
