// Boxes: the unit cube, a box between two corners and the block whose faces
// are divided into a lattice of quads.
#include <vector>

#include "shapes/shape_builder.h"
#include "quib/normals.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"
#include "quib/selection.h"

// Builds a box centred on the origin from eight shared vertices and six quads. The faces hold
// pointers into the same eight vertices, so moving a corner moves the three faces that meet there.
// Normals are left to the caller, as object_add_cube_view does; a null object is ignored.
void object_add_cube_geometry(QBObject *object, float sx, float sy, float sz) {
  if (!object) return;
  const float hx = sx / 2, hy = sy / 2, hz = sz / 2;
  // Corners 0 to 3 go round the bottom and 4 to 7 round the top in the opposite sense, so corner i
  // stands directly below corner 7 - i. The face table depends on this numbering.
  const float corners[8][3] = {{-hx, -hy, -hz}, {hx, -hy, -hz}, {hx, -hy, hz}, {-hx, -hy, hz},
                               {-hx, hy, hz},   {hx, hy, hz},   {hx, hy, -hz}, {-hx, hy, -hz}};
  ShapeAppender add(object);
  Vertex *p[8];
  for (int i = 0; i < 8; i++) p[i] = add.vertex(corners[i][0], corners[i][1], corners[i][2]);
  // bottom, top, +z, -z, -x, +x; each prepended, so the list holds them reversed.
  const int faces[6][4] = {{0, 1, 2, 3}, {7, 4, 5, 6}, {4, 3, 2, 5},
                           {6, 1, 0, 7}, {7, 0, 3, 4}, {5, 2, 1, 6}};
  for (const auto &f : faces) {
    Surface *s = new_surface();
    surface_add_quad_refs(s, p[f[0]], p[f[1]], p[f[2]], p[f[3]]);
    object_add_surface_head(object, s);
  }
}

QBObject *object_add_cube_view(QBObject *object, float sx, float sy, float sz) {
  if (!object) return nullptr;
  object_add_cube_geometry(object, sx, sy, sz);
  object_calc_normals_force(object);
  return object;
}

// A null from new_named_object is passed on to the caller.
QBObject *create_regular_cube(void) {
  QBObject *box = new_named_object("box");
  return box ? object_add_cube_view(box, 1, 1, 1) : nullptr;
}

// The unit cube is built around the origin and then translated; with a null point it stays at the
// origin.
QBObject *create_regular_cube_at(Point3 *point) {
  QBObject *box = create_regular_cube();
  if (box && point) box->translate(point);
  return box;
}

// Builds the box spanned by two opposite corners, with its vertices at their final positions
// rather than around the origin. Both points are needed: they give the extents and, at the end,
// the object's loc.
QBObject *add_cube(int unused, Point3 *a, Point3 *b) {
  (void)unused;
  QBObject *box = new_named_object("box");
  if (!box) return nullptr;
  Point3 max, min;
  find_box(a, b, &max, &min);
  const float X = max.x - min.x, Y = max.y - min.y, Z = max.z - min.z;
  // Corners 0 to 3 go round the min.z side; corner i + 4 is the same corner on the max.z side.
  const float offsets[8][3] = {{0, 0, 0}, {0, Y, 0}, {X, Y, 0}, {X, 0, 0},
                               {0, 0, Z}, {0, Y, Z}, {X, Y, Z}, {X, 0, Z}};
  ShapeAppender add(box);
  Vertex *p[8];
  for (int i = 0; i < 8; i++)
    p[i] = add.vertex(min.x + offsets[i][0], min.y + offsets[i][1], min.z + offsets[i][2]);
  struct Corner {
    int vertex;
    float u, v;
  };
  // Sides in the order -z, +x, +z, -x, +y, -y. Corners run counter-clockwise seen from outside, so
  // reversing a row would turn that face inwards. Each row covers the whole unit square of texture
  // coordinates.
  const Corner faces[6][4] = {
      {{0, 1, 0}, {1, 1, 1}, {2, 0, 1}, {3, 0, 0}}, {{6, 0, 1}, {7, 0, 0}, {3, 1, 0}, {2, 1, 1}},
      {{7, 1, 0}, {6, 1, 1}, {5, 0, 1}, {4, 0, 0}}, {{4, 1, 0}, {5, 1, 1}, {1, 0, 1}, {0, 0, 0}},
      {{1, 0, 0}, {5, 1, 0}, {6, 1, 1}, {2, 0, 1}}, {{4, 0, 0}, {0, 1, 0}, {3, 1, 1}, {7, 0, 1}}};
  Surface *s[6];
  for (int i = 0; i < 6; i++) {
    s[i] = new_surface();
    surface_set_twosided(s[i], 0);
    for (const Corner &c : faces[i]) surface_add_vertex(s[i], p[c.vertex], c.u, c.v);
  }
  // Adding at the head reverses the order: the -y side ends up first in the list.
  for (Surface *f : s) object_add_surface_head(box, f);
  object_calc_normals_force(box);
  calc_centre(a, b, &box->loc);
  return box;
}

