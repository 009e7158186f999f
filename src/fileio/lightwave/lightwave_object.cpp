// Reading LightWave 5 objects: an IFF form "LWOB" of big-endian chunks.
//
// Stages: the whole file is read; the form is walked chunk by chunk, every
// chunk and sub-chunk size checked against what the form and the file still
// hold before its body is looked at, into plain records (points, polygons,
// surface records); only a form read to its end is built into an object, so
// a damaged file makes nothing and touches no palette entry.
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "fileio/io/byte_reader.h"
#include "fileio/io/file_bytes.h"
#include "fileio/lightwave/lightwave.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/vertex.h"

namespace {

// A chunk id for the console: four characters, unprintable ones as '?'.
std::string chunk_id(const BigEndianBytes &in, size_t at) {
  std::string id;
  for (size_t i = 0; i < 4; i++) {
    unsigned char c = in.u8(at + i);
    id += (c >= 32 && c < 127) ? (char)c : '?';
  }
  return id;
}

// False when fewer than four bytes remain, so callers may test an id without a length check first.
bool id_is(const BigEndianBytes &in, size_t at, const char *id) {
  return in.holds((int64_t)at, 4) && std::memcmp(in.data() + at, id, 4) == 0;
}

// A name padded with zeros to an even length, inside [at, end); *next is
// past the padding.
std::string padded_name(const BigEndianBytes &in, size_t at, size_t end, size_t *next) {
  size_t after;
  std::string name = in.terminated_string(at, end, &after);
  // The length counts the ending zero and is rounded up to even: "ab" takes 4 bytes, as does
  // "abc". The result is held to `end`, so callers can subtract from `end` without wrapping below
  // zero.
  size_t length = name.size() + 1;
  if (length & 1) length++;
  *next = at + length < end ? at + length : end;
  return name;
}

// Appends to the points already there, so a second chunk continues their numbering. Bytes after
// the last whole 12-byte point are ignored.
void read_points(const BigEndianBytes &in, size_t at, size_t size, LwObject *o) {
  size_t n = size / 12;
  o->points.reserve(o->points.size() + 3 * n);
  for (size_t i = 0; i < n; i++)
    for (size_t k = 0; k < 3; k++) o->points.push_back(in.f32(at + 12 * i + 4 * k));
}

// Indices are checked against the points read so far, so the points' chunk has to come before this
// one. `at` never passes `end`, which keeps the unsigned `end - at` meaningful.
void read_polygons(const BigEndianBytes &in, size_t at, size_t end, LwObject *o, ReadNotes &notes) {
  const size_t points = o->points.size() / 3;
  size_t skipped = 0;
  while (end - at >= 2) {
    size_t count = in.u16(at);
    // A polygon needs its count, its corners and a surface number: three corners take 2 + 6 + 2 =
    // 10 bytes.
    if (end - at < 2 + 2 * count + 2) {
      notes.out("POLS chunk ends inside a polygon of %d corners; the rest of the chunk is ignored\n", (int)count);
      break;
    }
    LwPolygon p;
    bool inside = true;
    p.corners.reserve(count);
    for (size_t k = 0; k < count; k++) {
      uint32_t index = in.u16(at + 2 + 2 * k);
      // A bad index only marks the polygon; the remaining fields must still be stepped over to
      // reach the next one.
      if (index >= points) inside = false;
      p.corners.push_back(index);
    }
    at += 2 + 2 * count;
    int surface = in.i16(at);
    at += 2;
    // A negative surface number announces detail polygons: their count
    // follows, then the polygons themselves, read like the others.
    if (surface < 0) {
      // Surface -3 becomes 3 and the two-byte count is passed over without being used. The number
      // is already an int, so even -32768 can be negated.
      surface = -surface;
      if (end - at >= 2) at += 2;
    }
    p.surface = surface;
    // Tested only after `at` has moved past the polygon, so skipping it loses no place in the
    // chunk.
    if (!inside || count == 0) {
      skipped++;
      continue;
    }
    o->polygons.push_back(std::move(p));
  }
  if (skipped)
    notes.out("POLS chunk: %d polygons without corners or naming points past the %d points were skipped\n",
              (int)skipped, (int)points);
}

void read_surface_names(const BigEndianBytes &in, size_t at, size_t end, LwObject *o) {
  // Each name takes at least two bytes or reaches the end, so the loop finishes. A name's position
  // in this list is the number polygons use, so repeated names are kept.
  while (at < end) {
    size_t next;
    LwSurfaceRecord r;
    r.name = padded_name(in, at, end, &next);
    o->surfaces.push_back(r);
    at = next;
  }
}

// Collects the sub-chunks' values first and then copies them to the records of that name. Those
// records must exist already, so the names' chunk has to come earlier.
void read_surface(const BigEndianBytes &in, size_t at, size_t end, LwObject *o, ReadNotes &notes) {
  size_t next;
  std::string name = padded_name(in, at, end, &next);
  LwSurfaceRecord values;
  bool colour = false, flags = false;
  for (at = next; end - at >= 6;) {
    size_t size = in.u16(at + 4);
    // Compares with what is left after the six-byte header instead of adding to `at`; the loop
    // condition guarantees that the subtraction does not wrap.
    if (end - at - 6 < size) {
      notes.out("SURF '%s': sub-chunk %s of %d bytes runs past the chunk; the rest of it is ignored\n", name.c_str(),
                chunk_id(in, at).c_str(), (int)size);
      break;
    }
    if (id_is(in, at, "COLR") && size >= 3) {
      for (size_t k = 0; k < 3; k++) values.rgb[k] = in.u8(at + 6 + k);
      colour = true;
    } else if (id_is(in, at, "FLAG") && size >= 2) {
      // Bit 0x100 means double-sided and bit 0x4 smooth, so 0x104 sets both.
      unsigned word = in.u16(at + 6);
      values.double_sided = (word & 0x100) != 0;
      values.smooth = (word & 0x4) != 0;
      flags = true;
    }
    at += 6 + size;
  }
  bool found = false;
  // No stop at the first match: each record sharing the name gets the values.
  for (LwSurfaceRecord &r : o->surfaces) {
    if (r.name != name) continue;
    found = true;
    // Copied only when the sub-chunk was present; otherwise the record keeps what it had.
    if (colour) std::memcpy(r.rgb, values.rgb, 3);
    if (flags) {
      r.double_sided = values.double_sided;
      r.smooth = values.smooth;
    }
  }
  if (!found) notes.out("Surface name '%s' was not in SRFS chunk!\n", name.c_str());
}

}  // namespace

