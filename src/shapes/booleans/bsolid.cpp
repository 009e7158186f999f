// Building boolean solids from polygon objects, the vertex and face rules,
// boxes, lines, and the marking of the surfaces near the other operand.
#include "shapes/booleans/bsolid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "quib/object.h"
#include "quib/triangulate.h"
#include "quib/vertex.h"
#include "shapes/booleans/box_tree.h"

namespace boolean_op {

// ---------------------------------------------------------------- boxes

void BBound::set_first(double x, double y, double z) {
  // Both ends of each axis start at the same point, so a maximum is never below its minimum, which
  // grow relies on.
  xmax = xmin = x;
  ymax = ymin = y;
  zmax = zmin = z;
}

void BBound::grow(double x, double y, double z) {
  // The else is enough because one value cannot be above the maximum and below the minimum at
  // once. Call set_first before the first grow: a cleared box is all zeros, and growing that would
  // keep the origin inside it.
  if (x > xmax) xmax = x; else if (x < xmin) xmin = x;
  if (y > ymax) ymax = y; else if (y < ymin) ymin = y;
  if (z > zmax) zmax = z; else if (z < zmin) zmin = z;
}

bool BBound::overlaps(const BBound &o) const {
  // Boxes that only touch count as overlapping, and so do boxes up to 1e-8 apart: one ending at 1
  // and one starting at 1.000000005 are not separated on that axis.
  if (xmin > o.xmax + kTolerance || o.xmin > xmax + kTolerance) return false;
  if (ymin > o.ymax + kTolerance || o.ymin > ymax + kTolerance) return false;
  if (zmin > o.zmax + kTolerance || o.zmin > zmax + kTolerance) return false;
  return true;
}

bool BBound::within(const BBound &o) const {
  return xmax <= o.xmax && xmin >= o.xmin && ymax <= o.ymax && ymin >= o.ymin &&
         zmax <= o.zmax && zmin >= o.zmin;
}

// ---------------------------------------------------------------- faces

void BFace::compute_normal() {
  double ax = k2->x - k1->x, ay = k2->y - k1->y, az = k2->z - k1->z;
  double bx = k3->x - k1->x, by = k3->y - k1->y, bz = k3->z - k1->z;
  double x = ay * bz - az * by, y = az * bx - ax * bz, z = ax * by - ay * bx;
  double len = std::sqrt(x * x + y * y + z * z);
  // Corners on one line give a zero cross product, which has no direction; the fixed normal avoids
  // dividing by zero or storing a NaN.
  if (len == 0 || !std::isfinite(len)) {
    nx = 1, ny = 0, nz = 0;
    return;
  }
  nx = x / len, ny = y / len, nz = z / len;
}

static double distance(const BVertex *a, const BVertex *b) {
  double dx = a->x - b->x, dy = a->y - b->y, dz = a->z - b->z;
  return std::sqrt(dx * dx + dy * dy + dz * dz);
}

double BFace::area() const {
  double a = distance(k1, k2), b = distance(k2, k3), c = distance(k3, k1);
  // s is half the perimeter. Sides 3, 4 and 5 give s = 6 and sqrt(6 * 3 * 2 * 1) = 6.
  double s = (a + b + c) / 2;
  return std::sqrt(s * (s - a) * (s - b) * (s - c));
}

double BFace::thickness() const {
  double ax = k2->x - k1->x, ay = k2->y - k1->y, az = k2->z - k1->z;
  double bx = k3->x - k1->x, by = k3->y - k1->y, bz = k3->z - k1->z;
  // The length of this cross product is twice the area, which is also longest side times height,
  // so dividing by the longest side leaves the height. For sides 3, 4 and 5 that is 12 / 5 = 2.4.
  double x = ay * bz - az * by, y = az * bx - ax * bz, z = ax * by - ay * bx;
  double longest = std::max({distance(k1, k2), distance(k2, k3), distance(k3, k1)});
  return longest > 0 ? std::sqrt(x * x + y * y + z * z) / longest : 0;
}

void BFace::dump() const {
  std::printf("Face %p\n", (const void *)this);
  std::printf("  v1 %10.15g %10.15g %10.15g\n", k1->x, k1->y, k1->z);
  std::printf("  v2 %10.15g %10.15g %10.15g\n", k2->x, k2->y, k2->z);
  std::printf("  v3 %10.15g %10.15g %10.15g\n", k3->x, k3->y, k3->z);
}

// ---------------------------------------------------------------- lines

BLine BLine::make(double px, double py, double pz, double dx, double dy, double dz) {
  BLine l;
  l.px = px, l.py = py, l.pz = pz;
  double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  // A zero direction stays zero; plane_intersection then treats the line as parallel to every
  // plane.
  if (len > 0) dx /= len, dy /= len, dz /= len;
  l.dx = dx, l.dy = dy, l.dz = dz;
  return l;
}

double BLine::distance(double x, double y, double z) const {
  double vx = x - px, vy = y - py, vz = z - pz;
  double len = std::sqrt(vx * vx + vy * vy + vz * vz);
  double ux = 1, uy = 0, uz = 0;
  if (len > 0) ux = vx / len, uy = vy / len, uz = vz / len;
  // Only the sign comes from the direction; the size is the plain distance between the points. The
  // result therefore stays right for a ray whose direction is no longer exactly unit length. At
  // the line's own point it is zero.
  return ux * dx + uy * dy + uz * dz < 0 ? -len : len;
}

bool BLine::plane_intersection(const double n[3], const double c[3], double out[3], double eps) const {
  double den = n[0] * dx + n[1] * dy + n[2] * dz;
  // num is the line point's height above the plane, scaled by the length of n, and den is how fast
  // that height changes along the line.
  double num = n[0] * px + n[1] * py + n[2] * pz - (n[0] * c[0] + n[1] * c[1] + n[2] * c[2]);
  if (std::fabs(den) < kTolerance) {
    if (std::fabs(num) < eps) {
      // The whole line lies in the plane, so no single crossing exists and the line's own point is
      // given. Callers that must tell this case apart have to compare the normal with the
      // direction themselves.
      out[0] = px, out[1] = py, out[2] = pz;
      return true;
    }
    return false;
  }
  // The step is subtracted because num is measured from the plane to the point. With n = (0, 0,
  // 1), the plane at z = 2, the point at z = 5 and direction (0, 0, -1), den = -1, num = 3, t =
  // -3, and z becomes 5 - 3 = 2.
  double t = num / den;
  out[0] = px - t * dx, out[1] = py - t * dy, out[2] = pz - t * dz;
  return true;
}

void BLine::dump() const {
  std::printf("BLine point %10.15g %10.15g %10.15g, dir  %10.15g %10.15g %10.15g\n", px, py, pz,
              dx, dy, dz);
}

void BSegment::dump() const {
  const BVertex zero{0, 0, 0, 0};
  // Either end may have no vertex; zeros are printed in its place.
  const BVertex *s = start_vertex ? start_vertex : &zero, *e = end_vertex ? end_vertex : &zero;
  std::printf(
      "BSegment startDist %10.15g  endDist %10.15g  type %d %d %d  startvertex %10.15g %10.15g "
      "%10.15g endvertex %10.15g %10.15g %10.15g  startpos %10.15g %10.15g %10.15g  endpos "
      "%10.15g %10.15g %10.15g\n",
      start_dist, end_dist, start_type, middle_type, end_type, s->x, s->y, s->z, e->x, e->y, e->z,
      start_pos[0], start_pos[1], start_pos[2], end_pos[0], end_pos[1], end_pos[2]);
  line.dump();
}

// ---------------------------------------------------------------- vertex grid

int64_t VertexGrid::cell(double c) const {
  // floor, not truncation, keeps cells the same width across zero: with side 1/1024, 0.0015 falls
  // in cell 1 and -0.0005 in cell -1.
  double f = std::floor(c / side_);
  if (!(f > -4e18 && f < 4e18)) return 0;  // NaN and far-off values share one cell
  return (int64_t)f;
}

uint64_t VertexGrid::key(int64_t x, int64_t y, int64_t z) {
  // Unsigned arithmetic wraps by definition, so any cell numbers are allowed. Two cells may get
  // the same key and then share a chain; that costs time but not correctness, since find compares
  // real positions.
  uint64_t h = (uint64_t)x * 0x9E3779B97F4A7C15ull;
  h ^= (uint64_t)y * 0xC2B2AE3D27D4EB4Full + (h << 6) + (h >> 2);
  h ^= (uint64_t)z * 0x165667B19E3779F9ull + (h << 6) + (h >> 2);
  return h;
}

size_t VertexGrid::slot(uint64_t k) const {
  // The mask works only for a power-of-two size, which grow keeps to. The probe ends because add
  // leaves at least half of the slots empty. The table must not be empty here.
  const size_t mask = keys_.size() - 1;
  size_t at = (size_t)((k ^ (k >> 29)) * 0xBF58476D1CE4E5B9ull >> 20) & mask;
  while (heads_[at] >= 0 && keys_[at] != k) at = (at + 1) & mask;
  return at;
}

void VertexGrid::grow() {
  std::vector<uint64_t> keys;
  std::vector<int> heads;
  keys.swap(keys_);
  heads.swap(heads_);
  // Sizes run 64, 128, 256 and so on. The old arrays were swapped out first, so that slot below
  // searches the new table.
  const size_t size = std::max<size_t>(64, 2 * keys.size());
  keys_.assign(size, 0);
  // Emptiness is told by the head, not the key: cell (0, 0, 0) has the valid key 0. The links in
  // next_ go by vertex index, so the chains survive the move untouched.
  heads_.assign(size, -1);
  for (size_t i = 0; i < keys.size(); i++)
    if (heads[i] >= 0) {
      size_t at = slot(keys[i]);
      keys_[at] = keys[i];
      heads_[at] = heads[i];
    }
}

void VertexGrid::reset(double side) {
  // The vertices themselves are not kept here, so the caller must add them all again before find
  // can see them.
  keys_.clear();
  heads_.clear();
  next_.clear();
  used_ = 0;
  side_ = side;
}

void VertexGrid::add(const BVertex *v, int index) {
  // Growing comes before the slot is looked up, as it moves every slot. With 64 slots, 32 cells
  // fit; the next add sees 2 * 33 > 64 and doubles the table.
  if (2 * (used_ + 1) > keys_.size()) grow();
  const uint64_t k = key(cell(v->x), cell(v->y), cell(v->z));
  const size_t at = slot(k);
  if (heads_[at] < 0) keys_[at] = k, used_++;
  if ((size_t)index >= next_.size()) next_.resize((size_t)index + 1, -1);
  // The new vertex goes in front of its cell's chain. Add an index only once between resets: a
  // repeat could link the vertex to itself, and the walk in find would not end.
  next_[(size_t)index] = heads_[at];
  heads_[at] = index;
}

int VertexGrid::find(const std::vector<BVertex *> &vertices, double x, double y, double z,
                     double eps) const {
  // Without slots, the mask in slot would be meaningless.
  if (keys_.empty()) return -1;
  // An equal position lies in a cell of the position moved by at most eps
  // on each axis.
  const int64_t x0 = cell(x - eps), x1 = cell(x + eps), y0 = cell(y - eps), y1 = cell(y + eps);
  const int64_t z0 = cell(z - eps), z1 = cell(z + eps);
  int best = -1;
  // As long as 2 * eps is below the cell side, this visits at most two cells per axis, eight in
  // all. A larger eps still works but visits more.
  for (int64_t i = x0; i <= x1; i++)
    for (int64_t j = y0; j <= y1; j++)
      for (int64_t k = z0; k <= z1; k++) {
        // For a cell without vertices this is an empty slot, whose head of -1 skips the loop.
        const size_t at = slot(key(i, j, k));
        // The chain runs from the latest vertex to the earliest: the last
        // equal one met is the first in order.
        for (int index = heads_[at]; index >= 0; index = next_[(size_t)index]) {
          const BVertex *v = vertices[(size_t)index];
          if (std::fabs(v->x - x) < eps && std::fabs(v->y - y) < eps && std::fabs(v->z - z) < eps)
            if (best < 0 || index < best) best = index;
        }
      }
  return best;
}

// ---------------------------------------------------------------- solids

BSolid::~BSolid() {
  for (BVertex *v : vertices) delete v;
  // Faces only point to their vertices and have no destructor that reads them, so the order is
  // free. A face must be in faces or retired, not both, or it would be deleted twice.
  for (BFace *f : faces) delete f;
  for (BFace *f : retired) delete f;
}

BVertex *BSolid::add_vertex(double x, double y, double z, int status) {
  int found = grid.find(vertices, x, y, z, join);
  if (found >= 0) {
    BVertex *v = vertices[found];
    // The vertex found keeps its own position and only its status is replaced, which every face
    // sharing it sees. A status outside 1 to 4 leaves the old one.
    if (status >= V_UNKNOWN && status <= V_BOUNDARY) v->status = status;
    return v;
  }
  BVertex *v = new BVertex{x, y, z, status};
  vertices.push_back(v);
  // The grid index must be the vertex's place in the array, because find uses it to look the
  // vertex up.
  grid.add(v, (int)vertices.size() - 1);
  return v;
}

BFace *BSolid::make_face(BVertex *a, BVertex *b, BVertex *c, Surface *source, double eps) {
  if (same_vertex(a, b, eps) || same_vertex(b, c, eps) || same_vertex(a, c, eps)) return nullptr;
  BFace *f = new BFace;
  f->k1 = a, f->k2 = b, f->k3 = c;
  f->source = source;
  f->bound.set_first(a->x, a->y, a->z);
  f->bound.grow(b->x, b->y, b->z);
  f->bound.grow(c->x, c->y, c->z);
  f->compute_normal();
  // Corners can be well apart and still nearly in line: (0, 0, 0), (1, 0, 0) and (0.5, 1e-9, 0)
  // pass the test above but are only 1e-9 thick. The negated comparison also turns away a NaN
  // thickness.
  if (!(f->thickness() > eps)) {
    delete f;
    return nullptr;
  }
  return f;
}

void BSolid::compute_bound() {
  if (vertices.empty()) {
    std::printf("BBound::BBound no vertices!\n");
    // Drops any earlier box. The bound is worked out only here; add_vertex does not update it.
    bound.clear();
    return;
  }
  bound.set_first(vertices[0]->x, vertices[0]->y, vertices[0]->z);
  for (size_t i = 1; i < vertices.size(); i++)
    bound.grow(vertices[i]->x, vertices[i]->y, vertices[i]->z);
}

BSolid *build_solid(QBObject *object) {
  BSolid *s = new BSolid;
  int n = 0;
  for (listitem *l = object->geom.vertexlist; l; l = l->next, n++) {
    Vertex *v = (Vertex *)l->data;
    // Model vertices are appended as they are, even when two share a position.
    s->vertices.push_back(new BVertex{v->x, v->y, v->z, V_UNKNOWN});
    s->grid.add(s->vertices.back(), n);
    // The index ties model and solid together: the surface loop below uses it to find the solid's
    // vertex for each corner, so all vertices must be numbered first.
    v->index = n;
  }
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *surface = (Surface *)l->data;
    if (surface->type != SURFACE_POLYGON) continue;
    surface->index = 0;
    if (surface->numvert == 3) {
      // A triangle is its own triangulation (a flat one gives no face).
      Vertex *c[3];
      int k = 0;
      for (listitem *sv = surface->svlist; sv && k < 3; sv = sv->next) c[k++] = ((SVertex *)sv->data)->vertex;
      BFace *f = BSolid::make_face(s->vertices[c[0]->index], s->vertices[c[1]->index],
                                   s->vertices[c[2]->index], surface);
      if (f) s->faces.push_back(f);
      continue;
    }
    // The faces get the model surface as their source, not the triangle, since the triangle list
    // is freed after the loop.
    listitem *triangles = surface_get_triangulations(surface);
    for (listitem *t = triangles; t; t = t->next) {
      Surface *tri = (Surface *)t->data;
      if (tri->numvert != 3) continue;
      Vertex *c[3];
      int k = 0;
      for (listitem *sv = tri->svlist; sv && k < 3; sv = sv->next) c[k++] = ((SVertex *)sv->data)->vertex;
      BFace *f = BSolid::make_face(s->vertices[c[0]->index], s->vertices[c[1]->index],
                                   s->vertices[c[2]->index], surface);
      if (f) s->faces.push_back(f);
    }
    qb_surfacelist_free(&triangles);
  }
  // set_join_distance reads this box, so it must be ready before the solid is handed out.
  s->compute_bound();
  return s;
}

