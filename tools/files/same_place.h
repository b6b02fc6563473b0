// Whether two paths name one place: the same file or directory by device and inode, or, for
// names not made yet, the same path once their links are resolved as far as they exist.
#pragma once

#include <string>

bool same_place(const std::string& a, const std::string& b);
