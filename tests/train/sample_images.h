// Sample roots for the tests of handglow-train and handglow-eval.
#pragma once

#include <opencv2/core.hpp>
#include <random>
#include <string>

// A 40x40 one-channel silhouette: a black blob on white at a place of its class's own, moved by
// up to 3 pixels each way. Even classes are squares, odd ones discs.
cv::Mat blob_silhouette(int label, std::mt19937& rng);

// Directories "0" to "classes - 1" of per_class blob silhouettes each, named 1000.jpg downwards
// as capture mode names them.
void write_blob_root(const std::string& root, int per_class, int classes, unsigned seed);

// A file of bytes that no image decoder accepts.
void write_garbage(const std::string& path, size_t size, unsigned seed);
