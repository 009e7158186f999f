// The Windows bitmap decoder behind BMPImageLoad.
#ifndef QUIB_FILEIO_BMP_DECODER_H
#define QUIB_FILEIO_BMP_DECODER_H

#include <stddef.h>

/* Decodes a BMP file held in memory to RGB pixels, 3 bytes each, bottom row
 * first, no padding (a myalloc block the caller frees), with the size in
 * width and height. Headers of 12, 40 and more bytes; 1, 4 and 8 bits per
 * pixel with a colour table, 16 and 32 bits plain or with bit fields, 24
 * bits. Null for anything else or a malformed file (nothing printed). */
/* When the pixels could not be allocated, *out_of_memory (if given) is set. */
unsigned char *bmp_decode(const unsigned char *bytes, size_t size, int *width, int *height,
                          bool *out_of_memory = nullptr);

#endif
