// Fuzz target: the BMP decoder on arbitrary bytes.
#include <stddef.h>
#include <stdint.h>

#include "fileio/images/bmp_decoder.h"
#include "quib/list.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int width = 0, height = 0;
  unsigned char *pixels = bmp_decode(data, size, &width, &height);
  if (pixels) {
    // Touch every pixel so that a buffer shorter than the size shows.
    volatile unsigned sum = 0;
    for (size_t i = 0; i < (size_t)width * height * 3; i++) sum += pixels[i];
    myfree(pixels);
  }
  return 0;
}
