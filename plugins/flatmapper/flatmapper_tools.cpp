/*
 * Rewrites the texture coordinates of the selected whole surfaces in place. Each tool first calls
 * take_targets, which records the old coordinates and hands over a list the tool must free, then
 * changes the corners through each_corner and finally sends the editor a script. The planar
 * mapping projects each material into its own cell of a layout and leaves it to the fit to bring
 * that layout into the unit square.
 */
#include "flatmapper_tools.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "quib/command.h"
#include "quib/list.h"
#include "quib/selection.h"
#include "quib/tcl.h"
#include "quib/triangulate.h"
#include "quib/undo_steps.h"
#include "quib/vector.h"
#include "quib/vertex.h"
#include "quib/view.h"

namespace {

// The editor's commands exist once it has been opened: before that there
// is nothing to refresh.
void host_script(const char *script) {
  // The script must begin with "quib ", as five characters are dropped unseen. "quib
  // uv_move_relative 0 0 " gives "uv_move_relative"; with no second space the length is huge and
  // substr takes all the rest.
  std::string command = script;
  command = command.substr(5, command.find(' ', 5) - 5);  // after "quib "
  if (qb_find_command(command.c_str())) tcl_command("%s", script);
}

SVertex *corner_of(listitem *l) { return (SVertex *)l->data; }

// A vertex shared by several surfaces is met once for each of its corners, so averages taken this
// way weigh it by that number.
template <typename F>
void each_corner(listitem *surfaces, F f) {
  for (listitem *s = surfaces; s; s = s->next)
    for (listitem *c = ((Surface *)s->data)->svlist; c; c = c->next) f(corner_of(c));
}

// The targets with their coordinates recorded as one step; null (and no
// step) when no whole surface is selected or the step cannot be recorded
// (another one is running). The caller frees the list.
listitem *take_targets(const char *step) {
  listitem *surfaces = qb_selection_get_whole_surfaces_all();
  if (!surfaces) return nullptr;
  listitem *vertices = qb_surfacelist_get_vertices(surfaces);
  // Recording must come before the caller changes a coordinate, or undo would bring back changed
  // values.
  const int recorded = add_undo_texture_coords(step, surfaces, vertices);
  // The vertex list leaves its scratch marks set.
  for (listitem *l = vertices; l; l = l->next) ((Vertex *)l->data)->flags &= ~VERTEX_MARKED;
  list_free(&vertices);
  // A step that cannot be recorded (another one is running) changes nothing.
  if (!recorded) list_free(&surfaces);
  return surfaces;
}

// Heron's formula: sides 3, 4 and 5 give s = 6 and a square of 6 * 3 * 2 * 1 = 36, so the area is
// 6. For a flat triangle rounding can push the square below zero; the limit keeps it away from the
// root.
double triangle_area(const Point3 &a, const Point3 &b, const Point3 &c) {
  auto dist = [](const Point3 &p, const Point3 &q) {
    return std::sqrt((double)(p.x - q.x) * (p.x - q.x) + (double)(p.y - q.y) * (p.y - q.y) +
                     (double)(p.z - q.z) * (p.z - q.z));
  };
  const double x = dist(a, b), y = dist(b, c), z = dist(c, a), s = (x + y + z) / 2;
  const double squared = s * (s - x) * (s - y) * (s - z);
  return squared < 1e-17 ? 0 : std::sqrt(squared);
}

// Direction of a mean normal: 0 +X, 1 -X, 2 +Y, 3 -Y, 4 +Z, 5 -Z.
int direction_of(const Point3 &n) {
  // The comparisons are strict, so on a tie X wins over Y and Y over Z, and a zero vector counts
  // as +X. For (0.5, -0.7, 0.5) the result is 3.
  int d = n.x < 0 ? 1 : 0;
  double largest = std::fabs(n.x);
  if (std::fabs(n.y) > largest) {
    d = n.y < 0 ? 3 : 2;
    largest = std::fabs(n.y);
  }
  if (std::fabs(n.z) > largest) d = n.z < 0 ? 5 : 4;
  return d;
}

// One material's surfaces mapped along their area-weighted mean normal
// into the cell (column, row) of the layout; the cube has side `side` from
// the corner `low`.
void map_group(listitem *group, const Point3 &low, double side, int column, int row) {
  Point3 mean{0, 0, 0};
  for (listitem *l = group; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    Point3 n = *qb_surface_get_normal(s);
    debugf("normal %f, %f, %f\n", n.x, n.y, n.z);
    // This works on a copy at unit length, so that the area alone decides how much a surface
    // weighs.
    normalize_point(&n);
    const double area = zalflatmapper_surface_area(s);
    mean.x += (float)(n.x * area);
    mean.y += (float)(n.y * area);
    mean.z += (float)(n.z * area);
  }
  normalize_point(&mean);
  const int d = direction_of(mean);
  debugf("direction %d\n", d);
  debugf("avg normal %f, %f, %f\n", mean.x, mean.y, mean.z);

  double lo_u = 0, lo_v = 0, hi_u = 0, hi_v = 0;
  bool any = false;
  each_corner(group, [&](SVertex *c) {
    const double x = (c->vertex->x - low.x) / side, y = (c->vertex->y - low.y) / side,
                 z = (c->vertex->z - low.z) / side;
    double u, v;
    // In each case the u axis crossed with the v axis points along the facing direction, so the
    // image is not mirrored when seen from outside.
    switch (d) {
      case 0: u = -z, v = y; break;
      case 1: u = z, v = y; break;
      case 2: u = x, v = -z; break;
      case 3: u = -x, v = -z; break;
      case 4: u = x, v = y; break;
      default: u = -x, v = y; break;
    }
    c->u = (float)u;
    c->v = (float)v;
    // The first corner sets both limits; starting from 0 would wrongly stretch the range to the
    // origin.
    lo_u = any ? std::min(lo_u, u) : u, hi_u = any ? std::max(hi_u, u) : u;
    lo_v = any ? std::min(lo_v, v) : v, hi_v = any ? std::max(hi_v, v) : v;
    any = true;
  });
  const double extent = std::max(hi_u - lo_u, hi_v - lo_v);
  // The side is the largest extent of all targets, so a group passes 1 only through rounding. The
  // scale is thus normally 1, and the materials keep their sizes relative to each other.
  const double scale = extent > 1 ? 1 / extent : 1;
  each_corner(group, [&](SVertex *c) {
    // Cells are one unit wide with a gap of 0.0625 between them: column 2 starts at 2.125.
    c->u = (float)((c->u - lo_u) * scale + 1.0625 * column);
    c->v = (float)((c->v - lo_v) * scale + 1.0625 * row);
  });
}

}  // namespace

