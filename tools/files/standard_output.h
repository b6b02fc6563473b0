// Whether what a tool printed reached its standard output: a report or a window sent to a
// full disk must not end with status 0.
#pragma once

#include <string>
#include <string_view>

// Flushes standard output; "" if every write to it went through, else why not ("Broken
// pipe", "No space left on device").
std::string standard_output_failure();

// Flushes standard output; true if every write to it went through. Otherwise says so on
// standard error, "PROGRAM: cannot write standard output: WHY", and returns false.
bool standard_output_written(std::string_view program);
