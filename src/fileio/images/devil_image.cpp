// The loader of every built-in image suffix: DevIL decodes the file in the
// reader process; the pixels come back as a stream that is checked here.
#include <cstdio>
#include <cstring>

#include "fileio/images/image_pixels.h"
#include "fileio/images/image_stream.h"
#include "fileio/isolation/reader_process.h"
#include "fileio/isolation/reader_protocol.h"
#include "quib/image.h"
#include "quib/list.h"
#include "quib/texture_loader.h"

// Has a reader job decode the file, checks the stream it answers with through decode_image and
// copies the pixels into a new QBImage. Whichever step fails, the console gets a message and the
// caller gets null.
QBImage *devILImageLoad(const char *file_name) {
  ReaderResult read = run_reader(READER_JOB_IMAGE, file_name);
  int width = 0, height = 0, depth = 0;
  std::string fault;
  const unsigned char *pixels = nullptr;
  if (read.status == ReaderStatus::Done) {
    pixels = decode_image(read.bytes(), read.size(), &width, &height, &depth, &fault);
    // Reusing reason lets the branch below report a damaged answer and a failed job alike.
    if (!pixels) read.reason = "the reader's answer was damaged: " + fault;
  }
  if (!pixels) {
    if (read.reason == "FAILED TO INIT DevIL") std::printf("FAILED TO INIT DevIL\n");
    std::printf("failed to load image\n");
    std::printf("%s: %s\n", file_name, read.reason.c_str());
    return nullptr;
  }
  QBImage *image = new_qbimage(file_name);
  if (!image) {
    std::fprintf(stderr, "Out of memory allocating QBImage!\n");
    return nullptr;
  }
  unsigned char *block = qb_image_alloc_pixels(width, height, depth);
  if (!block) {
    std::printf("failed to load image\n");
    free_qbimage(image);
    return nullptr;
  }
  // pixels points into the reader's answer, while the image frees its data with myfree, so it
  // needs a block of its own.
  std::memcpy(block, pixels, (size_t)width * (size_t)height * (size_t)depth);
  qb_image_set_dim(image, width, height, depth);
  qb_image_set_data(image, block);
  return image;
}
