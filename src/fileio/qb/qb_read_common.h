// What the readers of the current and the old model format share: how a
// read reports (console lines per fault, one message box at the end), the
// file's materials and texture names kept aside until the whole file has
// been read, holders that free a half-read object or surface, the header,
// and the corner line.
#ifndef QUIB_FILEIO_QB_READ_COMMON_H
#define QUIB_FILEIO_QB_READ_COMMON_H

#include <string>
#include <utility>
#include <vector>

#include "fileio/io/text_input.h"
#include "model/normals_pass.h"
#include "quib/material.h"
#include "quib/object.h"
#include "quib/vertex.h"

// Files from this size on keep their small objects' records in a store of
// their own.
enum : size_t { kFileStoreBytes = 1 << 20 };

// How a model is read: `quiet` prints nothing and shows nothing (fuzzing);
// without `commit` the file's materials and textures are not entered into
// the palette and the texture table (the tree's surfaces keep material 1).
struct ModelReadOptions {
  bool quiet = false;
  bool commit = true;
  // The mapped file the bytes are in: its pages are let go once read.
  class MappedFile *file = nullptr;
};

// What a read tells the user: each fault of the file as one console line
// (the format's own texts) as it is met, and, when the file was read past
// faults, one message box at the end with the first of them.
class ReadReport {
 public:
  explicit ReadReport(bool quiet) : quiet_(quiet) {}
  // A fault of the file: printed and counted.
  void fault(const char *format, ...) __attribute__((format(printf, 2, 3)));
  // A console line that reports no fault.
  void note(const char *format, ...) __attribute__((format(printf, 2, 3)));
  void dialog(const std::string &text) const;
  void status(const std::string &text) const;
  void progress(int percent) const;
  int faults() const { return faults_; }
  // The message box for a file that was read with faults left out.
  void summarise(const char *file_name) const;
  // The message box for a file that is refused: the fault that ends the read
  // and the faults met before it.
  void refuse(const char *file_name, int line, const std::string &what) const;

 private:
  bool quiet_;
  int faults_ = 0;
  std::vector<std::string> first_;
};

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

  // Drops the texture names recorded for an object being discarded and for
  // the objects below it.
  void forget_textures(QBObject *object);
  // Enters the materials into the palette, gives every surface of the tree
  // its palette material, registers the lights below the top and loads the
  // textures (names relative to the model file). Surfaces of objects whose
  // lists are at hand are set over the threads.
  void commit(QBObject *top, const char *model_file, const ListsAtHand &at_hand = nullptr);
  // Gives every surface of the tree palette material 1 (no commit).
  void drop(QBObject *top);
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
int read_header(TextInput &in, const char *file_name, const ReadReport &report);

// A corner line "<vertex index> <u> <v>": how many of the three leading
// numbers it holds (0 when the first word is not a whole number).
int parse_corner(const char *begin, const char *end, long *index, float uv[2]);

#endif
