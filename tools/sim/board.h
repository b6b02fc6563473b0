// The emulated board: a umockdev testbed with the sensor on /dev/i2c-0 and a framebuffer on
// /dev/fb0, served from umockdev's worker thread while the program runs under its preload.
#pragma once

#include <umockdev.h>

#include <cstdint>
#include <functional>
#include <string>

#include "amg8833.h"
#include "bus_log.h"

struct FramebufferSetup {
  bool present = true;
  bool fail_query = false;  // FBIOGET_VSCREENINFO fails with EINVAL
  unsigned width = 800;
  unsigned height = 480;
};

class Board {
 public:
  // sensor may be null: then there is no /dev/i2c-0. Throws std::runtime_error on a testbed
  // that cannot be made.
  Board(Amg8833* sensor, FramebufferSetup framebuffer, BusLog& log);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  std::string root_dir() const;
  // Called on umockdev's thread after every read of the sensor, with the frame read's number.
  // After every frame read: its number (from 1) and the scene's frame it served (-1 for none).
  void on_frame_read(std::function<void(uint64_t, long)> observer) { after_read_ = std::move(observer); }

 private:
  void add_device(const char* subsystem, const char* name, const char* numbers,
                  const char* node, GCallback on_ioctl);

  static gboolean on_i2c_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, Board* self);
  static gboolean on_i2c_write(UMockdevIoctlBase*, UMockdevIoctlClient* client, Board* self);
  static gboolean on_i2c_read(UMockdevIoctlBase*, UMockdevIoctlClient* client, Board* self);
  static gboolean on_fb_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, Board* self);

  Amg8833* sensor_;
  FramebufferSetup framebuffer_;
  BusLog& log_;
  UMockdevTestbed* testbed_;
  std::function<void(uint64_t, long)> after_read_;
};
