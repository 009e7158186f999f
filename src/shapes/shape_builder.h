// Shared steps of the primitive builders: a new named object, and appending
// vertices and surfaces to an object in O(1) each by remembering the tails.
#ifndef QUIB_BUILD_SHAPE_BUILDER_H
#define QUIB_BUILD_SHAPE_BUILDER_H

#include "model/geometry_store.h"
#include "quib/object.h"
#include "quib/vertex.h"

// Records a shape of about `surfaces` quads makes (a vertex, a surface, four
// corners and their list nodes each): enough to decide whether the object
// gets a record store of its own (GeomScope).
inline size_t shape_records(size_t surfaces) { return surfaces * 12; }

// A new empty polygon object with the name; the caller owns it.
QBObject *new_named_object(const char *name);

// Appends to one object's vertex and surface lists.
struct ShapeAppender {
  QBObject *object;
  listitem *vertex_tail;
  listitem *surface_tail;

  explicit ShapeAppender(QBObject *o)
      : object(o), vertex_tail(list_end(o->geom.vertexlist)),
        surface_tail(list_end(o->geom.surfacelist)) {}
  // A new vertex at (x, y, z), appended.
  Vertex *vertex(float x, float y, float z) {
    Vertex *v = new_vertex_set(x, y, z);
    vertex_tail = qb_object_add_vertex_fast(object, v, vertex_tail);
    return v;
  }
  void surface(Surface *s) { surface_tail = object_add_surface_fast(object, s, surface_tail); }
};

// The shapes an object gets in place (as the `*_view` primitives add them)
// without the normals pass over the object and everything below it: for a
// reader that adds many shapes and works out every normal once at the end.
void object_add_cube_geometry(QBObject *object, float sx, float sy, float sz);
void object_add_sphere_geometry(QBObject *object, float radius);
void object_add_cylinder_geometry(QBObject *object, int axis, float radius, float height, int cap_a, int cap_b);

// A new vertex at (x, y, z), prepended to the object.
Vertex *prepend_vertex(QBObject *object, float x, float y, float z);

// Where a point at (c, s) on a circle lies for a plane code, as the disk and
// the ellipse place their rims: 0 (c, s, 0), 1 (0, s, c), 2 (c, 0, -s),
// 3 (-c, s, 0), 4 (0, s, -c), 5 (c, 0, s); other codes the origin.
Point3 rim_point(int plane, float c, float s);

#endif
