// The 2D convex hull of coplanar points: projected onto the coordinate plane
// the normal of the first three points faces most, then a sort and two
// scans (the lower chain left to right, the upper chain back). The result is
// one polygon in a new object.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <vector>

#include "model/feedback.h"
#include "quib/convex_hull.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/undo_steps.h"
#include "quib/vertex.h"
#include "shapes/convex_hull.h"

namespace {

// What the chain keeps: a left turn from s over t to q.
bool keeps(const HullPoint2 &s, const HullPoint2 &t, const HullPoint2 &q) {
  // For s (0, 0), t (1, 0) and q (1, 1) this gives 1, a left turn. For q (2, 0) it gives 0, so a
  // middle point on a straight line is not kept.
  return (s.second - t.second) * (q.first - t.first) - (s.first - t.first) * (q.second - t.second) > 0;
}

// One scan over the points in the given order; the chain of their indexes.
std::vector<int> scan(const std::vector<HullPoint2> &p, const std::vector<int> &order) {
  std::vector<int> chain;
  for (int q : order) {
    // Drops the chain's last point for as long as it would make a right turn or a straight line
    // with the new one. An index is pushed once and popped at most once, so a scan takes linear
    // time after the sort.
    while (chain.size() >= 2 && !keeps(p[(size_t)chain[chain.size() - 2]], p[(size_t)chain.back()], p[(size_t)q]))
      chain.pop_back();
    chain.push_back(q);
  }
  return chain;
}

}  // namespace

// Needs at least one point, since the ends of the lower chain are read without a test. For the
// square (0, 0), (0, 1), (1, 0), (1, 1) the lower chain is 1, 0, 2, the upper chain is 2, 3, 1,
// and the hull is 1, 0, 2, 3.
std::vector<int> convex_hull_2d_order(const std::vector<HullPoint2> &p) {
  const int n = (int)p.size();
  std::vector<int> lower_order((size_t)n);
  std::iota(lower_order.begin(), lower_order.end(), 0);
  std::stable_sort(lower_order.begin(), lower_order.end(), [&p](int a, int b) {
    if (p[(size_t)a].first != p[(size_t)b].first) return p[(size_t)a].first < p[(size_t)b].first;
    // Among points with the same first coordinate the highest comes first, so the chain starts at
    // the top of the left edge and runs down it.
    return p[(size_t)a].second > p[(size_t)b].second;
  });
  std::vector<int> lower = scan(p, lower_order);
  const int l0 = lower.front(), lu = lower.back();
  // Points already on the lower chain are kept out of the second scan, so they cannot enter the
  // hull twice.
  std::vector<char> in_lower((size_t)n, 0);
  for (int i : lower) in_lower[(size_t)i] = 1;
  std::vector<int> rest;
  for (int i = 0; i < n; i++)
    if (!in_lower[(size_t)i]) rest.push_back(i);
  std::stable_sort(rest.begin(), rest.end(), [&p](int a, int b) {
    if (p[(size_t)a].first != p[(size_t)b].first) return p[(size_t)a].first > p[(size_t)b].first;
    return p[(size_t)a].second < p[(size_t)b].second;
  });
  std::vector<int> upper_order;
  // The upper scan starts and ends on the lower chain's end points, so the two chains join without
  // a gap.
  upper_order.push_back(lu);
  upper_order.insert(upper_order.end(), rest.begin(), rest.end());
  upper_order.push_back(l0);
  std::vector<int> upper = scan(p, upper_order);
  std::vector<int> hull = lower;
  // Both ends are already in the lower chain and are left out. An upper chain of two points has
  // nothing between them to add.
  if (upper.size() > 2) hull.insert(hull.end(), upper.begin() + 1, upper.end() - 1);
  return hull;
}

// Returns 1 when the polygon was made and 0 when the points give no plane to work in. The list is
// read but not changed or freed.
int convex_hull_2d(listitem *vertices) {
  std::vector<Point3> points;
  for (listitem *l = vertices; l; l = l->next) {
    const Point3 *v = static_cast<const Point3 *>(l->data);
    points.push_back({v->x, v->y, v->z});
  }
  if (points.size() < 3) {
    std::printf("need at least 3 points\n");
    return 0;
  }
  model_message("2D Create surface...");
  set_progress_bar(20);
  const Point3 &a = points[0], &b = points[1], &c = points[2];
  const float ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, vx = c.x - a.x, vy = c.y - a.y, vz = c.z - a.z;
  Point3 normal = {uy * vz - uz * vy, uz * vx - ux * vz, ux * vy - uy * vx};
  const float length = std::sqrt(normal.x * normal.x + normal.y * normal.y + normal.z * normal.z);
  // Just the first three points define the normal, so they must not lie on one line, whatever the
  // later points do.
  if (length == 0) {
    std::printf("zero plane normal\n");
    set_progress_bar(0);
    return 0;
  }
  normal.x /= length, normal.y /= length, normal.z /= length;
  const int plane = normal_find_plane(&normal);
  if (plane < 0) {
    std::printf("unable to get plane from normal\n");
    set_progress_bar(0);
    return 0;
  }
  std::vector<HullPoint2> projected;
  projected.reserve(points.size());
  for (const Point3 &p : points) {
    // Leaves out the axis that the normal faces most, so the points are not squashed onto a line
    // by the projection.
    if (plane == 2)
      projected.push_back({p.x, p.z});
    else if (plane == 0)
      projected.push_back({p.x, p.y});
    else
      projected.push_back({p.z, p.y});
  }
  set_progress_bar(40);
  std::vector<int> hull = convex_hull_2d_order(projected);
  set_progress_bar(70);
  QBObject *object = qb_new_object();
  Surface *s = new_surface();
  // The hull holds indexes, so the corners come from the original 3D positions and the projection
  // costs no precision.
  for (int i : hull) surface_add_vertex(s, object_add_new_vertex_reuse(object, &points[(size_t)i]), 0, 0);
  object_add_surface(object, s);
  // Needs the corners, so it follows the loop that adds them.
  surface_calc_normal(s);
  // If the undo step does not take the object, it is still owned here and is freed.
  if (!add_undoable_world_add_object("convex hull 2D", object)) object_free(object);
  set_progress_bar(90);
  set_progress_bar(0);
  model_feedback.redraw_all();
  model_feedback.status();
  model_message("new object made OK.");
  return 1;
}
