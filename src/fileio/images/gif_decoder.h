// The GIF decoder behind GIFImageLoad: every image of a GIF 87a or 89a file
// as a frame of its own.
#ifndef QUIB_FILEIO_GIF_DECODER_H
#define QUIB_FILEIO_GIF_DECODER_H

#include <stddef.h>

/* One image of the file: 3 bytes per pixel, or 4 when a graphic control
 * extension set a transparent colour (alpha 0 exactly there, else 255); rows
 * bottom row first, no padding; pixels are a myalloc block. */
struct GifFrame {
  int width;
  int height;
  int depth;
  unsigned char *pixels;
};

/* Decodes a whole GIF held in memory; `name` only labels messages. Returns a
 * myalloc array of the frames in file order with their count, or null (count
 * 0) when the file is malformed or holds no image; faults are printed on the
 * console. Free the result with gif_free_frames. */
GifFrame *gif_decode(const unsigned char *bytes, size_t size, const char *name,
                     int *frame_count);
/* The same for a file. */
GifFrame *divepic_read_gif(const char *file_name, int *frame_count);
/* Frees the frames and their pixels; null is allowed. */
void gif_free_frames(GifFrame *frames, int frame_count);

#endif
