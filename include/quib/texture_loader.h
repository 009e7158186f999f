/* Texture loaders: the registry that picks an image loader by file suffix,
 * reading an image file into a QBImage, and the program's own loaders.
 *
 * Images come out with 8-bit channels, rows bottom row first and no row
 * padding; a loader returns a new image that the caller owns (free it with
 * free_qbimage) or null. */
#ifndef QUIB_TEXTURE_LOADER_H
#define QUIB_TEXTURE_LOADER_H

#include "quib/list.h"

class QBImage;

typedef QBImage *(*texture_load_func)(const char *file_name);

/* One loader: its suffix text (begins with a dot; may name several suffixes
 * separated by blanks, ".rgb .rgba .sgi .bw"), description and function. */
struct texture_loader_t {
  char *suffix;
  char *description;
  texture_load_func load;
};

/* Puts a loader in front of the registry, so it is found before those
 * registered earlier (a plug-in's ".png" loader wins over the built-in one).
 * The texts are copied. Returns 1, or 0 when memory runs out. */
int qb_register_texture_loader(const char *suffix, const char *description,
                               texture_load_func load);
/* The first loader, newest first, whose suffix text equals the suffix
 * ignoring case; failing that the first whose suffix text contains it
 * (case matters); else null. The record stays the registry's. */
texture_loader_t *qb_get_texture_loader_by_suffix(const char *suffix);
/* The registry's records, newest first (the registry's own list: do not
 * change or free it). */
listitem *qb_get_texture_loaders(void);
/* 1 when the name has a suffix (from its last '.') with a loader, else 0. */
int qb_is_filename_recognized_image(const char *name);
/* Registers the loaders of the built-in image suffixes; once at start-up. */
void qb_register_builtin_texture_loaders(void);

/* Reads an image file with the loader for its suffix. The image keeps a copy
 * of the referenced name (the name a model file or the user gave); both names
 * get forward slashes. A missing suffix, or the first suffix of the run with
 * no loader, is reported in a message box. New image or null. */
QBImage *texture_read(const char *file_name, const char *referenced_name);

/* Loader of every built-in suffix, through DevIL: RGBA and BGRA images
 * arrive with 4 bytes per pixel in RGBA order, all others as RGB. */
QBImage *devILImageLoad(const char *file_name);
/* The program's own GIF decoder: the first image of the file, RGB, or RGBA
 * when it has a transparent colour (alpha 0 there). Registered for no
 * suffix; a file that cannot be decoded is reported in a message box. */
QBImage *GIFImageLoad(const char *file_name);
/* Windows bitmap files (1, 4, 8, 16, 24 and 32 bits per pixel, uncompressed
 * or bit fields) as RGB; registered for no suffix. */
QBImage *BMPImageLoad(const char *file_name);

#endif
