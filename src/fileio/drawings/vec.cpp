// Vector files: per record a point count and that many x, z pairs, read as
// the C library's formatted input reads them. The whole file is parsed
// before the object is made, so a bad record leaves nothing behind.
#include "fileio/drawings/vec.h"

#include <cstdio>

#include "fileio/io/file_bytes.h"
#include "fileio/io/position_merge.h"
#include "fileio/io/text_scan.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/object.h"
#include "quib/vertex.h"

namespace {

// Blank space and comment lines before a record.
void skip_space_and_comments(TextScan &scan) {
  // Loops because a comment line may be followed by more blanks or another comment; it ends at the
  // first character that is neither, so the next read starts on a record.
  for (;;) {
    scan.skip_space();
    if (scan.peek() != '#') return;
    scan.skip_line();
  }
}

}  // namespace

// On failure lines still holds the records read before the bad one, and perhaps some of its
// points, so a caller may use it only after true.
bool parse_vec(const char *text, size_t size, VecLines *lines, std::string *error) {
  *lines = VecLines();
  TextScan scan(text, size);
  for (;;) {
    skip_space_and_comments(scan);
    if (scan.at_end()) return true;
    int count = 0;
    if (!scan.number(&count)) {
      *error = "file error num vect (record " + std::to_string(lines->counts.size() + 1) + ")";
      return false;
    }
    // A record enters counts only after its points are read, so this number stays the current
    // record, counted from 1, for the message in the loop.
    size_t record = lines->counts.size() + 1;
    for (int i = 0; i < count; i++) {
      float x, z;
      if (!scan.number(&x) || !scan.number(&z)) {
        *error = "file error reading float pair (record " + std::to_string(record) + ", point " +
                 std::to_string(i + 1) + ")";
        return false;
      }
      lines->xz.push_back(x);
      lines->xz.push_back(z);
    }
    // A count of 0 or below reads no points but keeps its record: -3 is stored as 0, and build_vec
    // makes a line without points of it.
    lines->counts.push_back(count > 0 ? (size_t)count : 0);
  }
}

QBObject *build_vec(const VecLines &lines) {
  QBObject *object = qb_new_object();
  ExactPositionIndex reuse;
  reuse.reserve(lines.xz.size() / 2);
  listitem *surface_tail = nullptr;
  size_t at = 0;
  for (size_t count : lines.counts) {
    Surface *s = new_surface();
    debugf("numpoint %d\n", (int)count);
    // The position runs on through the flat array from one polyline to the next: counts 2 and 3
    // take floats 0 to 3, then 4 to 9. Twice the sum of the counts must equal the length of xz, as
    // parse_vec leaves it.
    for (size_t end = at + 2 * count; at < end; at += 2) {
      float x = lines.xz[at], z = lines.xz[at + 1];
      debugf("point %f %f\n", x, z);
      Vertex *v = reuse.find(x, 0, z);
      if (!v) {
        v = new_vertex_set(x, 0, z);
        object_add_vertex_head(object, v);
        reuse.add(v);
      }
      surface_add_vertex(s, v, 0, 0);
    }
    surface_set_type(s, SURFACE_LINE);
    surface_tail = object_add_surface_fast(object, s, surface_tail);
  }
  return object;
}

QBObject *qb_import_vector(const char *file_name) {
  std::vector<unsigned char> bytes;
  if (!read_whole_file(file_name, &bytes)) {
    message_dialog("can't open file for reading: %s", file_name);
    return nullptr;
  }
  VecLines lines;
  std::string error;
  if (!parse_vec((const char *)bytes.data(), bytes.size(), &lines, &error)) {
    message_dialog("Vector file %s not read: %s", file_name, error.c_str());
    return nullptr;
  }
  return build_vec(lines);
}
