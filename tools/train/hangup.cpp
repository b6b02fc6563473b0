#include "hangup.h"

#include <signal.h>

namespace {

struct sigaction at_start;
bool saved = false;

void save_hangup(int, char**, char**) { saved = sigaction(SIGHUP, nullptr, &at_start) == 0; }

// The program's preinit functions run before the shared libraries' initialisers.
[[gnu::section(".preinit_array"), gnu::used]] void (*const save_at_start)(int, char**, char**) = save_hangup;

}  // namespace

bool restore_hangup() {
  if (!saved) {
    struct sigaction ending {};
    ending.sa_handler = SIG_DFL;
    return sigaction(SIGHUP, &ending, nullptr) == 0;
  }
  return sigaction(SIGHUP, &at_start, nullptr) == 0;
}
