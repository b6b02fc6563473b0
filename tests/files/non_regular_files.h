// Files that are not regular files, made for the tests of hostile inputs and outputs.
#pragma once

#include <string>

// A Unix socket bound at path (and left there when its descriptor is closed); false on failure.
bool make_socket(const std::string& path);