void (*flatmapper_script)(const char *script) = host_script;

double zalflatmapper_surface_area(Surface *surface) {
  if (surface->numvert == 3) {
    return triangle_area(*surface_get_vertex(surface, 0), *surface_get_vertex(surface, 1),
                         *surface_get_vertex(surface, 2));
  }
  // Other surfaces are summed over their triangles; the list is made for this call and released
  // below.
  listitem *triangles = surface_get_triangulations(surface);
  double area = 0;
  for (listitem *l = triangles; l; l = l->next) {
    Surface *t = (Surface *)l->data;
    area += triangle_area(*surface_get_vertex(t, 0), *surface_get_vertex(t, 1), *surface_get_vertex(t, 2));
  }
  qb_surfacelist_free(&triangles);
  return area;
}

void zalflatmapper_planarmapbymaterial(void) {
  listitem *targets = take_targets("Planar map by material");
  if (!targets) return;
  Point3 lo{0, 0, 0}, hi{0, 0, 0};
  double sum[3] = {0, 0, 0};
  long count = 0;
  each_corner(targets, [&](SVertex *c) {
    const Vertex &p = *c->vertex;
    lo = count ? Point3{std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)} : Point3{p.x, p.y, p.z};
    hi = count ? Point3{std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)} : Point3{p.x, p.y, p.z};
    sum[0] += p.x, sum[1] += p.y, sum[2] += p.z;
    count++;
  });
  const double side = std::max({(double)hi.x - lo.x, (double)hi.y - lo.y, (double)hi.z - lo.z});
  // Surfaces that all lie on one point have no size to map by.
  if (count && side > 0) {
    // The cube is centred on the average of the corners, not on the middle of their bounds: an
    // average x of 2 with side 4 gives a low x of 0.
    const Point3 low{(float)(sum[0] / count - side / 2), (float)(sum[1] / count - side / 2),
                     (float)(sum[2] / count - side / 2)};
    listitem *materials = qb_surfacelist_get_cols_used(targets);
    // The smallest square layout that holds all materials: 5 give 3 columns, filled as one row of
    // 3 and one of 2.
    const int columns = (int)std::ceil(std::sqrt((double)list_count(materials)));
    int column = 0, row = 0;
    for (listitem *m = materials; m; m = m->next) {
      listitem *group = qb_surfacelist_get_surfaces_with_col(targets, (int)(long)m->data);
      map_group(group, low, side, column, row);
      list_free(&group);
      if (++column == columns) column = 0, row++;
    }
    list_free(&materials);
  }
  list_free(&targets);
  // The fit collects the selection again and asks for an undo step of its own, so this list can be
  // freed before.
  zalflatmapper_fituvtomap();
  redraw_all();
  flatmapper_script("quib uv_redisplay");
}

