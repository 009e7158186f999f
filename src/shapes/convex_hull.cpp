// The command that turns the selected vertices into their convex hull: one
// polygon when they are coplanar, else a closed object of triangles.
#include "quib/convex_hull.h"

#include "edit/position_index.h"
#include "model/feedback.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "quib/vector.h"
#include "quib/vertex.h"
#include "shapes/convex_hull.h"

namespace {

// The object "convexhull" of the triangles, each prepended in face order.
QBObject *hull_object(const std::vector<HullPoint> &points, const std::vector<HullTriangle> &faces) {
  QBObject *object = new_object(0);
  object_set_name(object, "convexhull");
  // Looks vertices up by position, so that triangles meeting at a hull point share one vertex
  // instead of each bringing its own.
  PositionIndex places(object);
  // Each call that adds a vertex returns the tail for the next one, so it must be carried across
  // all faces.
  listitem *tail = nullptr;
  for (const HullTriangle &f : faces) {
    Surface *s = new_surface();
    surface_set_shading(s, 1);
    for (int i : f) {
      const HullPoint &g = points[(size_t)i];
      // Undoes the grid scaling. The digits cut off there do not come back: 1.234567 became 123456
      // and returns as 1.23456, so a hull vertex can differ slightly from the selected one.
      Point3 at = {(float)((double)g[0] / 100000), (float)((double)g[1] / 100000), (float)((double)g[2] / 100000)};
      Vertex *v = places.find(at);
      if (!v) {
        v = new_vertex_set(at.x, at.y, at.z);
        tail = qb_object_add_vertex_fast(object, v, tail);
        places.add(v);
      }
      surface_add_vertex(s, v, 0, 0);
    }
    object_add_surface_head(object, s);
  }
  object_calc_normals_force(object);
  return object;
}

// Builds the hull completely before making any object, so the failure return below leaves the
// model as it was. Faces refer to points by index, so the points must keep their order until
// hull_object has run.
void convex_hull_3d_command(listitem *vertices) {
  model_message("convex hull...");
  std::vector<HullPoint> points;
  for (listitem *l = vertices; l; l = l->next) points.push_back(convex_hull_grid_point(*static_cast<Point3 *>(l->data)));
  set_progress_bar(20);
  std::vector<HullTriangle> faces;
  const int made = convex_hull_3d(points, &faces);
  if (made <= 0) {
    set_progress_bar(0);
    if (made == 0)
      model_dialog(
          "Convex hull failed\nThis may be because there's more than one vertex at the same position\nIf the "
          "points are in different objects, merge them together and optimize the vertices\nbefore selecting this "
          "function.");
    else
      model_dialog("Convex hull: not enough memory for the hull of %d points; nothing was changed.", (int)points.size());
    return;
  }
  set_progress_bar(60);
  QBObject *object = hull_object(points, faces);
  // When the undo step is not recorded the object still belongs to this function and has to be
  // freed here.
  if (!add_undoable_world_add_object("convex hull", object)) object_free(object);
  set_progress_bar(100);
  model_message("Done.");
  model_feedback.redraw_all();
  model_feedback.status();
  set_progress_bar(0);
}

}  // namespace

void selected_make_convex_hull(void) {
  listitem *vertices = qb_selection_get_vertices();
  // The selection list is owned here and freed on both ways out; the hull functions just read it.
  if (list_count(vertices) < 3) {
    list_free(&vertices);
    model_dialog("Select 3 or more points to make a surface from");
    return;
  }
  // The choice has to come first, because the 3D hull gives up on points that share a plane.
  if (points_are_coplanar(vertices)) {
    debugf("Points are coplanar - using 2d Convex hull\n");
    convex_hull_2d(vertices);
  } else {
    debugf("Points are not coplanar - using 3d Convex hull\n");
    convex_hull_3d_command(vertices);
  }
  list_free(&vertices);
}
