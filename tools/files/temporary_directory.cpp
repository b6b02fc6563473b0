/*
 * Picks the directory from the environment anew at each call.
 */
#include "temporary_directory.h"

#include <cstdlib>

std::string temporary_directory() {
  const char* dir = getenv("TMPDIR");
  return dir && *dir ? dir : "/tmp";
}
