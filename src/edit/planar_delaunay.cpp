// Incremental planar Delaunay triangulation (see planar_delaunay.h).
//
// Triangles live in one array and are never freed: a point's hole of k
// triangles is filled by k + 2, which take the old ones' places first.
// Outer triangles keep the point at infinity as their last corner and their
// border edge first, with the outside to its left.
#include "edit/planar_delaunay.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "model/math/plane_predicates.h"

namespace {

// The place of (x, y) along a Hilbert curve through a 2^16 x 2^16 grid.
uint64_t hilbert_key(uint32_t x, uint32_t y) {
  const uint32_t n = 1u << 16;
  uint64_t d = 0;
  for (uint32_t s = n / 2; s > 0; s /= 2) {
    const uint32_t rx = (x & s) ? 1 : 0, ry = (y & s) ? 1 : 0;
    d += (uint64_t)s * s * ((3 * rx) ^ ry);
    if (ry == 0) {
      if (rx == 1) x = n - 1 - x, y = n - 1 - y;
      std::swap(x, y);
    }
  }
  return d;
}

}  // namespace

PlanarDelaunay::PlanarDelaunay(const std::vector<double> &points)
    : xy(points.data()), count((int)(points.size() / 2)) {}

bool PlanarDelaunay::prepare(const std::vector<int> &points) {
  // The finite points; a later point at the place of an earlier one gives
  // way to it when it is met (see insert).
  rank.assign((size_t)count, -1);
  order.clear();
  order.reserve(points.size());
  for (size_t k = 0; k < points.size(); k++) {
    const int p = points[k];
    if (rank[(size_t)p] >= 0 || !std::isfinite(at(p)[0]) || !std::isfinite(at(p)[1])) continue;
    rank[(size_t)p] = (int)k;
    order.push_back(p);
  }
  const size_t n = order.size();
  if (n < 3) return false;

  // A random order, fixed from run to run; then rounds of doubling size
  // (the last holds half the points), each sorted along a Hilbert curve so
  // that consecutive points lie close together.
  uint64_t state = 0x2545F4914F6CDD1Dull;
  for (size_t k = n - 1; k > 0; k--) {
    state = state * 6364136223846793005ull + 1442695040888963407ull;
    std::swap(order[k], order[(size_t)((state >> 33) % (k + 1))]);
  }
  double low[2] = {HUGE_VAL, HUGE_VAL}, high[2] = {-HUGE_VAL, -HUGE_VAL};
  for (int p : order)
    for (int k = 0; k < 2; k++) low[k] = std::min(low[k], at(p)[k]), high[k] = std::max(high[k], at(p)[k]);
  double scale[2];
  for (int k = 0; k < 2; k++) {
    scale[k] = high[k] > low[k] ? 65535.0 / (high[k] - low[k]) : 0;
    if (!std::isfinite(scale[k])) scale[k] = 0;
  }
  std::vector<std::pair<uint64_t, int>> keyed(n);
  for (size_t k = 0; k < n; k++) {
    const double *p = at(order[k]);
    uint32_t c[2];
    for (int a = 0; a < 2; a++) {
      const double f = (p[a] - low[a]) * scale[a];
      c[a] = f <= 0 ? 0 : f >= 65535 ? 65535 : (uint32_t)f;
    }
    keyed[k] = {hilbert_key(c[0], c[1]), order[k]};
  }
  for (size_t end = n; end > 0;) {
    const size_t begin = end > 64 ? end / 2 : 0;
    std::sort(keyed.begin() + (std::ptrdiff_t)begin, keyed.begin() + (std::ptrdiff_t)end);
    end = begin;
  }
  for (size_t k = 0; k < n; k++) order[k] = keyed[k].second;

  // The first triangle: the first point away from the first one, then the
  // first off their line; the points passed over come after it.
  const double *a = at(order[0]);
  size_t second = 1;
  while (second < n && at(order[second])[0] == a[0] && at(order[second])[1] == a[1]) second++;
  if (second == n) return false;
  std::rotate(order.begin() + 1, order.begin() + (std::ptrdiff_t)second, order.begin() + (std::ptrdiff_t)second + 1);
  size_t third = 2;
  while (third < n && orient_2d(a, at(order[1]), at(order[third])) == 0) third++;
  if (third == n) return false;
  std::rotate(order.begin() + 2, order.begin() + (std::ptrdiff_t)third, order.begin() + (std::ptrdiff_t)third + 1);

  vertex_triangle.assign((size_t)count, -1);
  start_at.assign((size_t)count + 1, 0);
  end_at.assign((size_t)count + 1, 0);
  tris.clear();
  tris.reserve(2 * n + 8);
  visit.reserve(2 * n + 8);
  in_cavity.reserve(2 * n + 8);
  start(order[0], order[1], order[2]);
  next = 3;
  return true;
}

