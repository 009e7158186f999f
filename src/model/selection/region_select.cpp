// Box selection of vertices as seen through a view's projection.
#include "model/feedback.h"
#include "model/selection/selection_walk.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex_marks.h"

// Selects or deselects the vertices that lie in a box drawn in a view. The two corners are sorted
// into max and min, the world and the objects below it are scanned, and each point is compared on
// the two axes the projection shows, so depth plays no part. Hits gather in lists first, and in
// vertex mode the vertices are handed to the selection in one call.
int point_inside_box2(unsigned int projection, Point3 *p, Point3 *max, Point3 *min) {
  switch (projection) {
    case 0:
    case 3:
      // The comparisons are strict: with x from 0 to 10 a point at x = 10 is outside, and a box
      // without width or height holds nothing.
      return p->x > min->x && p->x < max->x && p->y > min->y && p->y < max->y;
    case 1:
    case 4:
      return p->z > min->z && p->z < max->z && p->y > min->y && p->y < max->y;
    case 2:
    case 5:
      return p->x > min->x && p->x < max->x && p->z > min->z && p->z < max->z;
    default:
      return 0;
  }
}

// One object alone (not its children).
static void scan_object(QBObject *o, Point3 *max, Point3 *min, int projection, listitem **vertices,
                        listitem **objects, bool as_light) {
  // Leaves out this object alone; find_points_inside still goes on to its children.
  if (!object_is_pickable(o)) return;
  // A light is tested by its location, not by its vertices.
  if (as_light) {
    if (point_inside_box2((unsigned)projection, &o->loc, max, min)) list_add_item_head(objects, o);
    return;
  }
  const bool vertex_mode = qb_get_select_mode() == SELECT_MODE_VERTEX;
  bool listed = false;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    if (!point_inside_box2((unsigned)projection, v, max, min)) continue;
    if (!listed) {
      list_add_item_head(objects, o);
      listed = true;
    }
    // Outside vertex mode one vertex inside is enough to list the object, so the rest need no
    // test.
    if (!vertex_mode) break;
    list_add_item_head(vertices, v);
  }
}

void find_points_inside(QBObject *object, Point3 *max, Point3 *min, int projection,
                        listitem **vertices, listitem **objects) {
  if (!object) return;
  scan_object(object, max, min, projection, vertices, objects, object_is_light(object));
  for (listitem *k = object->children; k; k = k->next)
    find_points_inside(static_cast<QBObject *>(k->data), max, min, projection, vertices, objects);
}

void select_all_inside(Point3 *a, Point3 *b, int projection, int select, int keep) {
  Point3 max, min;
  find_box(a, b, &max, &min);
  if (!select && !keep) clear_selection();
  listitem *vertices = nullptr, *objects = nullptr;
  QBObject *world = qb_get_world();
  if (world) {
    scan_object(world, &max, &min, projection, &vertices, &objects, false);
    for (listitem *k = world->children; k; k = k->next)
      find_points_inside(static_cast<QBObject *>(k->data), &max, &min, projection, &vertices, &objects);
  }
  if (qb_get_select_mode() == SELECT_MODE_VERTEX) {
    if (select)
      qb_selection_select_vertexlist(vertices);
    else
      qb_selection_deselect_vertexlist(vertices);
  }
  debugf("number of vertices selected = %d\n", selection_get_num_vertices());
  find_bounding_box();
  model_feedback.redraw_all();
  // Frees the lists built here; the vertices and objects they point to stay in the tree.
  list_free(&vertices);
  list_free(&objects);
}
