// The image entity and its run-time class.
#include "quib/image.h"

#include "fileio/images/image_pixels.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <new>

static QBClass *image_class = nullptr;

namespace {

class QBImageClass : public QBClass {
 public:
  QBImageClass() : QBClass("image", nullptr) {}
  QBEntity *new_instance() override { return new QBImage(""); }
};

}  // namespace

QBImage::QBImage(const char *file_name)
    : QBGlobalEntity(image_class),
      width(0),
      height(0),
      depth(0),
      data(nullptr),
      index(0),
      name(nullptr),
      amask(0),
      origname(nullptr),
      userdata(0) {
  string_set_value(&name, file_name ? file_name : "");
}

QBImage::~QBImage() {
  myfree(data);
  myfree(name);
  myfree(origname);
}

int QBImage::allow_set_value(QBResource *resource, void *value) {
  // "data" is four bytes of the pixel pointer: writing it would leave the
  // image pointing at memory it does not own.
  if (std::strcmp(resource->name, "data") == 0) {
    std::printf("image: resource 'data' cannot be set from text\n");
    return 0;
  }
  return 1;
}

QBClass *init_and_register_class_image(void) {
  QBClass *c = new QBImageClass();
  QB_CLASS_ADD_RESOURCE(c, QBImage, width, "width", "int", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBImage, height, "height", "int", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBImage, depth, "depth", "int", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBImage, amask, "amask", "int", 4, 0);
  // Only the first four bytes of the pointer: reading it gives the low half
  // of the address, never the pixels (those come from the image itself).
  QB_CLASS_ADD_RESOURCE(c, QBImage, data, "data", "int", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBImage, name, "name", "string", 8, 0);
  QB_CLASS_ADD_RESOURCE(c, QBImage, userdata, "userdata", "int", 4, 0);
  QB_CLASS_ADD_RESOURCE(c, QBImage, index, "index", "int", 4, 0);
  qb_register_class(c);
  image_class = c;
  return c;
}

QBImage *new_qbimage(const char *file_name) { return new (std::nothrow) QBImage(file_name); }

void free_qbimage(QBImage *image) { delete image; }

int qb_image_get_dim(QBImage *image, int *width, int *height, int *depth) {
  if (width) *width = image->width;
  if (height) *height = image->height;
  if (depth) *depth = image->depth;
  return image->depth;
}

void qb_image_set_dim(QBImage *image, int width, int height, int depth) {
  image->width = width;
  image->height = height;
  image->depth = depth;
}

unsigned char *qb_image_get_data(QBImage *image) { return image->data; }
void qb_image_set_data(QBImage *image, unsigned char *pixels) { image->data = pixels; }
int qb_image_get_alpha_mask(QBImage *image) { return image->amask; }
void qb_image_set_alpha_mask(QBImage *image, int flag) { image->amask = flag; }

unsigned char *qb_image_alloc_pixels(int width, int height, int depth) {
  if (width <= 0 || height <= 0 || depth < 1 || depth > 4) return nullptr;
  // Sizes come from files: a product that does not fit a block is refused
  // rather than wrapped to a small one that the rows would overrun.
  long long bytes = (long long)width * height * depth;
  if (bytes > INT_MAX) return nullptr;
  return (unsigned char *)myalloc((int)bytes);
}