// On any result but ok, `object` may hold the records of the chunks before the fault, so callers
// must look at the result first.
LwParse parse_lightwave_object(const unsigned char *data, size_t size, LwObject *object, ReadNotes &notes) {
  *object = LwObject();
  BigEndianBytes in(data, size);
  if (size < 8) return LwParse::no_header;
  if (!id_is(in, 0, "FORM")) return LwParse::not_iff;
  uint32_t form_size = in.u32(4);
  if (qb_debug_mode()) {
    notes.out("load lightwave object file header:\n");
    notes.out("type %s Size %d\n", chunk_id(in, 0).c_str(), (int)form_size);
  }
  // Ten bytes starting with "FORM" pass the first length check and end here as no_type.
  if (size < 12) return LwParse::no_type;
  if (id_is(in, 8, "LWO2")) return LwParse::lwo2;
  if (!id_is(in, 8, "LWOB")) return LwParse::not_lwob;
  // The form's size counts from byte 8 and so includes the type: a size of 4 ends the form at byte
  // 12, an empty object. The sum is 64-bit because a size near the 32-bit limit would wrap.
  const uint64_t form_end = 8 + (uint64_t)form_size;
  uint64_t at = 12;
  while (at < form_end) {
    // Both limits count, since the form may claim more than the file has. `at` starts at 12 and
    // moves only over checked chunks, so `size - at` cannot wrap.
    if (form_end - at < 8 || size - at < 8) {
      notes.out("error reading Lightave IFF file chunk header\n");
      return LwParse::bad_chunk;
    }
    uint32_t chunk_size = in.u32((size_t)at + 4);
    uint64_t body = at + 8;
    // Comparing with the remaining bytes avoids a sum that could overflow.
    if (chunk_size > form_end - body || chunk_size > size - body) {
      notes.out("error reading Lightave IFF file chunk contents (size %d bytes)\n", (int)chunk_size);
      return LwParse::bad_chunk;
    }
    if (qb_debug_mode()) notes.out("type %s Size %d\n", chunk_id(in, (size_t)at).c_str(), (int)chunk_size);
    size_t start = (size_t)body, end = (size_t)(body + chunk_size);
    if (id_is(in, (size_t)at, "PNTS")) read_points(in, start, chunk_size, object);
    else if (id_is(in, (size_t)at, "POLS")) read_polygons(in, start, end, object, notes);
    else if (id_is(in, (size_t)at, "SRFS")) read_surface_names(in, start, end, object);
    else if (id_is(in, (size_t)at, "SURF")) read_surface(in, start, end, object, notes);
    else notes.out("Ignoring chunk type %s\n", chunk_id(in, (size_t)at).c_str());
    at = body + chunk_size;
  }
  return LwParse::ok;
}

