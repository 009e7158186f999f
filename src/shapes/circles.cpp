// Round flat shapes: filled disks, ellipses (closed lines) and arcs (open
// lines).
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

#include "shapes/disk.h"
#include "shapes/shape_builder.h"
#include "quib/normals.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

// Point k of count around an ellipse, placed for the plane code.
Point3 ellipse_point(int plane, float rx, float ry, int count, int k) {
  // With count 8, point 2 is at 45 * 2 = 90 degrees, the end of the second radius. Point count
  // would fall on point 0 again, so callers stop at count - 1.
  const float degrees = (360.0f / (float)count) * (float)k;
  const double alpha = degrees * kPi / 180;
  return rim_point(plane, rx * (float)std::cos(alpha), ry * (float)std::sin(alpha));
}

// Radii for the disk and ellipse between two corners: half the box's extent
// along the plane's two axes.
void plane_radii(int plane, Point3 *a, Point3 *b, float *rx, float *ry) {
  // The absolute values let the two corners come in any order.
  const float dx = std::fabs(b->x - a->x) / 2, dy = std::fabs(b->y - a->y) / 2,
              dz = std::fabs(b->z - a->z) / 2;
  switch (plane) {
    // The codes go in pairs three apart, and both codes of a pair measure the same two axes.
    case 0: case 3: *rx = dx, *ry = dy; break;
    case 1: case 4: *rx = dz, *ry = dy; break;
    case 2: case 5: *rx = dx, *ry = dz; break;
    default: *rx = 10, *ry = 1; break;
  }
}

}  // namespace

// Adds the rim points, then a centre at the origin, and joins each pair of neighbouring rim points
// to that centre with a triangle. The object may already hold other geometry, since nothing here
// clears it.
QBObject *object_add_disk_view(QBObject *object, int plane, float rx, float ry, int count) {
  if (!object) return nullptr;
  GeomScope scope(object, shape_records(count > 0 ? (size_t)count : 0));
  ShapeAppender add(object);
  std::vector<Vertex *> rim;
  for (int k = 0; k < count; k++) {
    Point3 p = ellipse_point(plane, rx, ry, count, k);
    rim.push_back(add.vertex(p.x, p.y, p.z));
  }
  Vertex *centre = add.vertex(0, 0, 0);
  for (int i = 0; i < count; i++) {
    Surface *s = new_surface();
    // The remainder closes the ring: with 8 segments the last triangle uses rim points 7 and 0.
    surface_add_tri_refs(s, rim[(size_t)i], rim[(size_t)((i + 1) % count)], centre);
    add.surface(s);
  }
  return object;
}

// Returns null when the object cannot be made. Otherwise texture coordinates and normals are
// worked out last, once all the geometry is in place.
QBObject *new_disk(int plane, float rx, float ry, int count) {
  QBObject *disk = new_named_object("disk");
  if (!disk) return nullptr;
  object_add_disk_view(disk, plane, rx, ry, count);
  calc_texture_coors(disk, plane);
  object_calc_normals_force(disk);
  return disk;
}

// Radii of 0.5 make the disk one unit across.
QBObject *create_regular_disk(int plane) {
  return new_disk(plane, 0.5f, 0.5f, prefs_disk_segments);
}

// The corners give the size alone; the disk itself is built around the origin, not between them.
QBObject *add_disk(int plane, Point3 *a, Point3 *b) {
  // A local copy, so raising it to 3 leaves the user's preference as it was.
  int n = prefs_disk_segments;
  if (n < 3) {
    std::printf("3 is the minimum segments\n");
    n = 3;
  }
  float rx, ry;
  plane_radii(plane, a, b, &rx, &ry);
  return new_disk(plane, rx, ry, n);
}

QBObject *new_circle(int plane, float rx, float ry, int count) {
  QBObject *ellipse = new_named_object("ellipse");
  if (!ellipse) return nullptr;
  Surface *line = new_surface();
  surface_set_type(line, SURFACE_CLOSED_LINE);
  // Runs backwards because vertices and corners are both added at the front, which leaves them in
  // the order 0 to count - 1.
  for (int k = count - 1; k >= 0; k--) {
    Point3 p = ellipse_point(plane, rx, ry, count, k);
    Vertex *v = prepend_vertex(ellipse, p.x, p.y, p.z);
    surface_add_vertex_head(line, v, 0, 0);
  }
  object_add_surface(ellipse, line);
  calc_texture_coors(ellipse, plane);
  object_calc_normals_force(ellipse);
  return ellipse;
}

QBObject *create_regular_elipse(int plane) {
  return new_circle(plane, 0.5f, 0.5f, prefs_ellipse_segments);
}

// Like add_disk, this takes just the size from the corners and holds the segment count to at least
// three.
QBObject *add_circle(int plane, Point3 *a, Point3 *b) {
  int n = prefs_ellipse_segments;
  if (n < 3) {
    std::printf("3 is the minimum. Making a 3 sided shape\n");
    n = 3;
  }
  float rx, ry;
  // Codes outside the table measure as the side views do.
  plane_radii(plane == 0 || plane == 2 || plane == 3 || plane == 5 ? plane : 1, a, b, &rx, &ry);
  return new_circle(plane, rx, ry, n);
}

QBObject *new_arc(int plane, float radius, float start, float end, int segments) {
  QBObject *arc = new_named_object("arc");
  if (!arc) return nullptr;
  // Equal angles mean a full turn, which also keeps the division below away from zero.
  if (start == end) start = 0, end = 360;
  if (start > end) std::swap(start, end);
  // The segment count is for a full circle and is scaled to the arc, rounding to nearest: 32
  // segments over 90 degrees give 32 / 4 + 0.5, cut to 8.
  int n = (int)(segments / (360 / std::fabs(start - end)) + 0.5f);
  // At least two segments, so even a narrow arc has a middle point and shows a bend.
  if (n < 2) n = 2;
  Surface *line = new_surface();
  surface_set_type(line, SURFACE_LINE);
  std::vector<Vertex *> points;
  ShapeAppender add(arc);
  // Runs to n inclusive, since n segments need n + 1 points. A full turn therefore has a last
  // point at the place of the first, which closes the open line visually.
  for (int i = 0; i <= n; i++) {
    const double alpha = (start + i * (end - start) / n) * kPi / 180;
    const float c = radius * (float)std::cos(alpha), s = radius * (float)std::sin(alpha);
    Point3 p;
    switch (plane) {
      case 0: case 3: p = {c, s, 0}; break;
      case 1: case 4: p = {0, s, c}; break;
      case 2: case 5: p = {c, 0, s}; break;
      default: p = {0, 0, 0}; break;
    }
    points.push_back(add.vertex(p.x, p.y, p.z));
  }
  // Corners in point order, built from the back in O(1) each.
  for (size_t i = points.size(); i-- > 0;) surface_add_vertex_head(line, points[i], 0, 0);
  add.surface(line);
  return arc;
}
