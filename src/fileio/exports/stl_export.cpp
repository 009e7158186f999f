// STL: facets with their normals and corners, as text or as 50-byte
// little-endian records after an 80-byte header.
#include "fileio/exports/stl_export.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/io/text_output.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/vertex.h"

// Must stay shorter than 80 characters, as write_stl_binary copies it and a terminator into the
// 80-byte header. It should not begin with "solid", the word by which text STL files are
// recognised.
const char *const kStlBinaryHeader = "QUIB Binary STL";

namespace {

// The swap is a quarter turn about x, not a mirror image, so the corners keep their winding:
// (1,2,3) becomes (1,-3,2).
Point3 stl_corner(const Vertex *v, bool swap) {
  if (swap) return Point3{v->x, -v->z, v->y};
  return Point3{v->x, v->y, v->z};
}

// Writes the facets of the whole subtree into one solid, whose opening and closing lines belong to
// write_stl_ascii.
void write_stl_ascii_object(SafeOutput &out, QBObject *object) {
  listitem *triangles = qb_object_get_triangle_surfaces(object);
  bool swap = prefs_stl_swap_yz != 0;
  for (listitem *l = triangles; l; l = l->next) {
    Surface *t = (Surface *)l->data;
    out.text(" facet normal ");
    out.f6(t->normal.x);
    out.ch(' ');
    out.f6(t->normal.y);
    out.ch(' ');
    out.f6(t->normal.z);
    out.text("\n  outer loop\n");
    for (listitem *c = t->svlist; c; c = c->next) {
      Point3 p = stl_corner(((SVertex *)c->data)->vertex, swap);
      out.text("   vertex ");
      out.f6(p.x);
      out.ch(' ');
      out.f6(p.y);
      out.ch(' ');
      out.f6(p.z);
      out.ch('\n');
    }
    out.text("  endloop\n endfacet\n");
  }
  // Freed before the recursion, so the triangles of one object at a time are held in memory.
  qb_surfacelist_free(&triangles);
  for (listitem *k = object->children; k; k = k->next) write_stl_ascii_object(out, (QBObject *)k->data);
}

// The triangles of the object and its descendants, in that order, appended.
void collect_stl_triangles(QBObject *object, std::vector<listitem *> *lists, size_t *count) {
  // The lists are kept, not freed, because the binary format puts the total count before the first
  // record. They pass to the caller, who has to free them.
  listitem *triangles = qb_object_get_triangle_surfaces(object);
  if (triangles) {
    lists->push_back(triangles);
    *count += (size_t)list_count(triangles);
  }
  for (listitem *k = object->children; k; k = k->next) collect_stl_triangles((QBObject *)k->data, lists, count);
}

// Shifting fixes the byte order whatever the machine uses: 1 becomes 01 00 00 00.
void put_u32(std::string *out, uint32_t v) {
  const char b[4] = {(char)(v & 0xFF), (char)(v >> 8 & 0xFF), (char)(v >> 16 & 0xFF), (char)(v >> 24 & 0xFF)};
  out->append(b, 4);
}

// Copies the bit pattern instead of converting the value: 1.0 is 0x3F800000 and is stored as 00 00
// 80 3F.
void put_f32(std::string *out, float f) {
  uint32_t bits;
  std::memcpy(&bits, &f, 4);
  put_u32(out, bits);
}

}  // namespace

int write_stl_ascii(const char *file_name, QBObject *top) {
  SafeOutput out;
  if (!out.open(file_name)) {
    message_dialog("STL Exporter: can't open file '%s' for writing: %s", file_name, out.error());
    return 0;
  }
  out.text("solid stl file generated from Quib\n");
  write_stl_ascii_object(out, top);
  out.text("endsolid\n");
  if (!out.commit()) {
    message_dialog("STL Exporter: can't write file '%s': %s", file_name, out.error());
    return 0;
  }
  return 1;
}

int write_stl_binary(const char *file_name, QBObject *top) {
  SafeOutput out;
  if (!out.open(file_name)) {
    message_dialog("STL Exporter: can't open file '%s' for writing: %s", file_name, out.error());
    return 0;
  }
  bool swap = prefs_stl_swap_yz != 0;
  std::vector<listitem *> lists;
  size_t count = 0;
  collect_stl_triangles(top, &lists, &count);
  // The buffer first holds the header and the count, 84 bytes together, and is then reused for
  // every triangle.
  std::string record(80, ' ');
  std::memcpy(&record[0], kStlBinaryHeader, std::strlen(kStlBinaryHeader));
  record[std::strlen(kStlBinaryHeader)] = '\0';
  put_u32(&record, (uint32_t)count);
  out.append(record.data(), record.size());
  for (listitem *triangles : lists) {
    for (listitem *l = triangles; l; l = l->next) {
      Surface *t = (Surface *)l->data;
      // Three floats of normal and nine of corners make 48 bytes, the attribute word two more.
      // Twelve triangles therefore give a file of 84 + 12 * 50 = 684 bytes.
      record.clear();
      put_f32(&record, t->normal.x);
      put_f32(&record, t->normal.y);
      put_f32(&record, t->normal.z);
      for (listitem *c = t->svlist; c; c = c->next) {
        Point3 p = stl_corner(((SVertex *)c->data)->vertex, swap);
        put_f32(&record, p.x);
        put_f32(&record, p.y);
        put_f32(&record, p.z);
      }
      record.append(2, '\0');  // attribute word
      out.append(record.data(), record.size());
    }
    // Clears the loop's copy of the pointer; the entry in `lists` is stale from here on and must
    // not be read again.
    qb_surfacelist_free(&triangles);
  }
  display_message("exported %d triangles", (int)count);
  if (!out.commit()) {
    message_dialog("STL Exporter: can't write file '%s': %s", file_name, out.error());
    return 0;
  }
  return 1;
}