namespace {

// The vertices of a block's surface lattice, found by lattice indices
// (c along x, r along y, k along z; at least one of them on the boundary).
struct BlockLattice {
  int nx, ny, nz;
  std::vector<Vertex *> zneg, zpos;  // [c][r]
  std::vector<Vertex *> xneg, xpos;  // [k][r], k = 1 .. nz-1
  std::vector<Vertex *> ypos, yneg;  // [k][c], k = 1 .. nz-1, c = 1 .. nx-1

  // zpos, xpos and ypos's partner yneg take their sizes from vectors declared before them, so the
  // order of the member declarations matters. Entries start null and the builder fills only those
  // that at() can reach.
  BlockLattice(int x, int y, int z)
      : nx(x), ny(y), nz(z), zneg((size_t)(nx + 1) * (ny + 1)), zpos(zneg.size()),
        xneg((size_t)(nz + 1) * (ny + 1)), xpos(xneg.size()), ypos((size_t)(nz + 1) * (nx + 1)),
        yneg(ypos.size()) {}

  Vertex *&on_z(std::vector<Vertex *> &face, int c, int r) { return face[(size_t)c * (ny + 1) + r]; }
  Vertex *&on_x(std::vector<Vertex *> &face, int k, int r) { return face[(size_t)k * (ny + 1) + r]; }
  Vertex *&on_y(std::vector<Vertex *> &face, int k, int c) { return face[(size_t)k * (nx + 1) + c]; }

  // The order of the tests decides which table owns a shared edge: z sides first, then x, then y.
  // With nx = ny = nz = 2, at(0, 2, 1) lies on both the x and y sides and comes from xneg, index 1
  // * 3 + 2 = 5; its ypos entry is never filled. An index inside the block would fall through to
  // yneg, hence the boundary precondition.
  Vertex *at(int c, int r, int k) {
    if (k == 0) return on_z(zneg, c, r);
    if (k == nz) return on_z(zpos, c, r);
    if (c == 0) return on_x(xneg, k, r);
    if (c == nx) return on_x(xpos, k, r);
    return r == ny ? on_y(ypos, k, c) : on_y(yneg, k, c);
  }
};

struct LatticeCorner {
  int c, r, k;
  float u, v;
};

// Neighbouring quads get the same Vertex through the lattice, while u and v belong to the quad's
// own corner, so sides can meet at a vertex with different texture coordinates.
void add_block_quad(QBObject *block, BlockLattice &lattice, const LatticeCorner (&corners)[4]) {
  Surface *s = new_surface();
  for (const LatticeCorner &q : corners)
    surface_add_vertex(s, lattice.at(q.c, q.r, q.k), q.u, q.v);
  object_add_surface_head(block, s);
}

}  // namespace

