// Where temporary files go: $TMPDIR, as mktemp(1) reads it (an empty one is no setting), else
// /tmp.
#pragma once

#include <string>

std::string temporary_directory();