QBObject *build_lightwave_object(const LwObject &lw) {
  QBObject *object = qb_new_object();
  const size_t n = lw.points.size() / 3;
  // Maps point numbers to the vertices made for them; the parser has already checked each corner,
  // so the lookup below needs no test.
  std::vector<Vertex *> vertices(n);
  listitem *tail = nullptr;
  for (size_t i = 0; i < n; i++) {
    vertices[i] = new_vertex_set(lw.points[3 * i], lw.points[3 * i + 1], lw.points[3 * i + 2]);
    tail = qb_object_add_vertex_fast(object, vertices[i], tail);
  }
  // Each surface record's palette entry, looked up once when first used.
  std::vector<int> palette_index(lw.surfaces.size(), -1);
  for (const LwPolygon &p : lw.polygons) {
    Surface *s = new_surface();
    for (uint32_t index : p.corners) surface_add_vertex(s, vertices[index], 0, 0);
    // This colour stays when the number names no record: with three records, a polygon of surface
    // 5 keeps colour 5. Otherwise it is replaced below.
    surface_set_col(s, p.surface);
    if (p.surface >= 1 && (size_t)p.surface <= lw.surfaces.size()) {
      const LwSurfaceRecord &r = lw.surfaces[(size_t)p.surface - 1];
      int &index = palette_index[(size_t)p.surface - 1];
      // The colour is packed as red, green, blue from the high byte down, so {255, 128, 0} becomes
      // 0xFF8000. Records that no polygon uses never reach the palette.
      if (index < 0) index = rgb_to_index((long)r.rgb[0] << 16 | (long)r.rgb[1] << 8 | r.rgb[2]);
      surface_set_col(s, index);
      surface_set_twosided(s, r.double_sided);
      surface_set_shading(s, r.smooth);
    }
    object_add_surface_head(object, s);
    surface_calc_normal(s);
  }
  display_message("calculating normals for object");
  // Runs once all polygons are in the object, after each surface has its own normal.
  object_calc_normals_force(object);
  display_message("done");
  return object;
}

QBObject *load_lightwave_object(const char *file_name) {
  std::vector<unsigned char> bytes;
  if (!read_whole_file(file_name, &bytes)) {
    std::printf("can't open file '%s'\n", file_name);
    return nullptr;
  }
  ReadNotes notes;
  LwObject lw;
  // Each case but ok returns null, so partly filled records are never built into an object.
  switch (parse_lightwave_object(bytes.data(), bytes.size(), &lw, notes)) {
    case LwParse::ok:
      break;
    case LwParse::no_header:
      std::printf("error reading start of file '%s'\n", file_name);
      return nullptr;
    case LwParse::not_iff:
      std::printf("file '%s' is not an IFF \n", file_name);
      return nullptr;
    case LwParse::no_type:
      std::printf("error reading IFF file type\n");
      return nullptr;
    case LwParse::lwo2:
      message_dialog("'%s' is a LightWave 6 object: LightWave 6 objects are not supported by this importer.",
                     file_name);
      std::printf("Cannot import LightWave 6 object file\n");
      return nullptr;
    case LwParse::not_lwob:
      std::printf("File is not a lightwave object IFF\n");
      return nullptr;
    case LwParse::bad_chunk:
      display_message("'%s' could not be read: a chunk does not fit in the file", file_name);
      return nullptr;
  }
  display_message("loading %s", file_name);
  return build_lightwave_object(lw);
}
