// A picture of a training run: loss and accuracy per epoch, training and validation, and the
// confusion matrix of the samples judged as handglow judges a frame.
#pragma once

#include <string>
#include <vector>

#include "confusion.h"
#include "progress.h"

// Writes it as a PNG file; false when that fails. judged holds a confident class or
// kNotConfident for each sample, as the headline counts them; samples names them, as in
// "validation samples".
bool write_report_image(const std::string& path, const std::vector<EpochStats>& history,
                        const ConfusionMatrix& judged, const std::string& samples);