void set_join_distance(BSolid *a, BSolid *b, double scale) {
  // Both solids share one size, so they get equal tolerances. With a largest coordinate of 1,000
  // and scale 1, join is 1.2e-4 and eps is 1e-6; scale affects only join.
  double largest = 0;
  for (const BSolid *s : {a, b})
    for (double c : {s->bound.xmax, s->bound.xmin, s->bound.ymax, s->bound.ymin, s->bound.zmax,
                     s->bound.zmin})
      largest = std::max(largest, std::fabs(c));
  // A float step is 2^-23 of the coordinate's power of two: about 1.2e-7 of
  // the largest coordinate covers one step either way.
  const double join = std::max(kTolerance, 1.2e-7 * largest) * scale;
  // The tolerance of lengths stays 1e-8 up to 10 units out, and grows with
  // the coordinates past that (1e-6 at 1,000 units, still well below the
  // join distance).
  const double eps = std::max(kTolerance, 1e-9 * largest);
  for (BSolid *s : {a, b}) {
    s->join = join;
    s->eps = eps;
    // Cells of at least four times the join distance: a look-up meets at
    // most two per axis.
    const double side = std::max(1.0 / 1024, 4 * join);
    // The grid is rebuilt only when the side changes. At scale 1 the side stays 1/1024 up to about
    // 2,000 units; at 10,000 join is 1.2e-3 and the side becomes 4.8e-3.
    if (side == s->grid.side()) continue;
    s->grid.reset(side);
    for (size_t i = 0; i < s->vertices.size(); i++) s->grid.add(s->vertices[i], (int)i);
  }
}

