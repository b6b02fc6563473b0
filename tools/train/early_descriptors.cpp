// Descriptors 0 to 2 opened before the shared libraries' initialisers run. One of the trainer's
// libraries opens a socket as it loads: with descriptor 1 closed (handglow-train >&-) the socket
// took it, the report went into the socket, and once the library had closed it, into whatever
// the trainer opened next. main's own call then finds them open.
#include "standard_descriptors.h"

namespace {

void open_early(int, char**, char**) { open_standard_descriptors(); }

// The program's preinit functions run before the shared libraries' initialisers.
[[gnu::section(".preinit_array"), gnu::used]] void (*const open_at_start)(int, char**, char**) = open_early;

}  // namespace
