/*
 * Emulates a sensor's I2C bus and a framebuffer on a umockdev testbed, so that a program's calls
 * on their nodes are answered here. The constructor adds the devices, and add_device connects the
 * static handlers with the Board itself as their user data. A handler takes the call's argument,
 * gets an Outcome from the sensor or the framebuffer setup, records a line in the log and then
 * completes the call. Sensor, log and observer are shared with umockdev's thread, so the sensor
 * and the log must outlive the Board.
 */
#include "board.h"

#include "ioctl_argument.h"

#include <linux/fb.h>
#include <linux/i2c-dev.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace {

// Any negative result is written as -1 with the errno's symbol, as in "= -1 ENOTTY"; others give
// the number, as in "= 2".
std::string describe(const Outcome& outcome) {
  if (outcome.result >= 0) return "= " + std::to_string(outcome.result);
  return std::string("= -1 ") + strerrorname_np(outcome.error);
}

std::string hex_bytes(const uint8_t* data, size_t size) {
  std::string text;
  // Room for a space, two hex digits and the terminator: 0x0a becomes " 0a".
  char byte[4];
  for (size_t i = 0; i < size; ++i) {
    snprintf(byte, sizeof byte, " %02x", data[i]);
    text += byte;
  }
  return text;
}

void complete(UMockdevIoctlClient* client, const Outcome& outcome) {
  umockdev_ioctl_client_complete(client, outcome.result, outcome.error);
}

}  // namespace

Board::Board(Amg8833* sensor, FramebufferSetup framebuffer, BusLog& log)
    : sensor_(sensor), framebuffer_(framebuffer), log_(log), testbed_(umockdev_testbed_new()) {
  if (sensor_) {
    add_device("i2c-dev", "i2c-0", "89:0", "/dev/i2c-0", G_CALLBACK(on_i2c_ioctl));
  }
  if (framebuffer_.present) {
    add_device("graphics", "fb0", "29:0", "/dev/fb0", G_CALLBACK(on_fb_ioctl));
  }
}

Board::~Board() { g_object_unref(testbed_); }

std::string Board::root_dir() const {
  // The caller owns the returned string, hence the copy and the g_free.
  gchar* dir = umockdev_testbed_get_root_dir(testbed_);
  std::string result(dir);
  g_free(dir);
  return result;
}

void Board::add_device(const char* subsystem, const char* name, const char* numbers,
                       const char* node, GCallback on_ioctl) {
  // The record form, whose "N:" line makes the device node itself.
  const std::string record = std::string("P: /devices/platform/") + name + "\nN: " + name +
                             "\nE: DEVNAME=" + node + "\nE: SUBSYSTEM=" + subsystem +
                             "\nA: dev=" + numbers + "\n";
  GError* error = nullptr;
  if (!umockdev_testbed_add_from_string(testbed_, record.c_str(), &error)) {
    // The message belongs to the error, so it is copied before g_clear_error frees it.
    std::string why = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error(std::string("cannot add ") + node + " to the testbed: " + why);
  }
  UMockdevIoctlBase* handler = umockdev_ioctl_base_new();
  g_signal_connect(handler, "handle-ioctl", on_ioctl, this);
  // Only the sensor's node carries plain reads and writes; the framebuffer answers ioctls alone.
  if (sensor_ && strcmp(node, "/dev/i2c-0") == 0) {
    g_signal_connect(handler, "handle-write", G_CALLBACK(on_i2c_write), this);
    g_signal_connect(handler, "handle-read", G_CALLBACK(on_i2c_read), this);
  }
  const bool attached = umockdev_testbed_attach_ioctl(testbed_, node, handler, &error);
  // Gives up the creating reference on success and failure alike; an attached handler is kept by
  // the testbed.
  g_object_unref(handler);
  if (!attached) {
    std::string why = error ? error->message : "unknown error";
    g_clear_error(&error);
    throw std::runtime_error(std::string("cannot emulate ") + node + ": " + why);
  }
}