// ---------------------------------------------------------------- marking

// The box of the vertices the function yields in turn (null at the end);
// plain maximum and minimum per axis.
template <typename Next>
static BBound box_of(Next next) {
  BBound b;
  bool first = true;
  for (Vertex *v = next(); v; v = next()) {
    if (first) {
      b.set_first(v->x, v->y, v->z);
      first = false;
    } else {
      // The casts give std::max and std::min two arguments of one type, which they need.
      b.xmax = std::max(b.xmax, (double)v->x), b.xmin = std::min(b.xmin, (double)v->x);
      b.ymax = std::max(b.ymax, (double)v->y), b.ymin = std::min(b.ymin, (double)v->y);
      b.zmax = std::max(b.zmax, (double)v->z), b.zmin = std::min(b.zmin, (double)v->z);
    }
  }
  return b;
}

static BBound surface_box(Surface *s) {
  listitem *l = s->svlist;
  return box_of([&]() -> Vertex * {
    if (!l) return nullptr;
    Vertex *v = ((SVertex *)l->data)->vertex;
    // l is captured by reference, so each call moves on to the next corner.
    l = l->next;
    return v;
  });
}

static BBound object_box(QBObject *o) {
  if (!o->geom.vertexlist) std::printf("no vertices\n");
  listitem *l = o->geom.vertexlist;
  return box_of([&]() -> Vertex * {
    if (!l) return nullptr;
    Vertex *v = (Vertex *)l->data;
    l = l->next;
    return v;
  });
}

