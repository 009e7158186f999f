// Fitting the views to the whole scene.
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/view.h"
#include "view/view_mapping.h"

static constexpr float kFar = 3.4028e38f;

// The bound of the whole scene; returns the number of points it covers.
static int world_bound(Point3 *max, Point3 *min) {
  *max = Point3{-kFar, -kFar, -kFar};
  *min = Point3{kFar, kFar, kFar};
  QBWorld *world = qb_get_world();
  return world ? qb_object_find_bound(world, max, min) : 0;
}

float QBViewWin::fit_scale_factor(const Point3 *size) {
  int w, h;
  get_size(&w, &h);
  ViewMapping m{projection, scale, centre_x, centre_y, pan};
  return view_mapping_fit_ratio(m, w, h, *size);
}

void QBCamera::view_all(float f) {
  Point3 max, min;
  if (world_bound(&max, &min) > 1) view_box(&max, &min, f);
}

void QBViewWin::goto_point(const Point3 *point) {
  pan = Point3{-(scale * point->x), -(scale * point->y), -(scale * point->z)};
}

void QBViewWin::fit_all() {
  Point3 max, min;
  if (world_bound(&max, &min) < 2) return;
  if (is_3d()) {
    camera->view_all((float)width / (float)height);
  } else {
    Point3 size{max.x - min.x, max.y - min.y, max.z - min.z};
    size = Point3{size.x < 0 ? -size.x : size.x, size.y < 0 ? -size.y : size.y,
                  size.z < 0 ? -size.z : size.z};
    Point3 centre{min.x + (max.x - min.x) * 0.5f, min.y + (max.y - min.y) * 0.5f,
                  min.z + (max.z - min.z) * 0.5f};
    float r = fit_scale_factor(&size);
    if (r != 1 && r != -1) scale = r * scale * (float)prefs_fit_view_factor;
    goto_point(&centre);
  }
  redraw();
}

void fit_all(void) {
  Point3 max, min;
  if (world_bound(&max, &min) < 2) return;
  for (listitem *l = qb_views_get_list(); l; l = l->next) ((QBViewWin *)l->data)->fit_all();
}
