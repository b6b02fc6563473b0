// What a JPEG or PNG file says of its picture in its header, read with libjpeg and libpng
// without decoding a pixel: a header can claim 30000x30000 in a few hundred bytes, and
// decoding that costs a gigabyte, so a sample is judged by its header first.
#pragma once

#include <span>
#include <string>

struct ImageHeader {
  int width = 0;
  int height = 0;
  int channels = 0;  // as decoded: 1 grey, 2 grey and alpha, 3 colour, 4 colour and alpha
  int bits = 0;      // per channel
  bool jpeg = false;  // a JPEG, else a PNG
};

// The header of the JPEG or PNG file open as fd (read from its start); false, with why set,
// for a file that is neither (one that starts with NUL bytes is said to) or whose header is
// damaged.
bool read_image_header(int fd, ImageHeader& header, std::string& why);

// Whether a JPEG file's bytes hold its end-of-image marker (FF D9) after its last scan, as
// libjpeg reads them: whatever follows it (padding, another tool's trailer) is left be. libjpeg,
// and so OpenCV, decode a file cut short without a word, filling in the rest of the picture: a
// sample half written when the power went.
bool jpeg_is_whole(std::span<const unsigned char> bytes);