void mark_candidate_surfaces(QBObject *a, QBObject *b) {
  std::vector<Surface *> as, bs;
  std::vector<BBound> aboxes, bboxes;
  for (listitem *l = a->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    // Old marks are cleared on both objects before any are set, so none are left from an earlier
    // run.
    s->flags &= ~SURFACE_MARKED;
    as.push_back(s);
    aboxes.push_back(surface_box(s));
  }
  for (listitem *l = b->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    s->flags &= ~SURFACE_MARKED;
    // bs and bboxes are filled in step, so a box index from the tree is also the index of its
    // surface.
    bs.push_back(s);
    bboxes.push_back(surface_box(s));
  }
  BBound bbox = object_box(b);
  // A tree over B's surface boxes finds the same overlapping pairs as
  // testing every pair, so the marks come out the same.
  BoxTree tree(bboxes);
  std::vector<int> hits;
  for (size_t i = 0; i < as.size(); i++) {
    // A surface clear of B's whole box cannot meet any of its surfaces, which saves the tree
    // query.
    if (!aboxes[i].overlaps(bbox)) continue;
    // query appends, so hits of the surface before must go first.
    hits.clear();
    tree.query(aboxes[i], hits);
    if (hits.empty()) continue;
    as[i]->flags |= SURFACE_MARKED;
    // A surface of B may be hit by several of A's; setting the bit again changes nothing.
    for (int j : hits) bs[j]->flags |= SURFACE_MARKED;
  }
}

}  // namespace boolean_op
