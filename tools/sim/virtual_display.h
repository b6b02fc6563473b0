// An X server of the simulator's own (Xvfb), for a machine without a display: started on a
// display number it picks itself, stopped with the object.
#pragma once

#include <sys/types.h>

#include <string>

class VirtualDisplay {
 public:
  // Throws std::runtime_error when Xvfb cannot be started.
  VirtualDisplay(unsigned width, unsigned height);
  ~VirtualDisplay();
  VirtualDisplay(const VirtualDisplay&) = delete;
  VirtualDisplay& operator=(const VirtualDisplay&) = delete;

  const std::string& name() const { return name_; }  // ":N"

 private:
  pid_t pid_ = -1;
  std::string name_;
};

// A private directory (mode 0700) for XDG_RUNTIME_DIR where the environment has none, as a
// desktop session would; removed with everything in it with the object.
class RuntimeDir {
 public:
  RuntimeDir();  // throws std::runtime_error
  ~RuntimeDir();
  RuntimeDir(const RuntimeDir&) = delete;
  RuntimeDir& operator=(const RuntimeDir&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};
