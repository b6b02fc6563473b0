// Whether two paths name one place: the same file or directory by device and inode, or, for
// names not made yet, the same path once their links are resolved as far as they exist. A path that
// cannot be resolved (a link that loops) is the same place as no other.
#pragma once

#include <string>

bool same_place(const std::string& a, const std::string& b);
