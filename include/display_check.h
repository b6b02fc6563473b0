// Whether the windows can open, asked before the first one does: Qt's platform plugin ends the
// process with an abort when it finds no display.
#pragma once

// True when Qt can be expected to show windows: QT_QPA_PLATFORM names a platform other than X
// (linuxfb, eglfs, offscreen, wayland...), which is left to Qt, or the X display of DISPLAY
// accepts a connection. Otherwise prints one line on standard error saying why and what works
// there: on a board, Qt's framebuffer platforms; on the emulated board of handglow-sim, whose
// framebuffer they cannot draw on (refused too), its --xvfb. Then returns false.
bool display_available();

// What the first window needs, asked where it would open: display_available() and, under an
// address-space limit, room_for_windows() (machine_limits.h). False after a line saying why.
bool windows_can_open();
