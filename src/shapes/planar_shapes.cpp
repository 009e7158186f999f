// Shapes in an axis plane between two corners: the rectangle, the grid of
// lines and the mesh of cells.
#include <initializer_list>
#include <vector>

#include "shapes/shape_builder.h"
#include "quib/normals.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"

namespace {

// Exact comparison with no tolerance: corners that differ in a single coordinate by the smallest
// amount count as two points, and shape_corners then keeps them as given.
bool same_point(const Point3 &a, const Point3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// The corners as the shape uses them: a unit square about a when both are
// the same point. The caller's points are not changed.
void shape_corners(int plane, const Point3 *a, const Point3 *b, Point3 *pa, Point3 *pb) {
  *pa = *a, *pb = *b;
  if (same_point(*a, *b)) {
    // make_regular_shape takes a non-const centre while a is const here, hence the copy.
    Point3 centre = *a;
    make_regular_shape(plane, pa, pb, &centre, 0);
  }
}

// i · d / n, and 0 for a count of 0 (a lattice of no cells has no spacing).
float lattice_offset(int i, float d, int n) { return n == 0 ? 0 : i * d / n; }

}  // namespace

// Sets both corners to the centre, then moves them half a unit apart on each chosen axis. For
// plane 1 and centre (2, 3, 4) without cube, a becomes (2, 2.5, 3.5) and b (2, 3.5, 4.5).
void make_regular_shape(int plane, Point3 *a, Point3 *b, Point3 *centre, int cube) {
  // Copied before the corners are written, so centre may point to the same point as a or b.
  const Point3 c = *centre;
  *a = c, *b = c;
  // A non-zero cube selects all three axes and the switch can only add to them, so plane then has
  // no effect. Without cube, an unknown plane leaves both corners on the centre.
  bool x = cube, y = cube, z = cube;
  switch (plane) {
    case 0: case 3: x = y = true; break;
    case 1: case 4: y = z = true; break;
    case 2: case 5: x = z = true; break;
    default: break;
  }
  if (x) a->x -= 0.5f, b->x += 0.5f;
  if (y) a->y -= 0.5f, b->y += 0.5f;
  if (z) a->z -= 0.5f, b->z += 0.5f;
}

// The vertices keep the coordinates of the corners; loc only records the centre. The depth comes
// from a alone: for plane 0 all four corners lie at a.z, whatever b.z is.
QBObject *add_rect(int plane, Point3 *a_in, Point3 *b_in) {
  Point3 a, b;
  shape_corners(plane, a_in, b_in, &a, &b);
  QBObject *rect = new_named_object("rect");
  if (!rect) return nullptr;
  calc_centre(&a, &b, &rect->loc);
  // Zeroed for an unknown plane code, which puts four vertices at the origin and, as neither
  // corner order below matches, leaves the surface without corners.
  Point3 p[4] = {};
  switch (plane) {
    case 0: case 3:
      p[0] = {a.x, a.y, a.z}, p[1] = {b.x, a.y, a.z}, p[2] = {b.x, b.y, a.z}, p[3] = {a.x, b.y, a.z};
      break;
    case 1: case 4:
      p[0] = {a.x, a.y, a.z}, p[1] = {a.x, a.y, b.z}, p[2] = {a.x, b.y, b.z}, p[3] = {a.x, b.y, a.z};
      break;
    case 2: case 5:
      p[0] = {a.x, a.y, a.z}, p[1] = {b.x, a.y, a.z}, p[2] = {b.x, a.y, b.z}, p[3] = {a.x, a.y, b.z};
      break;
    default: break;
  }
  debugf("creating 4 vertices\n");
  ShapeAppender add(rect);
  Vertex *v[4];
  debugf("adding 4 vertices to object\n");
  for (int i = 0; i < 4; i++) v[i] = add.vertex(p[i].x, p[i].y, p[i].z);
  debugf("adding 4 vertices to surface\n");
  Surface *s = new_surface();
  // The corner order decides which way the face looks. With a below b on both axes, the right-hand
  // normal is +z for plane 0, -x for 1 and -y for 5; walking backwards gives +y for 2, -z for 3
  // and +x for 4.
  if (plane == 0 || plane == 1 || plane == 5) {
    for (int i = 0; i < 4; i++) surface_add_vertex(s, v[i], 0, 0);
  } else if (plane == 2 || plane == 3 || plane == 4) {
    for (int i = 3; i >= 0; i--) surface_add_vertex(s, v[i], 0, 0);
  }
  debugf("adding surface\n");
  add.surface(s);
  debugf("calcing normals\n");
  object_calc_normals_force(rect);
  calc_texture_coors(rect, plane);
  return rect;
}

// Both counts are raised to at least 1, so the divisions below never meet a zero. n cells need n +
// 1 lines, which is why both loops include their upper bound.
QBObject *add_grid(int plane, Point3 *a_in, Point3 *b_in) {
  const int nx = prefs_grid_object_x < 1 ? 1 : prefs_grid_object_x;
  const int ny = prefs_grid_object_y < 1 ? 1 : prefs_grid_object_y;
  Point3 a, b;
  shape_corners(plane, a_in, b_in, &a, &b);
  QBObject *grid = new_named_object("grid");
  if (!grid) return nullptr;
  GeomScope scope(grid, shape_records((size_t)nx + (size_t)ny));
  calc_centre(&a, &b, &grid->loc);
  ShapeAppender add(grid);
  // Every line gets two vertices of its own; lines that cross or touch share none. The vertices
  // are appended, but each surface goes in at the head, so the last line made comes first.
  auto line = [&](Point3 from, Point3 to) {
    Surface *s = new_surface();
    surface_set_type(s, SURFACE_LINE);
    surface_add_vertex(s, add.vertex(from.x, from.y, from.z), 0, 0);
    surface_add_vertex(s, add.vertex(to.x, to.y, to.z), 0, 0);
    object_add_surface_head(grid, s);
  };
  const Point3 origin = {0, 0, 0};
  for (int i = 0; i <= nx; i++) {
    switch (plane) {
      case 0: case 3: {
        // With nx = 4 and x running from -0.5 to 0.5, the lines stand at -0.5, -0.25, 0, 0.25 and
        // 0.5.
        const float x = a.x + i * (b.x - a.x) / nx;
        line({x, a.y, a.z}, {x, b.y, a.z});
        break;
      }
      case 1: case 4: {
        // In planes 1 and 4 nx divides z and ny divides y.
        const float z = a.z + i * (b.z - a.z) / nx;
        line({a.x, a.y, z}, {a.x, b.y, z});
        break;
      }
      case 2: case 5: {
        const float x = a.x + i * (b.x - a.x) / nx;
        line({x, a.y, a.z}, {x, a.y, b.z});
        break;
      }
      default: line(origin, origin); break;
    }
  }
  for (int j = 0; j <= ny; j++) {
    switch (plane) {
      case 0: case 3: {
        const float y = a.y + j * (b.y - a.y) / ny;
        line({a.x, y, a.z}, {b.x, y, a.z});
        break;
      }
      case 1: case 4: {
        const float y = a.y + j * (b.y - a.y) / ny;
        line({a.x, y, a.z}, {a.x, y, b.z});
        break;
      }
      case 2: case 5: {
        // In planes 2 and 5 ny divides z, as the plane has no y extent.
        const float z = a.z + j * (b.z - a.z) / ny;
        line({a.x, a.y, z}, {b.x, a.y, z});
        break;
      }
      default: line(origin, origin); break;
    }
  }
  return grid;
}

// Builds a lattice of (nx + 1) by (ny + 1) vertices first, then cells that share them. The counts
// are not raised as in add_grid: a count of 0 gives a single row or column of vertices and no
// cells, a negative one no vertices at all.
QBObject *add_mesh(int plane, Point3 *a_in, Point3 *b_in) {
  const int nx = prefs_meshx, ny = prefs_meshy;
  Point3 a, b;
  shape_corners(plane, a_in, b_in, &a, &b);
  QBObject *mesh = new_named_object("mesh");
  if (!mesh) return nullptr;
  // Negative counts are cut to 0 before the cast, which would otherwise turn them into huge sizes.
  GeomScope scope(mesh, shape_records((size_t)(nx > 0 ? nx : 0) * (size_t)(ny > 0 ? ny : 0) * (prefs_mesh_triangles ? 2 : 1)));
  calc_centre(&a, &b, &mesh->loc);
  const Point3 d = {b.x - a.x, b.y - a.y, b.z - a.z};
  const int columns = nx + 1 > 0 ? nx + 1 : 0;
  std::vector<Vertex *> points;
  points.reserve((size_t)columns * (size_t)(ny + 1 > 0 ? ny + 1 : 0));
  for (int r = 0; r <= ny; r++)
    for (int c = 0; c <= nx; c++) {
      // For an unknown plane code p stays at the origin, so the whole lattice falls on one point.
      Point3 p = {0, 0, 0};
      switch (plane) {
        // Planes 0, 1 and 5 count rows down from b, planes 2, 3 and 4 up from a. That alone turns
        // the faces, so the cell loop can use one corner order and still face the way add_rect
        // does.
        case 0: p = {a.x + lattice_offset(c, d.x, nx), b.y - lattice_offset(r, d.y, ny), a.z}; break;
        case 1: p = {a.x, b.y - lattice_offset(r, d.y, ny), a.z + lattice_offset(c, d.z, nx)}; break;
        case 2: p = {a.x + lattice_offset(c, d.x, nx), a.y, a.z + lattice_offset(r, d.z, ny)}; break;
        case 3: p = {a.x + lattice_offset(c, d.x, nx), a.y + lattice_offset(r, d.y, ny), a.z}; break;
        case 4: p = {a.x, a.y + lattice_offset(r, d.y, ny), a.z + lattice_offset(c, d.z, nx)}; break;
        case 5: p = {a.x + lattice_offset(c, d.x, nx), a.y, b.z - lattice_offset(r, d.z, ny)}; break;
        default: break;
      }
      // The object's own list runs newest first; points keeps the order of making, which the
      // lookup by row and column relies on.
      points.push_back(prepend_vertex(mesh, p.x, p.y, p.z));
    }
  auto P = [&](int r, int c) { return points[(size_t)r * (size_t)columns + (size_t)c]; };
  auto add = [&](int material, std::initializer_list<Vertex *> corners) {
    Surface *s = new_surface();
    for (Vertex *v : corners) surface_add_vertex(s, v, 0, 0);
    surface_set_col(s, material);
    object_add_surface_head(mesh, s);
  };
  for (int s = 0; s < ny; s++)
    for (int t = 0; t < nx; t++) {
      // Cells are taken from the last row and column backwards. With nx = ny = 2 and s = t = 0, A,
      // B, C and D are points 8, 5, 4 and 7.
      Vertex *A = P(ny - s, nx - t), *B = P(ny - s - 1, nx - t), *C = P(ny - s - 1, nx - t - 1),
             *D = P(ny - s, nx - t - 1);
      // Neighbouring cells differ in parity, which gives a chequerboard of materials 0 and 1 and,
      // with triangles, diagonals that alternate between A-C and B-D.
      const int parity = (s + t) % 2;
      if (!prefs_mesh_triangles) {
        add(parity, {A, B, C, D});
      } else if (parity == 0) {
        add(parity, {A, B, C});
        add(parity, {A, C, D});
      } else {
        // Both halves keep the turning direction of A, B, C, D, so they face the same way as a
        // whole cell.
        add(parity, {A, B, D});
        add(parity, {D, B, C});
      }
    }
  calc_texture_coors(mesh, plane);
  object_set_surface_shading(mesh, 1);
  qb_object_set_crease_angle(mesh, 180);
  object_calc_normals_force(mesh);
  return mesh;
}

// The corners differ, so they are used as they are: a unit square at -0.5 on the axis across the
// plane.
QBObject *create_regular_rect(int plane) {
  Point3 a = {-0.5f, -0.5f, -0.5f}, b = {0.5f, 0.5f, 0.5f};
  return add_rect(plane, &a, &b);
}

QBObject *create_regular_grid(int plane) {
  Point3 a = {-0.5f, -0.5f, -0.5f}, b = {0.5f, 0.5f, 0.5f};
  return add_grid(plane, &a, &b);
}

QBObject *create_regular_mesh(int plane) {
  Point3 a = {-0.5f, -0.5f, -0.5f}, b = {0.5f, 0.5f, 0.5f};
  return add_mesh(plane, &a, &b);
}
