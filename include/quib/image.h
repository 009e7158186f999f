/* Images: the entity of class "image" that holds one texture or background
 * image in memory. */
#ifndef QUIB_IMAGE_H
#define QUIB_IMAGE_H

#include "quib/entity.h"

class QBImage : public QBGlobalEntity {
 public:
  int width;           /* pixels per row */
  int height;          /* rows */
  int depth;           /* bytes per pixel: 1 L, 2 LA, 3 RGB, 4 RGBA */
  unsigned char *data; /* height rows of width*depth bytes, bottom row first,
                          no padding; myalloc block owned by the image */
  unsigned int index;  /* OpenGL texture (or display list) name; 0 until built */
  char *name;          /* file name the image came from; owned */
  int amask;           /* alpha-mask flag */
  char *origname;      /* name as a model file or the user gave it; owned, may be null */
  int userdata;        /* free for users of the entity interface */

  /* An empty image of class "image" holding a copy of the file name (null
   * gives an empty name). The class must be registered first. */
  explicit QBImage(const char *file_name);
  /* Frees the pixels and both names. */
  ~QBImage() override;
  /* Refuses text writes to "data": it covers part of the pixel pointer. */
  int allow_set_value(QBResource *resource, void *value) override;
};

/* Creates and registers the class "image" with its resources "width",
 * "height", "depth", "amask", "data", "name", "userdata", "index"; returns the
 * class. Called once by init_classes. */
QBClass *init_and_register_class_image(void);

/* A new image holding a copy of the file name (null gives an empty name),
 * with no pixels; null when memory runs out. Free it with free_qbimage. */
QBImage *new_qbimage(const char *file_name);
/* Destroys the image with its pixels and names; null is allowed. */
void free_qbimage(QBImage *image);
/* Writes width, height and bytes per pixel (null outputs are skipped);
 * returns the bytes per pixel. */
int qb_image_get_dim(QBImage *image, int *width, int *height, int *depth);
void qb_image_set_dim(QBImage *image, int width, int height, int depth);
/* The pixels (owned by the image): rows bottom row first, no padding. */
unsigned char *qb_image_get_data(QBImage *image);
/* The image owns the myalloc block from now on; the old block is not freed. */
void qb_image_set_data(QBImage *image, unsigned char *pixels);
int qb_image_get_alpha_mask(QBImage *image);
void qb_image_set_alpha_mask(QBImage *image, int flag);

#endif
