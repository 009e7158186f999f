// The pixel/model mapping of the views, per projection.
#include "view/view_mapping.h"

// The pan is in pixels, since it is added after scaling. With projection 0, scale 2, centre 200
// and pan 10, model x 5 gives 2 x 5 + 200 + 10 + 0.5, cut to 220. Model y grows upwards but pixels
// count downwards, so y is subtracted from the centre.
int view_mapping_point_to_xy(const ViewMapping &m, const Point3 &p, int *x, int *y) {
  const float s = m.scale, cx = (float)m.centre_x, cy = (float)m.centre_y;
  const Point3 &o = m.pan;
  switch (m.projection) {
    case 0:
    // The 3D projection borrows the front mapping of 0 here; view_mapping_xy_to_point does not
    // accept it.
    case 6:
      *x = (int)(s * p.x + cx + o.x + 0.5f);
      *y = (int)(cy - s * p.y - o.y + 0.5f);
      return 1;
    case 1:
      *x = (int)(s * p.z + cx + o.z + 0.5f);
      *y = (int)(cy - s * p.y - o.y + 0.5f);
      return 1;
    case 2:
      *x = (int)(s * p.x + cx + o.x + 0.5f);
      *y = (int)(s * p.z + cy + o.z + 0.5f);
      return 1;
    case 3:
      *x = (int)-(s * p.x - cx + o.x + 0.5f);
      *y = (int)(cy - s * p.y - o.y + 0.5f);
      return 1;
    case 4:
      *x = (int)-(s * p.z - cx + o.z + 0.5f);
      *y = (int)(cy - s * p.y - o.y + 0.5f);
      return 1;
    case 5:
      *x = (int)(s * p.x + cx + o.x + 0.5f);
      *y = (int)-(s * p.z - cy + o.z + 0.5f);
      return 1;
    default:
      // An unknown projection leaves *x and *y unwritten, so callers must check the result before
      // reading them.
      return 0;
  }
}

// Inverse of view_mapping_point_to_xy for projections 0 to 5. A pixel fixes only two coordinates,
// so the third is taken from `depth`. Pixel 220 with scale 2, centre 200 and pan 10 gives (220 -
// 200 - 10) / 2 = 5. The scale must not be 0.
int view_mapping_xy_to_point(const ViewMapping &m, int x, int y, const Point3 &depth,
                             Point3 *p) {
  const float s = m.scale, cx = (float)m.centre_x, cy = (float)m.centre_y;
  const float fx = (float)x, fy = (float)y;
  const Point3 &o = m.pan;
  switch (m.projection) {
    case 0:
      *p = Point3{(fx - cx - o.x) / s, -(fy - cy + o.y) / s, depth.z};
      return 1;
    case 1:
      *p = Point3{depth.x, -(fy - cy + o.y) / s, (fx - cx - o.z) / s};
      return 1;
    case 2:
      *p = Point3{(fx - cx - o.x) / s, depth.y, (fy - cy - o.z) / s};
      return 1;
    case 3:
      *p = Point3{-(fx - cx + o.x) / s, -(fy - cy + o.y) / s, depth.z};
      return 1;
    case 4:
      *p = Point3{depth.x, -(fy - cy + o.y) / s, -(fx - cx + o.z) / s};
      return 1;
    case 5:
      *p = Point3{(fx - cx - o.x) / s, depth.y, -(fy - cy + o.z) / s};
      return 1;
    default:
      return 0;
  }
}

// The model extents a projection shows across and up.
static bool shown_extents(int projection, const Point3 &size, float *across, float *up) {
  // Projections that differ by 3 look along the same axis from opposite sides, so they show the
  // same two extents.
  switch (projection) {
    case 0:
    case 3: *across = size.x, *up = size.y; return true;
    case 1:
    case 4: *across = size.z, *up = size.y; return true;
    case 2:
    case 5: *across = size.x, *up = size.z; return true;
    default: return false;
  }
}

// The result is a factor on the current scale, not a new scale. A 100 by 50 box at scale 2 in a
// 400 by 300 window gives 400 / 200 = 2 and 300 / 100 = 3; the smaller, 2, is the one at which
// both directions fit.
float view_mapping_fit_ratio(const ViewMapping &m, int width, int height, const Point3 &size) {
  float across, up;
  if (!shown_extents(m.projection, size, &across, &up)) return -1;
  across *= m.scale;
  up *= m.scale;
  // A flat direction is left out, which avoids dividing by zero. A box flat in both directions
  // yields -1.
  const bool has_across = across != 0, has_up = up != 0;
  const float ra = has_across ? (float)width / across : 0;
  const float ru = has_up ? (float)height / up : 0;
  if (has_across && has_up) return ra < ru ? ra : ru;
  if (has_across) return ra;
  if (has_up) return ru;
  return -1;
}

float view_mapping_fit_box(ViewMapping *m, int width, int height, const Point3 &size,
                           const Point3 &centre, float factor) {
  const float r = view_mapping_fit_ratio(*m, width, height, size);
  // A ratio of 1 or -1 leaves the scale alone, margin factor included. Otherwise ratio 2, scale 2
  // and factor 0.9 give 3.6. Fitting the same box again then keeps 3.6, as the new ratio cancels
  // the factor.
  if (r != 1 && r != -1) m->scale = r * m->scale * factor;
  // Must follow the scale change, because the pan that centres a point depends on the final scale.
  m->pan = Point3{-(m->scale * centre.x), -(m->scale * centre.y), -(m->scale * centre.z)};
  return r;
}

// The two pan components of the screen axes, by projection.
static bool screen_pan(ViewMapping *m, float **a, float **b) {
  switch (m->projection) {
    case 0:
    case 3: *a = &m->pan.x, *b = &m->pan.y; return true;
    case 1:
    case 4: *a = &m->pan.z, *b = &m->pan.y; return true;
    case 2:
    case 5: *a = &m->pan.x, *b = &m->pan.z; return true;
    default: return false;
  }
}

// The pan grows with the scale so that the model point at the view's centre stays there. Scale 2
// with pan -20 centres 10; times 1.5 they become 3 and -30, which still centres 10. For an unknown
// projection the scale changes all the same, but the result is 0.
int view_mapping_scale_mult(ViewMapping *m, float f) {
  m->scale *= f;
  float *a, *b;
  if (!screen_pan(m, &a, &b)) return 0;
  *a *= f;
  *b *= f;
  return 1;
}

// Undoes view_mapping_scale_mult with the same factor, apart from float rounding. f must not be 0.
int view_mapping_scale_div(ViewMapping *m, float f) {
  m->scale /= f;
  float *a, *b;
  if (!screen_pan(m, &a, &b)) return 0;
  *a /= f;
  *b /= f;
  return 1;
}

// In each projection a positive dx moves the picture right and a positive dy moves it down, in
// pixels. The signs differ because the mapping subtracts some pan components: projection 3 negates
// pan.x, so moving right has to lower it.
int view_mapping_move(ViewMapping *m, float dx, float dy) {
  Point3 &p = m->pan;
  switch (m->projection) {
    case 0: p.x += dx, p.y -= dy; return 1;
    case 1: p.z += dx, p.y -= dy; return 1;
    case 2: p.x += dx, p.z += dy; return 1;
    case 3: p.x -= dx, p.y -= dy; return 1;
    case 4: p.z -= dx, p.y -= dy; return 1;
    case 5: p.x += dx, p.z -= dy; return 1;
    default: return 0;
  }
}
