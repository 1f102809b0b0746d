/* Reads the screen for the window tests, fast enough to watch an animation on
   a loaded machine (ImageMagick takes seconds per screenshot there).
   Usage: x11_probe pixel X Y        prints "r,g,b" of one pixel
          x11_probe max X Y W H      prints the brightest channel value in a
                                     rectangle, 0 to 255 */
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Channel value (0..255) of a pixel under one of the visual's masks. */
static unsigned channel(unsigned long pixel, unsigned long mask) {
  if (!mask) return 0;
  int shift = 0;
  while (!(mask & 1)) mask >>= 1, ++shift;
  return (unsigned)(((pixel >> shift) & mask) * 255 / mask);
}

int main(int argc, char** argv) {
  int is_pixel = argc == 4 && strcmp(argv[1], "pixel") == 0;
  int is_max = argc == 6 && strcmp(argv[1], "max") == 0;
  if (!is_pixel && !is_max) return 2;
  int x = atoi(argv[2]), y = atoi(argv[3]);
  unsigned w = is_max ? (unsigned)atoi(argv[4]) : 1, h = is_max ? (unsigned)atoi(argv[5]) : 1;
  Display* d = XOpenDisplay(NULL);
  if (!d) return 1;
  XWindowAttributes root;
  XGetWindowAttributes(d, DefaultRootWindow(d), &root);
  XImage* img = XGetImage(d, DefaultRootWindow(d), x, y, w, h, AllPlanes, ZPixmap);
  if (!img) return 1;
  const Visual* v = root.visual;
  unsigned best = 0;
  for (unsigned j = 0; j < h; ++j) {
    for (unsigned i = 0; i < w; ++i) {
      unsigned long p = XGetPixel(img, (int)i, (int)j);
      unsigned r = channel(p, v->red_mask), g = channel(p, v->green_mask),
               b = channel(p, v->blue_mask);
      if (is_pixel) printf("%u,%u,%u\n", r, g, b);
      if (r > best) best = r;
      if (g > best) best = g;
      if (b > best) best = b;
    }
  }
  if (is_max) printf("%u\n", best);
  XDestroyImage(img);
  XCloseDisplay(d);
  return 0;
}
