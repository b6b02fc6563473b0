// The machine's limits that handglow can check itself before they bite inside a library.
#pragma once

#include <exception>

// The descriptors the program needs at most at once: the device nodes, the X connection and
// Qt's and GLib's own (about 17 with the windows open; Qt hangs or GLib traps below 18).
constexpr unsigned long kDescriptorsNeeded = 32;

// Raises the soft limit of open files to kDescriptorsNeeded where it is lower and the hard
// limit allows; otherwise says so on standard error and returns false.
bool ensure_file_descriptors();

// Under an address-space limit (ulimit -v), has every thread allocate from one malloc arena:
// glibc otherwise reserves 64 MB of address space for each thread that allocates (TensorFlow
// Lite's workers), which leaves the windows none.
void share_one_malloc_arena_when_limited();

// Room in the address space that the windows need when they open (Qt's backing stores, its
// fonts and GL configuration): below it Qt fails inside a destructor and aborts.
constexpr unsigned long kWindowHeadroomBytes = 256ul << 20;

// True when an address-space limit (ulimit -v) leaves kWindowHeadroomBytes free, found by
// reserving them once; otherwise says so on standard error and returns false.
bool room_for_windows();

// The one line that says why an exception ended the program (OpenCV's errors, out of memory),
// on standard error.
void report_fatal_exception(const std::exception& error);
