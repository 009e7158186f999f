// What the readers of the current and the old model format share: the
// file's materials and texture names kept aside until the whole file has
// been read, holders that free a half-read object or surface when reading
// stops, the header, and number and corner parsing.
#ifndef QUIB_FILEIO_QB_READ_COMMON_H
#define QUIB_FILEIO_QB_READ_COMMON_H

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "fileio/text_input.h"
#include "quib/material.h"
#include "quib/object.h"
#include "quib/vertex.h"

// One material of the file, entered into the palette only once the file
// has been read whole.
struct FileMaterial {
  enum Kind { LINE, BLOCK, COLOUR, TEMPLATE } kind = LINE;
  material_template_t values{};
  std::string name;
  std::string data;
  bool has_data = false;
  long colour = 0;  // COLOUR: packed 0xRRGGBB
};

// A texture named by the file for an object: searched for from the model
// file (current format) or taken as a file name (old format).
struct FileTexture {
  QBObject *object;
  std::string name;
  bool search;
};

struct ModelRead {
  // File materials in file order; a surface's `index` holds its file
  // material number while the file is read (-1: none, palette material 1).
  std::vector<FileMaterial> materials;
  std::vector<FileTexture> textures;

  // Drops the texture names recorded for an object that is being discarded.
  void forget_textures(QBObject *object);
  // Enters the materials into the palette, gives every surface of the tree
  // its palette material, registers the lights below the top and loads the
  // textures (names relative to the model file).
  void commit(QBObject *top, const char *model_file);
};

class ObjectHolder {
 public:
  ObjectHolder() = default;
  ~ObjectHolder() { reset(nullptr); }
  ObjectHolder(const ObjectHolder &) = delete;
  ObjectHolder &operator=(const ObjectHolder &) = delete;
  QBObject *get() const { return object; }
  void reset(QBObject *next);
  QBObject *release() { return std::exchange(object, nullptr); }

 private:
  QBObject *object = nullptr;
};

class SurfaceHolder {
 public:
  explicit SurfaceHolder(Surface *s) : surface(s) {}
  ~SurfaceHolder() { surface_free(surface); }
  SurfaceHolder(const SurfaceHolder &) = delete;
  SurfaceHolder &operator=(const SurfaceHolder &) = delete;
  Surface *get() const { return surface; }
  Surface *release() { return std::exchange(surface, nullptr); }

 private:
  Surface *surface;
};

// Reads the header word: the version, or -1 after the message for a file
// that is not a model file.
int read_header(TextInput &in, const char *file_name);
// A word as a float the way the C library's atof reads it: the leading
// number, 0 when there is none.
float lenient_float(const char *word);
// Up to `max` numbers from the blank-separated words of a line (stopping at
// the first word that is not a number); returns how many.
int parse_numbers(const char *line, float *out, int max);
// Reads `count` corner lines ("<vertex index> <u> <v>") and appends the
// corners; an index outside the vertex array or a short line is a fault.
void read_corners(TextInput &in, Surface *surface, const std::vector<Vertex *> &vertices,
                  long count, const std::function<void()> &progress);

#endif
