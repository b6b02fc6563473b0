#include "image_header.h"

#include <unistd.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <png.h>

namespace {

struct FileCloser {
  void operator()(FILE* file) const { fclose(file); }
};

// libjpeg's errors end in a longjmp back here rather than its default exit().
struct JpegError {
  // Must stay the first member: jpeg_failed casts the manager's address back to the whole
  // JpegError.
  jpeg_error_mgr manager;
  jmp_buf back;
  char message[JMSG_LENGTH_MAX];
};

void jpeg_failed(j_common_ptr info) {
  auto* error = reinterpret_cast<JpegError*>(info->err);
  (*info->err->format_message)(info, error->message);
  // libjpeg cannot carry on after error_exit, so control must not return to it.
  longjmp(error->back, 1);
}

void jpeg_quiet(j_common_ptr, int) {}

bool jpeg_header(FILE* file, ImageHeader& header, std::string& why) {
  jpeg_decompress_struct info{};
  JpegError error{};
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpeg_failed;
  error.manager.emit_message = jpeg_quiet;
  // Zero on the first pass; after jpeg_failed's longjmp execution resumes here with 1, and the
  // decompressor is released on this path too.
  if (setjmp(error.back)) {
    why = std::string("a damaged JPEG header (") + error.message + ")";
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  header.width = static_cast<int>(info.image_width);
  header.height = static_cast<int>(info.image_height);
  header.channels = info.num_components;
  header.bits = info.data_precision;
  jpeg_destroy_decompress(&info);
  return true;
}

void png_failed(png_structp png, png_const_charp message) {
  auto* why = static_cast<std::string*>(png_get_error_ptr(png));
  *why = std::string("a damaged PNG header (") + message + ")";
  png_longjmp(png, 1);
}

void png_quiet(png_structp, png_const_charp) {}

bool png_header(FILE* file, ImageHeader& header, std::string& why) {
  // Passing &why as the error pointer lets png_failed write straight into the caller's string.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &why, png_failed, png_quiet);
  if (!png) {
    why = "not a readable image (out of memory)";
    return false;
  }
  png_infop info = png_create_info_struct(png);
  // The jump point is set before any reading call, since an error in png_read_info lands here.
  if (!info || setjmp(png_jmpbuf(png))) {
    // After a jump png_failed has already written the reason, which is kept.
    if (why.empty()) why = "not a readable image";
    png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    return false;
  }
  png_init_io(png, file);
  png_read_info(png, info);
  header.width = static_cast<int>(png_get_image_width(png, info));
  header.height = static_cast<int>(png_get_image_height(png, info));
  const int type = png_get_color_type(png, info);
  // A palette picture starts as 3 channels because its indices decode to colours; a transparency
  // chunk raises that to 4 below. A 2-bit palette with transparency thus reports 4 channels of 8
  // bits.
  header.channels = type == PNG_COLOR_TYPE_GRAY ? 1
                    : type == PNG_COLOR_TYPE_GRAY_ALPHA ? 2
                    : type == PNG_COLOR_TYPE_RGB || type == PNG_COLOR_TYPE_PALETTE ? 3
                                                                                 : 4;
  if (type == PNG_COLOR_TYPE_PALETTE && png_get_valid(png, info, PNG_INFO_tRNS)) header.channels = 4;
  header.bits = png_get_bit_depth(png, info);
  if (type == PNG_COLOR_TYPE_PALETTE) header.bits = 8;  // indices decode to 8-bit colours
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool read_image_header(int fd, ImageHeader& header, std::string& why) {
  unsigned char magic[8] = {};
  const ssize_t got = pread(fd, magic, sizeof magic, 0);
  const bool jpeg = got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF;
  const bool png = got == 8 && png_sig_cmp(magic, 0, 8) == 0;
  if (!jpeg && !png) {
    // A file zeroed by a crash (its length given, its data not yet written) is no image either.
    const bool zeroed = got > 0 && std::all_of(magic, magic + got, [](unsigned char b) { return b == 0; });
    why = zeroed ? "NUL bytes where its data should be, as a crash or an interrupted copy leaves a "
                   "file: nothing of it can be read"
                 : "not a readable image";
    return false;
  }
  // A stream of its own over a copy of the descriptor, read from the start.
  const int copy = dup(fd);
  if (copy < 0 || lseek(copy, 0, SEEK_SET) != 0) {
    if (copy >= 0) close(copy);
    why = std::string("cannot be read: ") + strerror(errno);
    return false;
  }
  std::unique_ptr<FILE, FileCloser> file(fdopen(copy, "rb"));
  if (!file) {
    close(copy);
    why = std::string("cannot be read: ") + strerror(errno);
    return false;
  }
  header.jpeg = jpeg;
  return jpeg ? jpeg_header(file.get(), header, why) : png_header(file.get(), header, why);
}

bool jpeg_is_whole(std::span<const unsigned char> bytes) {
  // Inside a scan every 0xFF byte of data is followed by 0x00 (or is a restart marker), so the
  // last start of scan (FF DA) is followed by an end of image (FF D9) only in a whole file.
  bool ended = false;
  for (size_t i = bytes.size(); i-- > 1;) {
    if (bytes[i - 1] != 0xFF) continue;
    if (bytes[i] == 0xD9) ended = true;
    if (bytes[i] == 0xDA) return ended;
  }
  return false;
}
