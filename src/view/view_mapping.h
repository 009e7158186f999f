// The arithmetic of the view mapping between window pixels and model
// coordinates, apart from any window: what a view's point2xy, xy2point,
// zoom, pan and fit operations compute.
#ifndef QUIB_VIEW_VIEW_MAPPING_H
#define QUIB_VIEW_VIEW_MAPPING_H

#include "quib/vector.h"

struct ViewMapping {
  int projection;  // 0..5 orthographic, 6 perspective
  float scale;     // pixels per model unit
  int centre_x;    // half the window size
  int centre_y;
  Point3 pan;      // pixel offset in model axes
};

// Model point to window pixel (y downwards; the float cut towards zero).
// Projection 6 maps like the front view. 0 for an unknown projection, with
// the outputs untouched.
int view_mapping_point_to_xy(const ViewMapping &m, const Point3 &point, int *x, int *y);
// Window pixel to model point for an orthographic projection: the two screen
// axes from the pixel, the depth axis from `depth_source` (the 3D cursor).
// Returns 1, or 0 for the perspective projection and unknown codes.
int view_mapping_xy_to_point(const ViewMapping &m, int x, int y, const Point3 &depth_source,
                             Point3 *point);
// The fit ratio of a box size for a window of width x height: the smaller of
// width / across extent and height / up extent (extents times the scale);
// the only one when the other extent is 0; -1 when both are 0 or the
// projection is not orthographic.
float view_mapping_fit_ratio(const ViewMapping &m, int width, int height, const Point3 &size);
// Fits an orthographic view to a box: when the fit ratio r is neither 1
// nor -1 the scale becomes r * scale * factor; then the pan centres the box
// (pan = -(scale * centre)). Returns r.
float view_mapping_fit_box(ViewMapping *m, int width, int height, const Point3 &size,
                           const Point3 &centre, float factor);
// Zoom by f (multiply) keeping the model point at the window centre there;
// 0 for the perspective projection, where only the scale changes.
int view_mapping_scale_mult(ViewMapping *m, float f);
int view_mapping_scale_div(ViewMapping *m, float f);
// Pans an orthographic view by window pixels (dy downwards); 0 for the
// perspective projection and unknown codes (nothing changes).
int view_mapping_move(ViewMapping *m, float dx, float dy);

#endif
