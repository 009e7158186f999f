// PNG encoding of RGB images (for the clipboard and the tests that read it).
#ifndef QUIB_VIEW_PNG_ENCODE_H
#define QUIB_VIEW_PNG_ENCODE_H

#include <vector>

// Encodes width x height RGB bytes (3 per pixel, no row padding) as an 8-bit
// RGB PNG. `bottom_first` says the rows come bottom row first (as GL reads
// them). Empty on failure (zero size, or the compressor failed).
std::vector<unsigned char> png_encode_rgb(const unsigned char *rgb, int width, int height,
                                          bool bottom_first);

#endif
