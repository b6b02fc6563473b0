// Asking the X server for a connection before Qt does.
#include "display_check.h"

#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "machine_limits.h"

namespace {

constexpr const char* kBoardHint =
    "on a board without X, set QT_QPA_PLATFORM=linuxfb or QT_QPA_PLATFORM=eglfs";
// Under umockdev (handglow-sim) the framebuffer is a file that Qt's own platforms cannot draw
// on: there an X server is what works.
constexpr const char* kEmulatedBoardHint =
    "on the emulated board, give handglow-sim --xvfb for an X server of its own";

bool emulated_devices() {
  const char* testbed = getenv("UMOCKDEV_DIR");
  return testbed != nullptr && testbed[0] != '\0';
}

const char* hint() { return emulated_devices() ? kEmulatedBoardHint : kBoardHint; }

// libxcb's connection calls, looked up at run time: a board that runs Qt on its framebuffer has
// no need of X's libraries, and Qt's own X plugin brings libxcb wherever X is used.
struct xcb_connection_t;
using ConnectFn = xcb_connection_t* (*)(const char*, int*);
using HasErrorFn = int (*)(xcb_connection_t*);
using DisconnectFn = void (*)(xcb_connection_t*);

// Empty when a client can connect to the X display named, else why not.
std::string x_connection_problem(const char* display) {
  void* xcb = dlopen("libxcb.so.1", RTLD_NOW | RTLD_LOCAL);
  if (xcb == nullptr) return "X's client library libxcb.so.1 is not installed";
  const auto connect = reinterpret_cast<ConnectFn>(dlsym(xcb, "xcb_connect"));
  const auto has_error = reinterpret_cast<HasErrorFn>(dlsym(xcb, "xcb_connection_has_error"));
  const auto disconnect = reinterpret_cast<DisconnectFn>(dlsym(xcb, "xcb_disconnect"));
  std::string problem;
  if (connect == nullptr || has_error == nullptr || disconnect == nullptr) {
    problem = "libxcb.so.1 lacks xcb_connect";
  } else {
    xcb_connection_t* connection = connect(display, nullptr);
    if (has_error(connection) != 0) problem = "no X server accepts a connection there";
    disconnect(connection);  // also frees a connection that failed
  }
  dlclose(xcb);
  return problem;
}

}  // namespace

bool display_available() {
  const char* platform = getenv("QT_QPA_PLATFORM");
  if (platform != nullptr && platform[0] != '\0') {
    // "name", "name:options" or a list "first;second": Qt tries them itself.
    const std::string name(platform, strcspn(platform, ":;"));
    if ((name == "linuxfb" || name == "eglfs") && emulated_devices()) {
      fprintf(stderr, "handglow: QT_QPA_PLATFORM=%s cannot draw on the emulated framebuffer (%s)\n",
              name.c_str(), kEmulatedBoardHint);
      return false;
    }
    if (name != "xcb") return true;
  }
  const char* display = getenv("DISPLAY");
  if (display == nullptr || display[0] == '\0') {
    fprintf(stderr, "handglow: no display for the windows: DISPLAY is not set and QT_QPA_PLATFORM "
                    "names no other platform (%s)\n", hint());
    return false;
  }
  const std::string problem = x_connection_problem(display);
  if (problem.empty()) return true;
  fprintf(stderr, "handglow: cannot open the display DISPLAY=%s: %s (%s)\n", display,
          problem.c_str(), hint());
  return false;
}

bool windows_can_open() { return display_available() && room_for_windows(); }
