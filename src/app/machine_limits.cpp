/*
 * Fits the process to its resource limits and words the message for an exception that ends it. A
 * limit that is unlimited or can't be read counts as no obstacle; a refusal prints its reason and
 * returns false, leaving the caller to stop.
 */
#include "machine_limits.h"

#include <malloc.h>
#include <sys/mman.h>
#include <sys/resource.h>

#include <cstdio>
#include <new>
#include <opencv2/core.hpp>

bool ensure_file_descriptors() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return true;  // nothing known, nothing to refuse
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur >= kDescriptorsNeeded) return true;
  // An unprivileged process may raise its soft limit up to the hard one, so rlim_max goes back
  // unchanged.
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= kDescriptorsNeeded) {
    limit.rlim_cur = kDescriptorsNeeded;
    if (setrlimit(RLIMIT_NOFILE, &limit) == 0) return true;
  }
  fprintf(stderr, "handglow: only %llu open files are allowed (ulimit -n), %lu needed\n",
          static_cast<unsigned long long>(limit.rlim_cur), kDescriptorsNeeded);
  return false;
}

void share_one_malloc_arena_when_limited() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return;
  // Each further glibc arena reserves address space of its own, which RLIMIT_AS counts even
  // untouched; threads share one instead.
  mallopt(M_ARENA_MAX, 1);
}

bool room_for_windows() {
  rlimit limit{};
  if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return true;
  // Reserved, not touched: costs no memory, only address space, which is what the limit counts.
  void* probe = mmap(nullptr, kWindowHeadroomBytes, PROT_NONE,
                     MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (probe != MAP_FAILED) {
    // Given back at once so the windows can map it; nothing holds the room afterwards.
    munmap(probe, kWindowHeadroomBytes);
    return true;
  }
  fprintf(stderr,
          "handglow: the address space limit (ulimit -v) of %llu MB leaves less than the %lu MB "
          "the windows need\n",
          static_cast<unsigned long long>(limit.rlim_cur >> 20), kWindowHeadroomBytes >> 20);
  return false;
}

void report_fatal_exception(const std::exception& error) {
  // OpenCV reports a failed allocation as cv::Exception, not std::bad_alloc, so its code tells it
  // apart.
  if (const auto* opencv = dynamic_cast<const cv::Exception*>(&error)) {
    const char* kind = opencv->code == cv::Error::StsNoMem ? "out of memory" : "OpenCV error";
    fprintf(stderr, "handglow: %s in %s: %s\n", kind, opencv->func.c_str(), opencv->err.c_str());
  } else if (dynamic_cast<const std::bad_alloc*>(&error) != nullptr) {
    fprintf(stderr, "handglow: out of memory (%s)\n", error.what());
  } else {
    fprintf(stderr, "handglow: %s\n", error.what());
  }
}
