// Splitting the faces of one boolean solid along the faces of the other, so
// that afterwards no face of either crosses a face of the other. Each pair of
// faces whose planes cut both faces gives two segments on the line where the
// planes meet; the part of the face's segment inside the other's segment
// breaks the face into two to five triangles.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <cstdio>
#include <vector>

#include "model/feedback.h"
#include "quib/messages.h"
#include "quib/vertex.h"
#include "shapes/booleans/box_tree.h"
#include "shapes/booleans/bsolid.h"

namespace boolean_op {

namespace {

int sign_of(double d, double eps) { return d > eps ? 1 : (d < -eps ? -1 : 0); }

// The progress bar takes ints; the pair count of big solids does not fit.
void tick(int64_t total, int64_t done) {
  while (total > INT32_MAX) total >>= 1, done >>= 1;
  set_progress_bar_tick((int)total, (int)done);
}

// The second end found becomes the start when it lies before the first.
void order_ends(BSegment &s) {
  if (s.start_dist <= s.end_dist) return;
  std::swap(s.start_dist, s.end_dist);
  std::swap(s.start_type, s.end_type);
  std::swap(s.start_vertex, s.end_vertex);
  for (int k = 0; k < 3; k++) std::swap(s.start_pos[k], s.end_pos[k]);
}

void set_vertex(BSegment &s, BVertex *v) {
  if (s.ends >= 2) return;
  double d = s.line.distance(v->x, v->y, v->z);
  if (s.ends == 0) {
    s.start_vertex = v;
    s.start_type = END_VERTEX;
    s.start_dist = d;
    s.start_pos[0] = v->x, s.start_pos[1] = v->y, s.start_pos[2] = v->z;
    s.ends = 1;
    return;
  }
  s.end_vertex = v;
  s.end_type = END_VERTEX;
  s.end_dist = d;
  s.end_pos[0] = v->x, s.end_pos[1] = v->y, s.end_pos[2] = v->z;
  if (s.start_vertex == s.end_vertex)
    s.middle_type = END_VERTEX;
  else if (s.start_type == END_VERTEX)
    s.middle_type = END_EDGE;
  s.ends = 2;
  order_ends(s);
}

void set_edge(BSegment &s, BVertex *v1, BVertex *v2) {
  if (s.ends >= 2) return;
  BLine edge = BLine::make(v1->x, v1->y, v1->z, v2->x - v1->x, v2->y - v1->y, v2->z - v1->z);
  double pos[3];
  if (!lines_intersection(s.line, edge, pos)) {
    s.unusable = true;
    pos[0] = pos[1] = pos[2] = 0;
  }
  double d = s.line.distance(pos[0], pos[1], pos[2]);
  if (s.ends == 0) {
    s.start_vertex = v1;
    s.start_type = END_EDGE;
    s.start_dist = d;
    for (int k = 0; k < 3; k++) s.start_pos[k] = pos[k];
    s.middle_type = END_FACE;
    s.ends = 1;
    return;
  }
  s.end_vertex = v1;
  s.end_type = END_EDGE;
  s.end_dist = d;
  for (int k = 0; k < 3; k++) s.end_pos[k] = pos[k];
  s.middle_type = END_FACE;
  s.ends = 2;
  order_ends(s);
}

bool segments_overlap(const BSegment &a, const BSegment &b, double eps) {
  return a.end_dist >= b.start_dist + eps && b.end_dist >= a.start_dist + eps;
}

// The corners of face f rotated so that `first` (1, 2 or 3) leads.
struct Corners {
  BVertex *a, *b, *c;
};
Corners rotated(const BFace *f, int first) {
  if (first == 1) return {f->k1, f->k2, f->k3};
  if (first == 2) return {f->k2, f->k3, f->k1};
  return {f->k3, f->k1, f->k2};
}
// The corner of f equal to v: k1 first, then k2, else k3.
int corner_of(const BFace *f, const BVertex *v, double eps) {
  if (same_vertex(f->k1, v, eps)) return 1;
  if (same_vertex(f->k2, v, eps)) return 2;
  return 3;
}

// Makes all the triangles, or none (null when one is refused).
bool make_all(const BSolid *s, BFace *f, std::initializer_list<Corners> triangles, BFace **made,
              int *count) {
  int n = 0;
  for (const Corners &t : triangles) {
    BFace *g = BSolid::make_face(t.a, t.b, t.c, f->source, s->eps);
    if (!g) {
      for (int k = 0; k < n; k++) delete made[k];
      return false;
    }
    made[n++] = g;
  }
  *count = n;
  return true;
}

void put_in_place(BSolid *s, int i, BFace **made, int n) {
  s->retired.push_back(s->faces[i]);
  s->faces.erase(s->faces.begin() + i);
  for (int k = 0; k < n; k++) {
    made[k]->born = ++s->births;
    s->faces.push_back(made[k]);
  }
}

// The edge of f (1: k1-k2, 2: k2-k3, 3: k3-k1) that v lies on within the
// solid's join distance, between its ends; 0 when none. Such a point is on
// the edge: the face beside the edge, cut through the same point, takes it
// for a point of that edge, so three pieces around it here would leave a
// sliver along the edge that the face beside it does not share.
int edge_near(const BSolid *s, const BFace *f, const BVertex *v) {
  const double near2 = s->join * s->join;
  for (int e = 1; e <= 3; e++) {
    Corners k = rotated(f, e);
    double ab[3] = {k.b->x - k.a->x, k.b->y - k.a->y, k.b->z - k.a->z};
    double av[3] = {v->x - k.a->x, v->y - k.a->y, v->z - k.a->z};
    double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    if (!(len2 > 0)) continue;
    double t = (av[0] * ab[0] + av[1] * ab[1] + av[2] * ab[2]) / len2;
    if (!(t > 0 && t < 1)) continue;
    double off[3] = {av[0] - t * ab[0], av[1] - t * ab[1], av[2] - t * ab[2]};
    if (off[0] * off[0] + off[1] * off[1] + off[2] * off[2] < near2) return e;
  }
  return 0;
}

// When the break of the table is refused because a point that it takes for
// inside the face lies on one of its edges (or the other way round), the
// point is put in on its own: across the edge it lies on, or in three
// around it. The pieces are cut again when the loop comes to them, so the
// cut goes on instead of leaving the face whole (and the seam open).
bool put_point_in(BSolid *s, int i, BVertex *v) {
  BFace *f = s->faces[i];
  if (same_vertex(v, f->k1, s->eps) || same_vertex(v, f->k2, s->eps) || same_vertex(v, f->k3, s->eps))
    return false;
  // Only points on the face's plane and within it (tolerance included). A
  // point joined to a vertex lies up to the join distance from where it was
  // worked out: far from the origin, where that distance is many times
  // 1e-8, a point up to half of it off the plane may go in across an edge
  // (into pieces not thinner than a quarter of it: thinner ones, bent out
  // of the plane, were cut again and again, each cut making the last
  // piece anew).
  const double off_plane = std::fabs(f->plane_distance(v->x, v->y, v->z));
  if (off_plane > std::max(kTolerance, s->join / 2)) return false;
  BFace *made[5];
  int n = 0;
  if (!edge_near(s, f, v) && off_plane <= kTolerance &&
      make_all(s, f, {{f->k1, f->k2, v}, {f->k2, f->k3, v}, {f->k3, f->k1, v}}, made, &n)) {
    // Inside only when all three face the same way as the face.
    bool inside = true;
    for (int k = 0; k < n; k++)
      if (made[k]->nx * f->nx + made[k]->ny * f->ny + made[k]->nz * f->nz < 0.5) inside = false;
    if (inside) {
      put_in_place(s, i, made, n);
      return true;
    }
    for (int k = 0; k < n; k++) delete made[k];
  }
  for (int e = 1; e <= 3; e++) {
    Corners k = rotated(f, e);
    // On edge (a, b): the two halves face the face's way.
    double ab[3] = {k.b->x - k.a->x, k.b->y - k.a->y, k.b->z - k.a->z};
    double av[3] = {v->x - k.a->x, v->y - k.a->y, v->z - k.a->z};
    double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    double t = (av[0] * ab[0] + av[1] * ab[1] + av[2] * ab[2]) / len2;
    if (!(t > 0 && t < 1)) continue;
    double off[3] = {av[0] - t * ab[0], av[1] - t * ab[1], av[2] - t * ab[2]};
    // Within 1e-6 of the edge, or within the join distance on a model where
    // that is larger (see edge_near).
    const double near = std::max(100 * kTolerance, s->join);
    if (off[0] * off[0] + off[1] * off[1] + off[2] * off[2] > near * near) continue;
    if (!make_all(s, f, {{k.a, v, k.c}, {v, k.b, k.c}}, made, &n)) continue;
    bool facing = true;
    for (int m = 0; m < n; m++)
      if (made[m]->nx * f->nx + made[m]->ny * f->ny + made[m]->nz * f->nz < 0.5 ||
          (off_plane > kTolerance && !(made[m]->thickness() > s->join / 4)))
        facing = false;
    if (facing) {
      put_in_place(s, i, made, n);
      return true;
    }
    for (int m = 0; m < n; m++) delete made[m];
  }
  return false;
}

// Replaces face i by the triangles (all or nothing); when they are refused,
// puts in the first of the points that can be put in on its own. Pieces
// must be thicker than twice the join distance and face the face's way: a
// point worked out from the other solid's faces and joined to a vertex a
// few float steps away can lie on an edge of the face or a hair beyond it,
// and a piece along that edge would be a sliver that the face beside the
// edge does not share (or one folded over its neighbour); such a point goes
// in on its own, across the edge it lies on.
void replace_face(BSolid *s, int i, std::initializer_list<Corners> triangles,
                  std::initializer_list<BVertex *> points) {
  BFace *made[5];
  int n = 0;
  BFace *f = s->faces[i];
  if (make_all(s, f, triangles, made, &n)) {
    bool sound = true;
    for (int k = 0; k < n && sound; k++)
      sound = made[k]->thickness() > 2 * s->join &&
              made[k]->nx * f->nx + made[k]->ny * f->ny + made[k]->nz * f->nz >= 0.5;
    if (sound) {
      put_in_place(s, i, made, n);
      return;
    }
    for (int k = 0; k < n; k++) delete made[k];
  }
  for (BVertex *v : points)
    if (put_point_in(s, i, v)) return;
}

BVertex *point(BSolid *s, const double p[3]) { return s->add_vertex(p[0], p[1], p[2], V_BOUNDARY); }

void break_two(BSolid *s, int i, int first, const double pos[3]) {
  Corners k = rotated(s->faces[i], first);
  BVertex *p = point(s, pos);
  replace_face(s, i, {{k.a, p, k.c}, {p, k.b, k.c}}, {p});
}

void break_three_by_edge(BSolid *s, int i, int edge, const double pp[3], const double qp[3]) {
  Corners k = rotated(s->faces[i], edge);
  BVertex *p = point(s, pp), *q = point(s, qp);
  replace_face(s, i, {{k.a, p, k.c}, {p, q, k.c}, {q, k.b, k.c}}, {p, q});
}

void break_three_around(BSolid *s, int i, int first, const double pos[3]) {
  Corners k = rotated(s->faces[i], first);
  BVertex *p = point(s, pos);
  if (int e = edge_near(s, s->faces[i], p)) {
    // On an edge after all (see edge_near): two pieces across it.
    Corners m = rotated(s->faces[i], e);
    replace_face(s, i, {{m.a, p, m.c}, {p, m.b, m.c}}, {p});
    return;
  }
  replace_face(s, i, {{k.a, k.b, p}, {k.b, k.c, p}, {k.c, k.a, p}}, {p});
}

void break_three_two_corners(BSolid *s, int i, const BVertex *sv, const BVertex *ev,
                             const double pp[3], const double qp[3]) {
  const BFace *f = s->faces[i];
  BVertex *k1 = f->k1, *k2 = f->k2, *k3 = f->k3;
  BVertex *a, *b, *c;
  bool e_follows_s;
  if (same_vertex(sv, k1, s->eps) && same_vertex(ev, k2, s->eps)) a = k1, b = k2, c = k3, e_follows_s = true;
  else if (same_vertex(sv, k2, s->eps) && same_vertex(ev, k1, s->eps)) a = k1, b = k2, c = k3, e_follows_s = false;
  else if (same_vertex(sv, k2, s->eps) && same_vertex(ev, k3, s->eps)) a = k2, b = k3, c = k1, e_follows_s = true;
  else if (same_vertex(sv, k3, s->eps) && same_vertex(ev, k2, s->eps)) a = k2, b = k3, c = k1, e_follows_s = false;
  else if (same_vertex(sv, k3, s->eps) && same_vertex(ev, k1, s->eps)) a = k3, b = k1, c = k2, e_follows_s = true;
  else a = k3, b = k1, c = k2, e_follows_s = false;  // (k1, k3)
  BVertex *p = point(s, pp), *q = point(s, qp);
  if (e_follows_s)
    replace_face(s, i, {{a, p, q}, {a, q, c}, {p, b, q}}, {p, q});
  else
    replace_face(s, i, {{a, q, p}, {a, p, c}, {q, b, p}}, {p, q});
}

void break_four(BSolid *s, int i, int first, const double pp[3], const double qp[3]) {
  Corners k = rotated(s->faces[i], first);
  BVertex *p = point(s, pp), *q = point(s, qp);
  replace_face(s, i, {{k.a, p, q}, {p, k.b, q}, {k.b, k.c, q}, {k.c, k.a, q}}, {p, q});
}

void break_five(BSolid *s, int i, int first, const double pp[3], const double qp[3]) {
  Corners k = rotated(s->faces[i], first);
  BVertex *p = point(s, pp), *q = point(s, qp);
  replace_face(s, i, {{k.b, k.c, p}, {k.b, p, q}, {k.c, q, p}, {k.b, q, k.a}, {k.c, k.a, q}}, {p, q});
}

double dist3(const BVertex *v, const double p[3]) {
  double x = v->x - p[0], y = v->y - p[1], z = v->z - p[2];
  return std::sqrt(x * x + y * y + z * z);
}

void break_face_to_face(BSolid *s, int i, const double sp[3], const double ep[3]) {
  const BFace *f = s->faces[i];
  if (same_position(sp[0], sp[1], sp[2], ep[0], ep[1], ep[2], s->eps)) {
    break_three_around(s, i, 1, sp);
    return;
  }
  double d[3] = {sp[0] - ep[0], sp[1] - ep[1], sp[2] - ep[2]};
  const BVertex *k[3] = {f->k1, f->k2, f->k3};
  double score[3];
  for (int c = 0; c < 3; c++) {
    double u[3] = {ep[0] - k[c]->x, ep[1] - k[c]->y, ep[2] - k[c]->z};
    double len = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    if (len > 0) u[0] /= len, u[1] /= len, u[2] /= len;
    else u[0] = 1, u[1] = u[2] = 0;
    score[c] = std::fabs(d[0] * u[0] + d[1] * u[1] + d[2] * u[2]);
  }
  int lined;
  if (score[0] > score[1] && score[0] > score[2]) lined = 1;
  else if (score[1] > score[2] && score[1] > score[0]) lined = 2;
  else lined = 3;
  const BVertex *corner = k[lined - 1];
  if (dist3(corner, sp) > dist3(corner, ep))
    break_five(s, i, lined, sp, ep);
  else
    break_five(s, i, lined, ep, sp);
}

bool same_face(const BFace *f, const BFace *g, double eps) {
  const BVertex *a[3] = {f->k1, f->k2, f->k3}, *b[3] = {g->k1, g->k2, g->k3};
  for (int shift = 0; shift < 3; shift++) {
    bool all = true;
    for (int c = 0; c < 3 && all; c++) all = same_vertex(a[c], b[(c + shift) % 3], eps);
    if (all) return true;
  }
  return false;
}

// A plane that crosses face f where the face is thinner than eps (near the
// tip of a sliver) cuts both edges at its lone corner within eps of each
// other: the face's segment is a point, and no segment of the other face
// overlaps it by eps, though the other face passes through it. Faces
// beside those edges are cut there and meet in one point; the face keeps
// its lone corner across the plane and leaves them a T on each edge (an
// open seam, and a corner status from beyond the plane). When the other
// face's segment takes the point in, the lone corner moves to the point:
// the tip dropped is thinner than eps, and the two faces beside it share
// its edge. True when the face was replaced.
bool cut_off_tip(BSolid *s, int i, const BSegment &s1, const BSegment &s2, int a1, int a2, int a3) {
  if (s1.unusable || s2.unusable) return false;
  if (s1.start_type != END_EDGE || s1.end_type != END_EDGE || s1.middle_type != END_FACE) return false;
  if (!(s1.end_dist - s1.start_dist < s->eps)) return false;
  if (!(s2.start_dist <= s1.start_dist + s->eps && s2.end_dist >= s1.end_dist - s->eps)) return false;
  // Both ends on edges: no corner on the plane, one alone on its side.
  const int lone = a2 == a3 ? 1 : (a1 == a3 ? 2 : 3);
  BFace *f = s->faces[i];
  Corners k = rotated(f, lone);
  // The piece is tried on the point as worked out, then on the vertex it
  // joins; a refused piece leaves no new vertex behind.
  double mid[3];
  for (int c = 0; c < 3; c++) mid[c] = (s1.start_pos[c] + s1.end_pos[c]) / 2;
  BVertex at{mid[0], mid[1], mid[2], V_BOUNDARY};
  auto piece = [&](BVertex *p) -> BFace * {
    if (same_vertex(p, k.a, s->eps) || same_vertex(p, k.b, s->eps) || same_vertex(p, k.c, s->eps)) return nullptr;
    BFace *g = BSolid::make_face(p, k.b, k.c, f->source, s->eps);
    if (g && (!(g->thickness() > 2 * s->join) || g->nx * f->nx + g->ny * f->ny + g->nz * f->nz < 0.5)) {
      delete g;
      g = nullptr;
    }
    return g;
  };
  BFace *g = piece(&at);
  if (!g) return false;
  delete g;
  BFace *made[1] = {piece(point(s, mid))};
  if (!made[0]) return false;
  const int n = 1;
  put_in_place(s, i, made, n);
  return true;
}

}  // namespace

bool lines_intersection(const BLine &l, const BLine &m, double out[3]) {
  const double px = l.px, py = l.py, pz = l.pz, dx = l.dx, dy = l.dy, dz = l.dz;
  const double qx = m.px, qy = m.py, qz = m.pz, ex = m.dx, ey = m.dy, ez = m.dz;
  double t, den;
  if (std::fabs(den = dy * ex - dx * ey) > kTolerance)
    t = (qy * ex - ex * py + ey * px - qx * ey) / den;
  else if (std::fabs(den = dz * ex - dx * ez) > kTolerance)
    t = -(ez * qx - ez * px + ex * pz - qz * ex) / den;
  else if (std::fabs(den = dy * ez - dz * ey) > kTolerance)
    t = (ey * pz - qz * ey - ez * py + ez * qy) / den;
  else
    return false;
  out[0] = px + t * dx, out[1] = py + t * dy, out[2] = pz + t * dz;
  return true;
}

BLine faces_line(const BFace *f1, const BFace *f2) {
  const double ux = f1->nx, uy = f1->ny, uz = f1->nz, wx = f2->nx, wy = f2->ny, wz = f2->nz;
  double dx = uy * wz - uz * wy, dy = uz * wx - ux * wz, dz = ux * wy - uy * wx;
  if (std::isnan(dx)) dx = 0;
  if (std::isnan(dy)) dy = 0;
  if (std::isnan(dz)) dz = 0;
  BLine l;
  l.dx = dx, l.dy = dy, l.dz = dz;
  l.px = l.py = l.pz = 0;
  double len = std::sqrt(dx * dx + dy * dy + dz * dz);
  if (len < kTolerance) return l;
  double d1 = -(ux * f1->k1->x + uy * f1->k1->y + uz * f1->k1->z);
  double d2 = -(wx * f2->k1->x + wy * f2->k1->y + wz * f2->k1->z);
  if (std::fabs(dx) > kTolerance) {
    l.px = 0, l.py = (d2 * uz - d1 * wz) / dx, l.pz = (d1 * wy - d2 * uy) / dx;
  } else if (std::fabs(dy) > kTolerance) {
    l.px = (d1 * wz - d2 * uz) / dy, l.py = 0, l.pz = (d2 * ux - d1 * wx) / dy;
  } else {
    l.px = (d2 * uy - d1 * wy) / dz, l.py = (d1 * wx - d2 * ux) / dz, l.pz = 0;
  }
  l.dx = dx / len, l.dy = dy / len, l.dz = dz / len;
  return l;
}

BSegment face_segment(const BFace *f, const BLine &l, int s1, int s2, int s3) {
  BSegment s;
  s.line = l;
  if (s1 == 0) {
    set_vertex(s, f->k1);
    if (s2 == s3) set_vertex(s, f->k1);
  }
  if (s2 == 0) {
    set_vertex(s, f->k2);
    if (s1 == s3) set_vertex(s, f->k2);
  }
  if (s3 == 0) {
    set_vertex(s, f->k3);
    if (s1 == s2) set_vertex(s, f->k3);
  }
  if (s.ends < 2) {
    if (s1 * s2 == -1) set_edge(s, f->k1, f->k2);
    if (s2 * s3 == -1) set_edge(s, f->k2, f->k3);
    if (s3 * s1 == -1) set_edge(s, f->k3, f->k1);
  }
  return s;
}

void split_face(BSolid *s, int i, const BSegment &s1, const BSegment &s2) {
  if (s1.unusable || s2.unusable) return;
  const BFace *f = s->faces[i];
  double start_dist, end_dist, sp[3], ep[3];
  int start_type, end_type;
  const double eps = s->eps;
  if (s2.start_dist > s1.start_dist + eps) {
    start_dist = s2.start_dist;
    for (int k = 0; k < 3; k++) sp[k] = s2.start_pos[k];
    start_type = s1.middle_type;
  } else {
    start_dist = s1.start_dist;
    for (int k = 0; k < 3; k++) sp[k] = s1.start_pos[k];
    start_type = s1.start_type;
  }
  if (s2.end_dist < s1.end_dist - eps) {
    end_dist = s2.end_dist;
    for (int k = 0; k < 3; k++) ep[k] = s2.end_pos[k];
    end_type = s1.middle_type;
  } else {
    end_dist = s1.end_dist;
    for (int k = 0; k < 3; k++) ep[k] = s1.end_pos[k];
    end_type = s1.end_type;
  }
  BVertex *sv = s1.start_vertex, *ev = s1.end_vertex;
  if (start_type == END_VERTEX) sv->status = V_BOUNDARY;
  if (end_type == END_VERTEX) ev->status = V_BOUNDARY;
  if (start_type == END_VERTEX && end_type == END_VERTEX) return;

  if (s1.middle_type == END_EDGE) {
    int edge;
    if ((sv == f->k1 && ev == f->k2) || (sv == f->k2 && ev == f->k1)) edge = 1;
    else if ((sv == f->k2 && ev == f->k3) || (sv == f->k3 && ev == f->k2)) edge = 2;
    else edge = 3;
    if (start_type == END_VERTEX) {
      break_two(s, i, edge, ep);
    } else if (end_type == END_VERTEX) {
      break_two(s, i, edge, sp);
    } else if (start_dist == end_dist) {
      break_two(s, i, edge, ep);
    } else {
      bool forward = (sv == f->k1 && ev == f->k2) || (sv == f->k2 && ev == f->k3) ||
                     (sv == f->k3 && ev == f->k1);
      if (forward) break_three_by_edge(s, i, edge, sp, ep);
      else break_three_by_edge(s, i, edge, ep, sp);
    }
    return;
  }
  if (s1.middle_type != END_FACE) return;
  if (start_type == END_VERTEX && end_type == END_EDGE) {
    break_two(s, i, corner_of(f, ev, eps), ep);
  } else if (start_type == END_VERTEX && end_type == END_FACE) {
    break_three_around(s, i, corner_of(f, sv, eps), ep);
  } else if (start_type == END_EDGE && end_type == END_VERTEX) {
    break_two(s, i, corner_of(f, sv, eps), sp);
  } else if (start_type == END_EDGE && end_type == END_EDGE) {
    break_three_two_corners(s, i, sv, ev, sp, ep);
  } else if (start_type == END_EDGE && end_type == END_FACE) {
    break_four(s, i, corner_of(f, sv, eps), sp, ep);
  } else if (start_type == END_FACE && end_type == END_VERTEX) {
    break_three_around(s, i, corner_of(f, ev, eps), sp);
  } else if (start_type == END_FACE && end_type == END_EDGE) {
    break_four(s, i, corner_of(f, ev, eps), ep, sp);
  } else if (start_type == END_FACE && end_type == END_FACE) {
    break_face_to_face(s, i, sp, ep);
  }
}

int close_edge_gaps(BSolid *s) {
  // Directed edges of every face; an edge whose reverse no face has is
  // open: the faces across it hold a point on it that this one lacks.
  struct EdgeHash {
    size_t operator()(const std::pair<const BVertex *, const BVertex *> &e) const {
      return std::hash<const void *>()(e.first) * 31 + std::hash<const void *>()(e.second);
    }
  };
  std::unordered_set<std::pair<const BVertex *, const BVertex *>, EdgeHash> edges;
  edges.reserve(3 * s->faces.size());
  for (const BFace *f : s->faces) {
    edges.insert({f->k1, f->k2});
    edges.insert({f->k2, f->k3});
    edges.insert({f->k3, f->k1});
  }
  struct Open {
    BFace *face;
    BVertex *a, *b;
  };
  std::vector<Open> open;
  for (BFace *f : s->faces) {
    BVertex *k[3] = {f->k1, f->k2, f->k3};
    for (int e = 0; e < 3; e++)
      if (!edges.count({k[(e + 1) % 3], k[e]})) open.push_back({f, k[e], k[(e + 1) % 3]});
  }
  if (open.empty()) return 0;
  // The points on an open edge are the ends of the open edges across it.
  std::vector<BVertex *> ends;
  for (const Open &o : open) ends.push_back(o.a), ends.push_back(o.b);
  std::sort(ends.begin(), ends.end());
  ends.erase(std::unique(ends.begin(), ends.end()), ends.end());
  const double near = std::max(100 * kTolerance, s->join);
  // The ends by x: the points within `near` of an edge lie in the edge's
  // x range widened by `near` (twice that here, for rounding), so only
  // those are looked at, in their order in `ends` (the same point is taken
  // as by a walk over them all).
  std::vector<uint32_t> by_x(ends.size());
  for (uint32_t i = 0; i < (uint32_t)ends.size(); i++) by_x[i] = i;
  std::sort(by_x.begin(), by_x.end(), [&ends](uint32_t p, uint32_t q) { return ends[p]->x < ends[q]->x; });
  std::vector<double> xs(by_x.size());
  for (size_t i = 0; i < by_x.size(); i++) xs[i] = ends[by_x[i]]->x;
  // Where each face stands in s->faces: a mend takes out only the face it
  // breaks and appends the pieces, so a face's place is its place at the
  // start less the faces before it that were broken (counted in a Fenwick
  // tree over the starting places).
  std::unordered_map<const BFace *, size_t> start_place;
  start_place.reserve(open.size());
  for (size_t i = 0; i < s->faces.size(); i++) start_place.emplace(s->faces[i], i);
  std::vector<uint32_t> broken_before(s->faces.size() + 1, 0);
  auto broken_below = [&broken_before](size_t place) {
    size_t n = 0;
    for (size_t i = place; i > 0; i -= i & (~i + 1)) n += broken_before[i];
    return n;
  };
  std::unordered_set<const BFace *> broken;
  std::vector<uint32_t> near_edge;
  int changed = 0;
  for (const Open &o : open) {
    // The face may have been replaced by an earlier mend of this pass.
    if (broken.count(o.face)) continue;
    const size_t first = start_place.at(o.face);
    size_t place = first - broken_below(first);
    if (place >= s->faces.size() || s->faces[place] != o.face) {
      auto at = std::find(s->faces.begin(), s->faces.end(), o.face);
      if (at == s->faces.end()) continue;
      place = (size_t)(at - s->faces.begin());
    }
    const double ab[3] = {o.b->x - o.a->x, o.b->y - o.a->y, o.b->z - o.a->z};
    const double len2 = ab[0] * ab[0] + ab[1] * ab[1] + ab[2] * ab[2];
    if (!(len2 > 0)) continue;
    const double low = std::min(o.a->x, o.b->x) - 2 * near, high = std::max(o.a->x, o.b->x) + 2 * near;
    near_edge.assign(by_x.begin() + (std::lower_bound(xs.begin(), xs.end(), low) - xs.begin()),
                     by_x.begin() + (std::upper_bound(xs.begin(), xs.end(), high) - xs.begin()));
    std::sort(near_edge.begin(), near_edge.end());
    BVertex *best = nullptr;
    double best_t = 2;
    for (uint32_t j : near_edge) {
      BVertex *v = ends[j];
      if (v == o.a || v == o.b || same_vertex(v, o.a, s->eps) || same_vertex(v, o.b, s->eps)) continue;
      const double av[3] = {v->x - o.a->x, v->y - o.a->y, v->z - o.a->z};
      const double t = (av[0] * ab[0] + av[1] * ab[1] + av[2] * ab[2]) / len2;
      if (!(t > 0 && t < 1)) continue;
      const double off[3] = {av[0] - t * ab[0], av[1] - t * ab[1], av[2] - t * ab[2]};
      if (off[0] * off[0] + off[1] * off[1] + off[2] * off[2] > near * near) continue;
      if (t < best_t) best = v, best_t = t;
    }
    // One point per edge a pass; the pieces are looked at again by the
    // next pass.
    if (best && put_point_in(s, (int)place, best)) {
      changed++;
      broken.insert(o.face);
      for (size_t i = first + 1; i < broken_before.size(); i += i & (~i + 1)) broken_before[i]++;
    }
  }
  return changed;
}

int split_solid(BSolid *s, BSolid *o, size_t max_faces) {
  if (!s->bound.overlaps(o->bound)) return 1;
  // O does not change while S is split, so one tree over its faces gives
  // every candidate pair, in ascending face order as a scan would.
  // Only O's faces of marked surfaces within S's box can be split against:
  // the tree holds those (in face order), so unmarked faces far from the
  // other solid cost nothing.
  //
  // Splitting S along O again after a finished split along O, with S
  // unchanged since: every pair of a face of S and a face of O that were
  // both there then did all it could then (the same corners give the same
  // points, which find the vertices made then), so a face of S that was
  // there is only met with O's faces made since, from a second tree over
  // those alone; faces S makes now meet all.
  const bool again = s->split_along == o && s->own_births_seen == s->births;
  const uint64_t s_old = s->births, o_old = again ? s->other_births_seen : 0;
  std::vector<BBound> boxes, fresh_boxes;
  std::vector<int> kept, fresh_kept;  // O's face index of each box
  for (size_t j = 0; j < o->faces.size(); j++) {
    const BFace *g = o->faces[j];
    if (!(g->source->flags & SURFACE_MARKED) || !g->bound.overlaps(s->bound)) continue;
    boxes.push_back(g->bound);
    kept.push_back((int)j);
    if (again && g->born > o_old) {
      fresh_boxes.push_back(g->bound);
      fresh_kept.push_back((int)j);
    }
  }
  // The tree over all is built when a face first needs it (again, when
  // the split makes one).
  std::unique_ptr<BoxTree> tree;
  const BoxTree fresh_tree(again ? fresh_boxes : std::vector<BBound>());
  std::vector<int> candidates;
  const int64_t nfo = (int64_t)o->faces.size();
  const double on_plane = std::max(kTolerance, s->join);
  for (size_t i = 0; i < s->faces.size(); i++) {
    if (s->faces.size() >= max_faces) return -1;
    BFace *f1 = s->faces[i];
    if (!f1->bound.overlaps(o->bound) || !(f1->source->flags & SURFACE_MARKED)) continue;
    candidates.clear();
    const bool old_face = again && f1->born <= s_old;
    if (!old_face && !tree) tree.reset(new BoxTree(boxes));
    (old_face ? fresh_tree : *tree).query(f1->bound, candidates);
    const std::vector<int> &index_of = old_face ? fresh_kept : kept;
    for (int at : candidates) {
      const int j = index_of[at];
      tick(nfo * (int64_t)s->faces.size(), nfo * (int64_t)i + j);
      BFace *f2 = o->faces[j];
      int a1 = sign_of(f2->plane_distance(f1->k1->x, f1->k1->y, f1->k1->z), on_plane);
      int a2 = sign_of(f2->plane_distance(f1->k2->x, f1->k2->y, f1->k2->z), on_plane);
      int a3 = sign_of(f2->plane_distance(f1->k3->x, f1->k3->y, f1->k3->z), on_plane);
      if (a1 == a2 && a2 == a3) continue;
      int b1 = sign_of(f1->plane_distance(f2->k1->x, f2->k1->y, f2->k1->z), on_plane);
      int b2 = sign_of(f1->plane_distance(f2->k2->x, f2->k2->y, f2->k2->z), on_plane);
      int b3 = sign_of(f1->plane_distance(f2->k3->x, f2->k3->y, f2->k3->z), on_plane);
      if (b1 == b2 && b2 == b3) continue;
      BLine line = faces_line(f1, f2);
      BSegment seg1 = face_segment(f1, line, a1, a2, a3);
      BSegment seg2 = face_segment(f2, line, b1, b2, b3);
      const bool overlap = segments_overlap(seg1, seg2, s->eps);
      if (!overlap && !cut_off_tip(s, (int)i, seg1, seg2, a1, a2, a3)) continue;
      if (model_feedback.escape_pressed()) {
        std::printf("interupted\n");
        return 0;
      }
      if (overlap) split_face(s, (int)i, seg1, seg2);
      if (s->faces[i] == f1) continue;
      BFace *last = s->faces.back();
      if (same_face(f1, last, s->eps)) {
        if (i != s->faces.size() - 1) std::printf("*** removing end and inserting at i %d\n", (int)i);
        s->faces.pop_back();
        s->faces.insert(s->faces.begin() + i, last);
        continue;
      }
      i--;  // place i now holds the next face: visit it again
      break;
    }
  }
  s->split_along = o;
  s->other_births_seen = o->births;
  s->own_births_seen = s->births;
  return 1;
}

}  // namespace boolean_op