bool PlanarDelaunay::add_next() {
  if ((size_t)next >= order.size()) return false;
  insert(order[(size_t)next++]);
  return true;
}

int PlanarDelaunay::new_triangle() {
  tris.push_back({});
  visit.push_back(0);
  in_cavity.push_back(0);
  return (int)tris.size() - 1;
}

bool PlanarDelaunay::start(int a, int b, int c) {
  if (orient_2d(at(a), at(b), at(c)) < 0) std::swap(b, c);
  const int inner = new_triangle(), gab = new_triangle(), gbc = new_triangle(), gca = new_triangle();
  tris[(size_t)inner] = {{a, b, c}, {gbc, gca, gab}};
  // Outer triangles (x, y, inf): n[0] the next border edge from y, n[1] the
  // one before, ending at x, n[2] the inner triangle.
  tris[(size_t)gab] = {{b, a, kInfinite}, {gca, gbc, inner}};
  tris[(size_t)gca] = {{a, c, kInfinite}, {gbc, gab, inner}};
  tris[(size_t)gbc] = {{c, b, kInfinite}, {gab, gca, inner}};
  for (int v : {a, b, c}) vertex_triangle[(size_t)v] = inner;
  last = inner;
  return true;
}

// A walk towards the point across any edge that has the point on its far
// side, the edge tried first chosen at random so the walk cannot circle.
// Ends in an inner triangle holding the point (on its edges or corners too)
// or in an outer triangle whose border edge has the point outside.
int PlanarDelaunay::locate(int p) {
  const double *q = at(p);
  int t = last;
  if (tris[(size_t)t].v[2] == kInfinite) t = tris[(size_t)t].n[2];
  int came_from = -1;
  for (;;) {
    const Triangle &tri = tris[(size_t)t];
    if (tri.v[2] == kInfinite) return t;
    random_state = random_state * 1664525u + 1013904223u;
    const int r = (int)((random_state >> 16) % 3);
    int ahead = -1;
    for (int k = 0; k < 3 && ahead < 0; k++) {
      const int i = (r + k) % 3;
      if (tri.n[i] != came_from && orient_2d(at(tri.v[(i + 1) % 3]), at(tri.v[(i + 2) % 3]), q) < 0) ahead = tri.n[i];
    }
    if (ahead < 0) return t;
    came_from = t;
    t = ahead;
  }
}

// Whether d lies inside the circle of the counter-clockwise a, b, c. On the
// circle exactly: the point latest in (x, y) order is taken as lifted
// slightly higher (outside), or, when the other three lie on one line, the
// next latest; d's own term never vanishes, as a, b, c make a triangle.
bool PlanarDelaunay::in_circle(int a, int b, int c, int d) const {
  const int s = in_circle_2d(at(a), at(b), at(c), at(d), 0);
  if (s != 0) return s > 0;
  int p[4] = {a, b, c, d};
  // The sign each point's lift contributes: the cofactors of the lifted
  // column in the determinant of the rows (x, y, x^2 + y^2, 1).
  auto term = [&](int i) {
    switch (i) {
      case 0:
        return orient_2d(at(b), at(c), at(d));
      case 1:
        return -orient_2d(at(a), at(c), at(d));
      case 2:
        return orient_2d(at(a), at(b), at(d));
      default:
        return -orient_2d(at(a), at(b), at(c));
    }
  };
  int place[4] = {0, 1, 2, 3};
  std::sort(place, place + 4, [&](int i, int j) {
    const double *u = at(p[i]), *w = at(p[j]);
    return u[0] != w[0] ? u[0] > w[0] : u[1] > w[1];
  });
  for (int i : place) {
    const int sign = term(i);
    if (sign != 0) return sign > 0;
  }
  return false;
}

// An inner triangle conflicts with the point when its circle holds it; an
// outer one when the point lies outside its border edge, or on the edge
// itself while the inner triangle beside it conflicts.
bool PlanarDelaunay::in_conflict(int t, int p) const {
  const Triangle &tri = tris[(size_t)t];
  if (tri.v[2] != kInfinite) return in_circle(tri.v[0], tri.v[1], tri.v[2], p);
  const int side = orient_2d(at(tri.v[0]), at(tri.v[1]), at(p));
  if (side != 0) return side > 0;
  const Triangle &inner = tris[(size_t)tri.n[2]];
  return in_circle(inner.v[0], inner.v[1], inner.v[2], p);
}

