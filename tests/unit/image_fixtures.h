// Shared set-up of the image and texture tests: the classes and the built-in
// texture loaders registered once per process, and the fixture images
// (3x2 pictures made by ImageMagick, see tests/fixtures/images).
#ifndef QUIB_TESTS_IMAGE_FIXTURES_H
#define QUIB_TESTS_IMAGE_FIXTURES_H

#include <string>

#include "quib/entity.h"
#include "quib/texture_loader.h"

inline void setup_textures() {
  static bool done = false;
  if (done) return;
  done = true;
  init_classes();
  // The model-file tests may have registered them already.
  if (!qb_get_texture_loaders()) qb_register_builtin_texture_loaders();
}

inline std::string image_fixture(const char *name) {
  return std::string(QUIB_FIXTURES) + "/images/" + name;
}

#endif
