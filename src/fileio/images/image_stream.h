// Pixels of an image the reader process decoded, in our own binary form:
// "QBIMAGE1", width, height, bytes per pixel (3 or 4), then the rows bottom
// row first without padding.
#ifndef QUIB_FILEIO_IMAGE_STREAM_H
#define QUIB_FILEIO_IMAGE_STREAM_H

#include <cstddef>
#include <string>

std::string encode_image(int width, int height, int depth, const unsigned char *pixels);
// The pixels inside `data` (not copied), or null with the fault in `error`
// when the header is wrong or the pixel bytes are not exactly what the
// size says.
const unsigned char *decode_image(const unsigned char *data, size_t size, int *width, int *height, int *depth,
                                  std::string *error);

#endif
