// The integer argument of an ioctl as umockdev hands it over: a buffer as wide as the
// client's unsigned long (8 bytes on amd64, 4 on armhf), in the machine's byte order.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

inline unsigned long ioctl_integer(const uint8_t* data, size_t size) {
  unsigned long value = 0;
  memcpy(&value, data, std::min(size, sizeof value));
  return value;
}
