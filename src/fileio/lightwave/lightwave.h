// LightWave 5 files: the object form ("LWOB") parsed from bytes into plain
// records and built into an object, and the scene text ("LWSC") parsed into
// object records and assembled into a world. The parsers are the fuzz
// targets' entries too.
#ifndef QUIB_FILEIO_LIGHTWAVE_H
#define QUIB_FILEIO_LIGHTWAVE_H

#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "fileio/qb/read_notes.h"
#include "quib/plugin_formats.h"

class QBObject;

// One "SRFS" name with what its "SURF" chunk says (white, one-sided, flat
// until then).
struct LwSurfaceRecord {
  std::string name;
  uint8_t rgb[3] = {255, 255, 255};
  bool double_sided = false;
  bool smooth = false;
};

struct LwPolygon {
  std::vector<uint32_t> corners;  // 0-based point indices, all valid
  int surface = 0;                // 1-based into the records
};

struct LwObject {
  std::vector<float> points;  // x, y, z per point
  std::vector<LwPolygon> polygons;
  std::vector<LwSurfaceRecord> surfaces;
};

enum class LwParse {
  ok,
  no_header,    // shorter than "FORM" and its size
  not_iff,      // no "FORM"
  no_type,      // no form type
  lwo2,         // a LightWave 6 object
  not_lwob,     // another IFF form
  bad_chunk,    // a chunk header or body that the form or the file does not hold
};

// Parses an object file's bytes; LwParse::ok fills `object`. Faults inside
// chunks that leave the rest readable (a polygon naming a point that is not
// there, a sub-chunk running past its chunk) are skipped with a note.
LwParse parse_lightwave_object(const unsigned char *data, size_t size, LwObject *object, ReadNotes &notes);
// A new polygon object from the records.
QBObject *build_lightwave_object(const LwObject &object);

// One "LoadObject" or "AddNullObject" of a scene.
struct LwSceneRecord {
  std::string name;
  bool is_null = false;
  int parent = 0;  // 1-based position among the records, 0 for none
  float position[3] = {0, 0, 0};
  float angles[3] = {0, 0, 0};  // heading, pitch, bank in degrees
};

// The records of a scene's text; false when it does not start with "LWSC".
bool parse_lightwave_scene(const char *text, size_t size, std::vector<LwSceneRecord> *records, ReadNotes &notes);
// A new world holding an object per record (placed by its first key, under
// its parent), each loaded by `load` from the path of its file (the scene's
// folder, "/", the name with backslashes as "/"); a null record, or a load
// that gives null, gets an empty object. Records whose parent names no
// record, themselves or a cycle become children of the world.
QBObject *build_lightwave_scene(const std::vector<LwSceneRecord> &records, const std::string &folder,
                                const std::function<QBObject *(const std::string &)> &load, ReadNotes &notes);

#endif
