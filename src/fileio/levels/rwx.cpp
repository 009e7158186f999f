// Renderware scripts: each line acted on by its first word ("ClumpBegin",
// "ClumpEnd", "Vertex", "Triangle", "Quad", case as written); every other
// line is ignored. Clumps do not nest: a new "ClumpBegin" drops an open
// clump, and a clump without its "ClumpEnd" is not kept. The file is parsed
// whole before any object is made.
#include "fileio/levels/rwx.h"

#include <cstdio>
#include <string>

#include "fileio/io/file_bytes.h"
#include "fileio/io/text_scan.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/vertex.h"

// Works within `size` alone, so the text needs no NUL at its end, and a last line without a
// newline is still read.
std::vector<RwxClump> parse_rwx(const char *text, size_t size) {
  std::vector<RwxClump> done;
  RwxClump open;
  bool is_open = false;
  const char *end = text + size;
  for (const char *line = text; line < end;) {
    const char *eol = line;
    while (eol < end && *eol != '\n') eol++;
    TextScan scan(line, (size_t)(eol - line));
    // Moving on before the line is examined lets each `continue` below go straight to the next
    // line.
    line = eol < end ? eol + 1 : end;
    // A leading carriage return is an empty line of a file with CR LF line ends.
    if (scan.peek() == '#' || scan.peek() == '\r') continue;
    std::string first = scan.word();
    if (first.empty()) continue;
    if (first == "ClumpBegin") {
      open = RwxClump();
      is_open = true;
    } else if (first == "ClumpEnd") {
      if (is_open) done.push_back(std::move(open));
      // The clump was moved from, so it is replaced by a fresh one before any reuse.
      open = RwxClump();
      is_open = false;
    } else if (!is_open) {
      continue;
    } else if (first == "Vertex") {
      Point3 p{0, 0, 0};
      // Reading stops at the first coordinate that fails and the later ones stay 0. The vertex is
      // added even so, because dropping it would shift the numbers that faces use.
      if (scan.number(&p.x) && scan.number(&p.y)) scan.number(&p.z);
      open.vertices.push_back(p);
    } else if (first == "Triangle" || first == "Quad") {
      // Indices after the first unreadable one stay 0, which names no vertex and is dropped in
      // build_rwx.
      std::vector<int> face(first == "Quad" ? 4 : 3, 0);
      for (int &index : face)
        if (!scan.number(&index)) break;
      open.faces.push_back(std::move(face));
    }
  }
  return done;
}

QBObject *build_rwx(const std::vector<RwxClump> &clumps) {
  QBObject *group = (QBObject *)qb_new_entity("group");
  for (const RwxClump &c : clumps) {
    QBObject *object = qb_new_object();
    // Face indices count within their own clump, so this table starts anew for each object.
    std::vector<Vertex *> vertices;
    vertices.reserve(c.vertices.size());
    // Each call takes the tail returned by the one before; it must start as null for every object.
    listitem *tail = nullptr;
    for (const Point3 &p : c.vertices) {
      Vertex *v = new_vertex_set(p.x, p.y, p.z);
      tail = qb_object_add_vertex_fast(object, v, tail);
      vertices.push_back(v);
    }
    listitem *surface_tail = nullptr;
    for (const std::vector<int> &face : c.faces) {
      Surface *s = new_surface();
      // Index 1 is vertices[0]. A bad index costs only its corner: with three vertices, {1, 2, 9,
      // 3} gives a surface of three corners.
      for (int index : face)
        if (index >= 1 && (size_t)index <= vertices.size()) surface_add_vertex(s, vertices[(size_t)index - 1], 0, 0);
      surface_tail = object_add_surface_fast(object, s, surface_tail);
    }
    object_add_child(group, object);
  }
  object_calc_normals_force(group);
  return group;
}

QBObject *qb_import_rwx(const char *file_name) {
  std::vector<unsigned char> bytes;
  if (!read_whole_file(file_name, &bytes)) {
    message_dialog("can't open file for reading: %s", file_name);
    return nullptr;
  }
  // A script without a finished clump gives an empty group, not null.
  return build_rwx(parse_rwx((const char *)bytes.data(), bytes.size()));
}
