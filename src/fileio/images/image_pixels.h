// Pixel blocks of the image loaders.
#ifndef QUIB_FILEIO_IMAGE_PIXELS_H
#define QUIB_FILEIO_IMAGE_PIXELS_H

/* A myalloc block for width x height pixels of `depth` bytes, or null when a
 * size is not positive, the depth is not 1..4 or the byte count does not fit
 * a block (checked before anything is allocated). */
unsigned char *qb_image_alloc_pixels(int width, int height, int depth);

#endif
