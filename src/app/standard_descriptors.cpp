/*
 * Points whichever of descriptors 0 to 2 are closed at the call to /dev/null, so later opens
 * cannot land on them, and remembers which they were.
 */
#include "standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

static bool closed_at_start[3];

int open_standard_descriptors() {
  // Ascending order matters: with 0 and 1 both closed, trying 1 first would get 0 and fail.
  for (int fd = 0; fd <= 2; ++fd) {
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    closed_at_start[fd] = true;
    // The lowest free number is the closed one: open() takes it.
    const int opened = open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
    if (opened < 0) return -1;
    if (opened != fd) {
      close(opened);
      errno = EBADF;
      return -1;
    }
  }
  return 0;
}

bool standard_descriptor_was_closed(int fd) { return fd >= 0 && fd <= 2 && closed_at_start[fd]; }
