// SIGHUP as the trainer was started with. libtorch brings in UCX, whose library installs a
// SIGHUP handler of its own as it loads: a closed terminal then let a training run on and replace
// the model later, and printed UCX's trace lines at exit.
#pragma once

// Puts SIGHUP back as it was when the program started, before any library's initialisation
// (ignored under nohup, else ending the program as SIGINT and SIGTERM do); false, with errno
// set, if sigaction failed.
bool restore_hangup();