void zalflatmapper_fituvtomap(void) {
  listitem *targets = take_targets("Fit to uv map");
  if (!targets) return;
  double lo_u = 0, lo_v = 0, hi_u = 0, hi_v = 0, sum_u = 0, sum_v = 0;
  long count = 0;
  each_corner(targets, [&](SVertex *c) {
    lo_u = count ? std::min(lo_u, (double)c->u) : c->u, hi_u = count ? std::max(hi_u, (double)c->u) : c->u;
    lo_v = count ? std::min(lo_v, (double)c->v) : c->v, hi_v = count ? std::max(hi_v, (double)c->v) : c->v;
    sum_u += c->u, sum_v += c->v;
    count++;
  });
  if (count) {
    // Coordinates that all share one point have no size: they are only moved.
    const double side = std::max(hi_u - lo_u, hi_v - lo_v), scale = side > 0 ? 1 / side : 1;
    // The larger extent becomes 1 and both axes share the scale. The average used as origin has no
    // effect on the final place, because the second pass shifts by the limits measured after
    // scaling.
    const double from_u = sum_u / count - side / 2, from_v = sum_v / count - side / 2;
    double nlo_u = 0, nlo_v = 0, nhi_u = 0, nhi_v = 0;
    bool any = false;
    each_corner(targets, [&](SVertex *c) {
      const double u = (c->u - from_u) * scale, v = (c->v - from_v) * scale;
      c->u = (float)u, c->v = (float)v;
      nlo_u = any ? std::min(nlo_u, u) : u, nhi_u = any ? std::max(nhi_u, u) : u;
      nlo_v = any ? std::min(nlo_v, v) : v, nhi_v = any ? std::max(nhi_v, v) : v;
      any = true;
    });
    // Half of the room left on each axis goes to either side: u from 2 to 6 and v from 0 to 2 end
    // as 0 to 1 and 0.25 to 0.75. A single point lands on 0.5, 0.5.
    const double shift_u = nlo_u - (1 - (nhi_u - nlo_u)) / 2, shift_v = nlo_v - (1 - (nhi_v - nlo_v)) / 2;
    each_corner(targets, [&](SVertex *c) {
      c->u = (float)(c->u - shift_u);
      c->v = (float)(c->v - shift_v);
    });
  }
  list_free(&targets);
  flatmapper_script("quib uv_move_relative 0 0 ");
}

void zalflatmapper_adjustuv(void) {
  listitem *targets = take_targets("Adjust for bilinear filter");
  if (!targets) return;
  each_corner(targets, [](SVertex *c) {
    // The coordinates shrink about 0.5, which stays in place, while 0 becomes 0.03125 and 1
    // becomes 0.96875. Each further run shrinks them again.
    c->u = c->u * 0.9375f + 0.03125f;
    c->v = c->v * 0.9375f + 0.03125f;
  });
  list_free(&targets);
  redraw_all();
  flatmapper_script("quib uv_move_relative 0 0 ");
}
