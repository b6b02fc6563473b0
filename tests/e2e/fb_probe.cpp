// Asks /dev/fb0 for the screen's size, as a program on the board would; prints "W H".
#include <fcntl.h>
#include <linux/fb.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdio>

int main() {
  const int fb = open("/dev/fb0", O_RDWR);
  if (fb < 0) {
    perror("open /dev/fb0");
    return 1;
  }
  fb_var_screeninfo screen{};
  if (ioctl(fb, FBIOGET_VSCREENINFO, &screen) < 0) {
    perror("FBIOGET_VSCREENINFO");
    close(fb);
    return 1;
  }
  close(fb);
  printf("%u %u\n", screen.xres, screen.yres);
  return 0;
}
