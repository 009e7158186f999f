// The Delaunay triangulation of points in a plane.
//
// Points are added one at a time in a spatially sorted random order (rounds
// of doubling size, each sorted along a Hilbert curve): each is found by a
// walk from the point added before it, the triangles whose circles hold it
// are removed and the hole is filled with triangles joined to it. Points
// outside the triangles so far see "outer" triangles that join each border
// edge to a common point at infinity, so the same step grows the border.
//
// The tests are exact (plane_predicates.h). Where four or more points lie
// exactly on one circle, the tie is broken as if each point's height on the
// paraboloid were raised by an infinitesimal that grows with the point's
// place in (x, y) order, so the result depends on the points alone, not on
// the order they are added in: in a square grid every cell is cut along
// the same diagonal. Of points at exactly the same place only the first in
// the list is used. Cost: expected O(n log n) time, O(n) memory.
#ifndef QUIB_EDIT_PLANAR_DELAUNAY_H
#define QUIB_EDIT_PLANAR_DELAUNAY_H

#include <cstddef>
#include <vector>

// The triangles (three point indexes each, counter-clockwise) of the points
// (x, y pairs in `xy`) given by `points`, in that order of preference for
// duplicates. Returns false, with no triangle, when the points lie on one
// line or in one place; points that are not finite numbers are left out.
// `stop` is asked after each point added with the count so far; when it
// answers true the work ends and false is returned with no triangle.
template <typename Stop>
bool planar_delaunay(const std::vector<double> &xy, const std::vector<int> &points, std::vector<int> *triangles,
                     Stop stop);

// ---- The implementation behind the template ----

class PlanarDelaunay {
 public:
  explicit PlanarDelaunay(const std::vector<double> &xy);

  // The points to add, once each, in their order of preference; those at
  // the same place as an earlier one, or not finite, are dropped. Then the
  // order to add them in. False: fewer than three points not on one line.
  bool prepare(const std::vector<int> &points);
  // Adds the next point; false when all have been added.
  bool add_next();
  int added() const { return next; }
  void triangles(std::vector<int> *out) const;

 private:
  static constexpr int kInfinite = -1;
  struct Triangle {
    int v[3];  // corners; an outer triangle has kInfinite last
    int n[3];  // n[i]: the triangle across the edge opposite v[i]
  };

  const double *xy;
  int count;
  std::vector<int> order, rank;  // rank: place in the list given, -1 if not in
  int next = 0;
  std::vector<Triangle> tris;
  std::vector<int> vertex_triangle;  // an inner triangle at each vertex added
  std::vector<unsigned> visit;       // the insertion that looked at a triangle
  std::vector<unsigned char> in_cavity;
  unsigned stamp = 0;
  unsigned random_state = 0x9E3779B9u;
  int last = -1;  // the triangle the next walk starts from
  std::vector<int> cavity, boundary_tri, boundary_edge, start_at, end_at, kept;
  struct Edge {
    int u, w, outside;
  };
  std::vector<Edge> border;
  std::vector<int> ids;

  const double *at(int v) const { return xy + 2 * (size_t)v; }
  int new_triangle();
  bool start(int a, int b, int c);
  bool insert(int p);
  void replace_vertex(int v, int p);
  int locate(int p);
  bool in_circle(int a, int b, int c, int d) const;
  bool in_conflict(int t, int p) const;
};

template <typename Stop>
bool planar_delaunay(const std::vector<double> &xy, const std::vector<int> &points, std::vector<int> *triangles,
                     Stop stop) {
  triangles->clear();
  PlanarDelaunay d(xy);
  if (!d.prepare(points)) return false;
  while (d.add_next())
    if (stop(d.added())) return false;
  d.triangles(triangles);
  return true;
}

#endif
