// Fuzz target: the GIF decoder on arbitrary bytes.
#include <stddef.h>
#include <stdint.h>

#include "fileio/images/gif_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  int count = 0;
  GifFrame *frames = gif_decode(data, size, "fuzz.gif", &count);
  // Touch every pixel so that a frame shorter than it claims shows.
  volatile unsigned sum = 0;
  for (int f = 0; f < count; f++)
    for (size_t i = 0; i < (size_t)frames[f].width * frames[f].height * frames[f].depth; i++)
      sum += frames[f].pixels[i];
  gif_free_frames(frames, count);
  return 0;
}