bool PlanarDelaunay::insert(int p) {
  const double *q = at(p);
  const int first = locate(p);
  {
    const Triangle &found = tris[(size_t)first];
    if (found.v[2] != kInfinite) {
      for (int v : found.v)
        if (at(v)[0] == q[0] && at(v)[1] == q[1]) {
          if (rank[(size_t)p] < rank[(size_t)v]) replace_vertex(v, p);
          return false;
        }
      if (!in_circle(found.v[0], found.v[1], found.v[2], p)) return false;
    }
  }
  // The triangles in conflict, joined to the first.
  stamp++;
  cavity.clear();
  cavity.push_back(first);
  in_cavity[(size_t)first] = 1;
  visit[(size_t)first] = stamp;
  for (size_t k = 0; k < cavity.size(); k++)
    for (int nb : tris[(size_t)cavity[k]].n) {
      if (visit[(size_t)nb] == stamp) continue;
      visit[(size_t)nb] = stamp;
      if (in_conflict(nb, p)) {
        in_cavity[(size_t)nb] = 1;
        cavity.push_back(nb);
      }
    }
  // With exact tests the hole is seen whole from the point: every border
  // edge turns counter-clockwise about it. Should one not, its triangle is
  // given back (with whatever it alone joined) rather than fold the mesh.
  for (;;) {
    boundary_tri.clear();
    boundary_edge.clear();
    int bad = -1;
    for (size_t k = 0; k < cavity.size() && bad < 0; k++) {
      const int c = cavity[k];
      const Triangle &tri = tris[(size_t)c];
      for (int i = 0; i < 3; i++) {
        if (in_cavity[(size_t)tri.n[i]]) continue;
        const int u = tri.v[(i + 1) % 3], w = tri.v[(i + 2) % 3];
        if (u != kInfinite && w != kInfinite && orient_2d(at(u), at(w), q) <= 0) {
          bad = c;
          break;
        }
        boundary_tri.push_back(c);
        boundary_edge.push_back(i);
      }
    }
    if (bad < 0) break;
    if (bad == first) {
      for (int c : cavity) in_cavity[(size_t)c] = 0;
      return false;
    }
    in_cavity[(size_t)bad] = 0;
    kept.assign(1, first);
    stamp++;
    visit[(size_t)first] = stamp;
    for (size_t k = 0; k < kept.size(); k++)
      for (int nb : tris[(size_t)kept[k]].n)
        if (in_cavity[(size_t)nb] && visit[(size_t)nb] != stamp) {
          visit[(size_t)nb] = stamp;
          kept.push_back(nb);
        }
    for (int c : cavity)
      if (visit[(size_t)c] != stamp) in_cavity[(size_t)c] = 0;
    cavity.swap(kept);
  }
  // One new triangle per border edge of the hole, joining it to the point.
  const size_t edges = boundary_tri.size();
  border.resize(edges);
  ids.resize(edges);
  auto slot = [this](int v) { return v == kInfinite ? (size_t)count : (size_t)v; };
  for (size_t k = 0; k < edges; k++) {
    const Triangle &tri = tris[(size_t)boundary_tri[k]];
    const int i = boundary_edge[k];
    border[k] = {tri.v[(i + 1) % 3], tri.v[(i + 2) % 3], tri.n[i]};
    start_at[slot(border[k].u)] = (int)k;
    end_at[slot(border[k].w)] = (int)k;
  }
  for (int c : cavity) in_cavity[(size_t)c] = 0;
  for (size_t k = 0; k < edges; k++) ids[k] = k < cavity.size() ? cavity[k] : new_triangle();
  for (size_t k = 0; k < edges; k++) {
    const int u = border[k].u, w = border[k].w, outside = border[k].outside;
    const int across_wp = ids[(size_t)start_at[slot(w)]], across_pu = ids[(size_t)end_at[slot(u)]];
    Triangle tri;
    if (u == kInfinite)
      tri = {{w, p, u}, {across_pu, outside, across_wp}};
    else if (w == kInfinite)
      tri = {{p, u, w}, {outside, across_wp, across_pu}};
    else
      tri = {{u, w, p}, {across_wp, across_pu, outside}};
    const int t = ids[k];
    tris[(size_t)t] = tri;
    Triangle &out = tris[(size_t)outside];
    for (int j = 0; j < 3; j++)
      if (out.v[j] != u && out.v[j] != w) out.n[j] = t;
    if (tri.v[2] != kInfinite) {
      for (int v : tri.v) vertex_triangle[(size_t)v] = t;
      last = t;
    }
  }
  return true;
}

// The point takes the place of the vertex in every triangle around it.
void PlanarDelaunay::replace_vertex(int v, int p) {
  const int first = vertex_triangle[(size_t)v];
  int t = first;
  do {
    Triangle &tri = tris[(size_t)t];
    const int i = tri.v[0] == v ? 0 : tri.v[1] == v ? 1 : 2;
    tri.v[i] = p;
    t = tri.n[(i + 1) % 3];
  } while (t != first);
  vertex_triangle[(size_t)p] = first;
  vertex_triangle[(size_t)v] = -1;
}

void PlanarDelaunay::triangles(std::vector<int> *out) const {
  out->clear();
  for (const Triangle &tri : tris)
    if (tri.v[2] != kInfinite) out->insert(out->end(), {tri.v[0], tri.v[1], tri.v[2]});
}