QBObject *create_regular_block(void) {
  const int nx = prefs_blockx < 1 ? 1 : prefs_blockx;
  const int ny = prefs_blocky < 1 ? 1 : prefs_blocky;
  const int nz = prefs_blockz < 1 ? 1 : prefs_blockz;
  QBObject *block = qb_new_object();
  if (!block) return nullptr;
  // The count is the exact number of quads: a 2 by 3 by 4 block has 2 * (6 + 12 + 8) = 52. The
  // casts make the products size_t, not int.
  GeomScope scope(block, shape_records(2 * ((size_t)nx * ny + (size_t)ny * nz + (size_t)nx * nz)));
  auto coordinate = [](int i, int n) { return -0.5f + (float)i / (float)n; };

  BlockLattice lattice(nx, ny, nz);
  for (int r = 0; r <= ny; r++)
    for (int c = 0; c <= nx; c++) {
      const float x = coordinate(c, nx), y = coordinate(r, ny);
      lattice.on_z(lattice.zneg, c, r) = prepend_vertex(block, x, y, -0.5f);
      lattice.on_z(lattice.zpos, c, r) = prepend_vertex(block, x, y, 0.5f);
    }
  // Starts at 1 and stops before nz because the z sides already made those rows; repeating them
  // would leave duplicate vertices along the edges. With nz = 1 nothing is added here.
  for (int k = 1; k < nz; k++)
    for (int r = 0; r <= ny; r++) {
      const float y = coordinate(r, ny), z = coordinate(k, nz);
      lattice.on_x(lattice.xneg, k, r) = prepend_vertex(block, -0.5f, y, z);
      lattice.on_x(lattice.xpos, k, r) = prepend_vertex(block, 0.5f, y, z);
    }
  // Also skips c = 0 and c = nx, which the x sides own.
  for (int k = 1; k < nz; k++)
    for (int c = 1; c < nx; c++) {
      const float x = coordinate(c, nx), z = coordinate(k, nz);
      lattice.on_y(lattice.ypos, k, c) = prepend_vertex(block, x, 0.5f, z);
      lattice.on_y(lattice.yneg, k, c) = prepend_vertex(block, x, -0.5f, z);
    }

  auto frac = [](int i, int n) { return (float)i / (float)n; };
  // Winding is counter-clockwise from outside, and u runs left to right for a viewer facing the
  // side with y up. On -z that is towards -x, hence 1 - s: with nx = 4, column 1 spans u from 0.75
  // to 0.5.
  for (int c = 0; c < nx; c++)
    for (int r = 0; r < ny; r++) {
      const float s = frac(c, nx), s1 = frac(c + 1, nx), t = frac(r, ny), t1 = frac(r + 1, ny);
      add_block_quad(block, lattice, {{c, r, 0, 1 - s, t}, {c, r + 1, 0, 1 - s, t1},
                                      {c + 1, r + 1, 0, 1 - s1, t1}, {c + 1, r, 0, 1 - s1, t}});
      add_block_quad(block, lattice, {{c + 1, r, nz, s1, t}, {c + 1, r + 1, nz, s1, t1},
                                      {c, r + 1, nz, s, t1}, {c, r, nz, s, t}});
    }
  for (int r = 0; r < ny; r++)
    for (int k = 0; k < nz; k++) {
      const float t = frac(r, ny), t1 = frac(r + 1, ny), w = frac(k, nz), w1 = frac(k + 1, nz);
      add_block_quad(block, lattice, {{0, r, k + 1, w1, t}, {0, r + 1, k + 1, w1, t1},
                                      {0, r + 1, k, w, t1}, {0, r, k, w, t}});
      add_block_quad(block, lattice, {{nx, r, k, 1 - w, t}, {nx, r + 1, k, 1 - w, t1},
                                      {nx, r + 1, k + 1, 1 - w1, t1}, {nx, r, k + 1, 1 - w1, t}});
    }
  // The top and bottom have no upright axis in y, so v follows z instead; u is mirrored on the top
  // only.
  for (int c = 0; c < nx; c++)
    for (int k = 0; k < nz; k++) {
      const float s = frac(c, nx), s1 = frac(c + 1, nx), w = frac(k, nz), w1 = frac(k + 1, nz);
      add_block_quad(block, lattice, {{c, ny, k, 1 - s, w}, {c, ny, k + 1, 1 - s, w1},
                                      {c + 1, ny, k + 1, 1 - s1, w1}, {c + 1, ny, k, 1 - s1, w}});
      add_block_quad(block, lattice, {{c + 1, 0, k, s1, w}, {c + 1, 0, k + 1, s1, w1},
                                      {c, 0, k + 1, s, w1}, {c, 0, k, s, w}});
    }
  object_calc_normals(block);
  qb_object_set_name(block, "block");
  return block;
}