gboolean Board::on_i2c_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, Board* self) {
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  // The answer to any request not handled below.
  Outcome outcome{-1, ENOTTY};
  std::string line;
  if (request == I2C_SLAVE || request == I2C_SLAVE_FORCE) {
    // These requests pass the address as the argument's own value, not as a pointer to it.
    const unsigned long address = ioctl_integer(arg->data, static_cast<size_t>(arg->data_len));
    outcome = self->sensor_->set_address(address);
    char text[64];
    snprintf(text, sizeof text, "ioctl %s 0x%02lx ",
             request == I2C_SLAVE ? "I2C_SLAVE" : "I2C_SLAVE_FORCE", address);
    line = text;
  } else {
    char text[64];
    snprintf(text, sizeof text, "ioctl 0x%04lx ", request);
    line = text;
  }
  // Recorded before completing, so the line is in the log by the time the program's call returns.
  self->log_.record(line + describe(outcome));
  complete(client, outcome);
  // TRUE marks the signal as handled, which keeps umockdev's default handling from running.
  return TRUE;
}

gboolean Board::on_i2c_write(UMockdevIoctlBase*, UMockdevIoctlClient* client, Board* self) {
  // A program ended by a signal mid-call leaves umockdev nothing to read its bytes from.
  if (!umockdev_ioctl_client_get_connected(client)) return TRUE;
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  const auto size = static_cast<size_t>(arg->data_len);
  const Outcome outcome = self->sensor_->write({arg->data, size});
  self->log_.record("write" + hex_bytes(arg->data, size) + " " + describe(outcome));
  complete(client, outcome);
  return TRUE;
}

gboolean Board::on_i2c_read(UMockdevIoctlBase*, UMockdevIoctlClient* client, Board* self) {
  UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
  const auto size = static_cast<size_t>(arg->data_len);
  long frame = -1;
  // The sensor fills the call's own buffer, which goes back to the program on completion; frame
  // stays -1 unless the sensor sets it.
  const Outcome outcome = self->sensor_->read({arg->data, size}, &frame);
  std::string line = "read " + std::to_string(size) + " " + describe(outcome);
  // The frame number appears only in a timed log, as in "read 128 = 128 frame 5".
  if (self->log_.times() && frame >= 0) line += " frame " + std::to_string(frame);
  self->log_.record(line);
  complete(client, outcome);
  // Runs for failed reads too, and after completion, so the program may already be going on. The
  // observer is read without a lock: set it before the program starts reading.
  if (self->after_read_) self->after_read_(self->sensor_->frame_reads(), frame);
  return TRUE;
}

gboolean Board::on_fb_ioctl(UMockdevIoctlBase*, UMockdevIoctlClient* client, Board* self) {
  const unsigned long request = umockdev_ioctl_client_get_request(client);
  Outcome outcome{-1, ENOTTY};
  char name_text[32];
  snprintf(name_text, sizeof name_text, "0x%04lx", request);
  std::string name = name_text;
  if (request == FBIOGET_VSCREENINFO) {
    name = "FBIOGET_VSCREENINFO";
    UMockdevIoctlData* arg = umockdev_ioctl_client_get_arg(client);
    GError* error = nullptr;
    // The argument is a pointer in the program's memory; resolving it fetches the struct it points
    // to, and fails on an address that cannot be read.
    UMockdevIoctlData* info = umockdev_ioctl_data_resolve(arg, 0, sizeof(fb_var_screeninfo), &error);
    if (!info) {
      g_clear_error(&error);
      outcome = {-1, EFAULT};
    } else if (self->framebuffer_.fail_query) {
      // Comes after the resolve, so a bad pointer gives EFAULT even when queries are set to fail.
      outcome = {-1, EINVAL};
    } else {
      // Fields not set below read as zero, among them the offsets and the colour layout.
      fb_var_screeninfo screen{};
      screen.xres = screen.xres_virtual = self->framebuffer_.width;
      screen.yres = screen.yres_virtual = self->framebuffer_.height;
      screen.bits_per_pixel = 32;
      memcpy(info->data, &screen, sizeof screen);
      outcome = {0};
    }
  }
  self->log_.record("ioctl " + name + " " + describe(outcome));
  complete(client, outcome);
  return TRUE;
}
