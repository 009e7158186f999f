// Snapping pointer positions: to the grid, and to the nearest vertex of the
// scene within a few pixels.
#include "quib/mouse.h"

#include <cmath>

#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/vertex.h"
#include "quib/view.h"

static float snap_one(float c, float g) {
  if (g == 0) return c;
  const float step = c < 0 ? -g : g;
  // floor, not a cast to int: coordinates far beyond the grid's range
  // would overflow the int.
  return std::floor(c / step + 0.5f) * step;
}

void snap_to_grid_float(Point3 *point, float gx, float gy, float gz) {
  point->x = snap_one(point->x, gx);
  point->y = snap_one(point->y, gy);
  point->z = snap_one(point->z, gz);
}

void snap_to_grid(Point3 *point) {
  if (!prefs_gridsnap) return;
  const float g = (float)prefs_grid;
  snap_to_grid_float(point, g, g, g);
}

void snap_near_within(Point3 *point, float distance) {
  QBObject *world = qb_get_world();
  if (!world) return;
  float found_distance = 0;
  Vertex *v = find_nearest_vertex(world, point, &found_distance);
  if (v && found_distance <= distance) *point = Point3{v->x, v->y, v->z};
}

void snap_near(Point3 *point, QBViewWin *view) {
  snap_near_within(point, view->pixels_to_distance(prefs_snap_near_pixels));
}
