// The loader of every built-in image suffix, through the DevIL library.
#include <IL/il.h>

#include <cstdio>

#include "fileio/image_pixels.h"
#include "quib/image.h"
#include "quib/texture_loader.h"

static bool devil_ready = false;

// DevIL keeps a stack of errors; one left over from an earlier call must not
// fail the next load.
static bool devil_error_pending(void) {
  bool any = false;
  while (ilGetError() != IL_NO_ERROR) any = true;
  return any;
}

QBImage *devILImageLoad(const char *file_name) {
  if (!devil_ready) {
    ilInit();
    if (devil_error_pending()) {
      std::printf("FAILED TO INIT DevIL\n");
      return nullptr;  // tried again on the next load
    }
    devil_ready = true;
  }
  // Rows bottom row first; palette images arrive as true colour.
  ilOriginFunc(IL_ORIGIN_LOWER_LEFT);
  ilEnable(IL_ORIGIN_SET);
  ilEnable(IL_CONV_PAL);
  devil_error_pending();

  ILuint name = 0;
  ilGenImages(1, &name);
  ilBindImage(name);
  // Whatever happens below, the DevIL image is unbound and deleted.
  auto release = [&name]() {
    ilBindImage(0);
    ilDeleteImages(1, &name);
  };
  ILboolean loaded = ilLoadImage(file_name);
  if (!loaded || devil_error_pending()) {
    std::printf("failed to load image\n");
    release();
    return nullptr;
  }
  int width = ilGetInteger(IL_IMAGE_WIDTH);
  int height = ilGetInteger(IL_IMAGE_HEIGHT);
  int format = ilGetInteger(IL_IMAGE_FORMAT);

  QBImage *image = new_qbimage(file_name);
  if (!image) {
    std::fprintf(stderr, "Out of memory allocating QBImage!\n");
    release();
    return nullptr;
  }
  int depth = format == IL_RGBA || format == IL_BGRA ? 4 : 3;
  ILenum want = depth == 4 ? IL_RGBA : IL_RGB;
  unsigned char *pixels = qb_image_alloc_pixels(width, height, depth);
  if (!pixels || !ilConvertImage(want, IL_UNSIGNED_BYTE)) {
    std::printf("failed to load image\n");
    myfree(pixels);
    free_qbimage(image);
    release();
    return nullptr;
  }
  ilCopyPixels(0, 0, 0, (ILuint)width, (ILuint)height, 1, want, IL_UNSIGNED_BYTE, pixels);
  qb_image_set_dim(image, width, height, depth);
  qb_image_set_data(image, pixels);
  release();
  return image;
}
