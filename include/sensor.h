// The AMG8833 thermal sensor on the first I2C bus: link, palette and frame rendering.
#pragma once

#include <cstdint>

constexpr int kFrameWidth = 40;   // pixels of the rendered frame, each way
constexpr int kFrameBytes = kFrameWidth * kFrameWidth * 3;
constexpr int kPaletteSize = 510;
constexpr int kSensorFrameBytes = 128;  // one frame read: 64 pixel words, low byte first

// The i2c-dev descriptor: -1 until the link is opened, then open for the life of the process.
extern int fd;
// Temperature window in whole degrees Celsius, from the command line: tem_l maps to the first
// palette entry, tem_h to the last. They differ; tem_h below tem_l reverses the ramp.
extern int tem_l;
extern int tem_h;
// Green-to-yellow-to-red ramp, 0x00RRGGBB words; zero until color_init has run.
extern uint32_t color_arry[kPaletteSize];
// The 40x40 frame, 3 bytes per pixel in blue, green, red order, rows of 120 bytes.
extern unsigned char bgr_data[kFrameBytes];

// Opens and configures the link, fills the palette and renders a first frame. 0 on success,
// -1 on failure; a device node that cannot be opened ends the process with status 1.
int Agm8833_Init();
// Reads one frame and renders it into bgr_data. 0 on success; -1 on a failed transfer, with
// bgr_data untouched.
int Agm8833_Get_ImageData();
// Reads the 128 bytes of one frame into received, without rendering them. 0 on success; -1
// on a failed transfer, after the same message as Agm8833_Get_ImageData.
int Agm8833_Read_Frame(unsigned char* received);
// Renders the 128 bytes of one sensor frame into bgr_data through the palette.
void render_frame(const unsigned char* received);
// Renders them over the window low..high into bgr (kFrameBytes), as render_frame does over
// tem_l..tem_h; needs color_init to have run.
void render_frame_into(const unsigned char* received, int low, int high, unsigned char* bgr);
// Pixel word n (0 top-left, row by row) of the 128 bytes of a frame.
uint16_t frame_word(const unsigned char* received, int n);
void color_init();
// (value - in_lo) * (out_hi - out_lo) / (in_hi - in_lo) + out_lo, truncating toward zero, exact
// for every int argument (in_hi != in_lo) and saturated to int.
int map_data(int value, int in_lo, int in_hi, int out_lo, int out_hi);
// Temperature in whole degrees of one pixel word as the sensor sends it.
int pixel_celsius(uint16_t word);
