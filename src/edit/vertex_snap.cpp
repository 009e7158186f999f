// Snapping vertices: to the first selected, together, by distance, to the
// grid, and moving an object so that two vertices meet.
#include <cmath>
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/mouse.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/translate.h"
#include "quib/undo_steps.h"
#include "quib/vertex_moves.h"

namespace {

// The end every vertex snap shares.
void after_vertex_move(void) {
  find_bounding_box();
  selection_changed("snap");
  selected_calc_normals();
  model_feedback.redraw_all();
  model_feedback.status();
}

void move_to(Vertex *v, Point3 p) { vertex_set_point(v, &p); }

}  // namespace

// Gathers every vertex within the distance, the limit included, not just the nearest one. Each
// goes in at the head, so the result runs in the reverse of the input's order.
listitem *vertexlist_get_closest(listitem *vertices, Point3 *point, float distance, Point3 *mean) {
  listitem *out = nullptr;
  double x = 0, y = 0, z = 0;
  int n = 0;
  for (listitem *l = vertices; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    float dx = v->x - point->x, dy = v->y - point->y, dz = v->z - point->z;
    // Written as a negated test so that a NaN coordinate or distance leaves the vertex out and
    // cannot spoil the mean.
    if (!(std::sqrt(dx * dx + dy * dy + dz * dz) <= distance)) continue;
    list_add_item_head(&out, v);
    x += v->x;
    y += v->y;
    z += v->z;
    n++;
  }
  // With nothing in range the mean is the origin, which could also be a real mean; the null list
  // is what tells the two apart.
  if (mean) *mean = n ? Point3{(float)(x / n), (float)(y / n), (float)(z / n)} : Point3{0, 0, 0};
  return out;
}

UndoableTranslateObject::UndoableTranslateObject(QBObject *o, Point3 *p) : offset(*p), object(o) {}
UndoableTranslateObject::~UndoableTranslateObject() {}

void UndoableTranslateObject::execute() {
  translate_object(object, &offset);
  edit_refresh_views();
  selection_changed("snap object");
}

void UndoableTranslateObject::undo() {
  // Undo shifts by the opposite offset instead of restoring a stored position, so it relies on the
  // object still standing where execute left it.
  Point3 back{-offset.x, -offset.y, -offset.z};
  translate_object(object, &back);
  edit_refresh_views();
  selection_changed("snap object");
}

void allign_objects_using_2_vert(void) {
  listitem *ordered = qb_selection_get_vertices_ordered();
  if (list_count(ordered) != 2) {
    list_free(&ordered);
    model_dialog("select two vertices - both of diff objects\n");
    return;
  }
  // Both pointers are taken out before the list is freed, and the vertices themselves are used
  // afterwards.
  Vertex *a = static_cast<Vertex *>(ordered->data), *b = static_cast<Vertex *>(ordered->next->data);
  list_free(&ordered);
  if (a->owner == b->owner) {
    model_dialog("both vertices must be in different objects\n");
    return;
  }
  // The object of the first selected vertex moves and the other stays: with a at (1, 0, 0) and b
  // at (4, 2, 0) the offset is (3, 2, 0).
  Point3 offset{b->x - a->x, b->y - a->y, b->z - a->z};
  add_undoable("snap object by vertices", new UndoableTranslateObject(a->owner, &offset));
}

void selected_snap_to_first(void) {
  listitem *ordered = qb_selection_get_vertices_ordered();
  if (!ordered || !ordered->next) {
    list_free(&ordered);
    model_dialog("select 2 or more vertices.\nall vertices will move to the position of the first selected");
    return;
  }
  // The positions have to be recorded before the first move, and nothing moves if the step is not
  // accepted.
  if (add_undoable_vertex_positions("snap vertices to first", ordered)) {
    Vertex *first = static_cast<Vertex *>(ordered->data);
    Point3 p{first->x, first->y, first->z};
    for (listitem *l = ordered->next; l; l = l->next) move_to(static_cast<Vertex *>(l->data), p);
    after_vertex_move();
  }
  list_free(&ordered);
}

void selected_snap_together(void) {
  listitem *covered = qb_selection_get_vertices_all();
  if (!covered || !covered->next) {
    list_free(&covered);
    model_dialog("select 2 or more vertices.\nall vertices will move to the average position");
    return;
  }
  if (add_undoable_vertex_positions("snap vertices together", covered)) {
    // Summed in double and narrowed to float once at the end, so that a large selection does not
    // pile up rounding errors. n is at least 2 here because of the check above.
    double x = 0, y = 0, z = 0;
    int n = 0;
    for (listitem *l = covered; l; l = l->next, n++) {
      Vertex *v = static_cast<Vertex *>(l->data);
      x += v->x;
      y += v->y;
      z += v->z;
    }
    Point3 mean{(float)(x / n), (float)(y / n), (float)(z / n)};
    for (listitem *l = covered; l; l = l->next) move_to(static_cast<Vertex *>(l->data), mean);
    after_vertex_move();
  }
  list_free(&covered);
}

void selected_snap_together_distance(float distance) {
  // NaN would fail every comparison below. An infinite distance is let through and gathers all
  // vertices with finite coordinates into one cluster.
  if (std::isnan(distance)) {
    model_dialog("snap together by distance: the distance must be a number.");
    return;
  }
  listitem *covered = qb_selection_get_vertices_all();
  if (!covered) {
    model_message("nothing selected");
    return;
  }
  if (!add_undoable_vertex_positions("snap together by distance", covered)) {
    list_free(&covered);
    return;
  }
  model_message("snapping together...");
  // The list keeps the selection's order; each cluster leaves it.
  std::vector<Vertex *> left;
  for (listitem *l = covered; l; l = l->next) left.push_back(static_cast<Vertex *>(l->data));
  list_free(&covered);
  int moved = 0, clusters = 0;
  std::vector<Vertex *> cluster, rest;
  // Each round takes the first vertex left as the centre and measures from it alone, not from the
  // growing cluster, so the result depends on the order. With distance 1 and vertices at x = 0,
  // 0.8 and 1.6, the first round moves two of them to 0.4; 1.6 is too far from 0 and forms the
  // next cluster by itself.
  while (!left.empty()) {
    Vertex *p = left.front();
    Point3 centre{p->x, p->y, p->z};
    cluster.clear();
    rest.clear();
    double x = 0, y = 0, z = 0;
    for (size_t i = 0; i < left.size(); i++) {
      Vertex *v = left[i];
      float dx = v->x - centre.x, dy = v->y - centre.y, dz = v->z - centre.z;
      if (std::sqrt(dx * dx + dy * dy + dz * dz) <= distance) {
        cluster.push_back(v);
        x += v->x;
        y += v->y;
        z += v->z;
      } else if (i != 0) {
        rest.push_back(v);
      }
    }
    // The cluster is empty when p fails even the test against itself, as with a negative distance
    // or an infinite coordinate, whose difference is NaN. p is then left unmoved and out of the
    // rest, since keeping it would repeat the same round forever.
    if (!cluster.empty()) {
      double n = (double)cluster.size();
      Point3 mean{(float)(x / n), (float)(y / n), (float)(z / n)};
      for (Vertex *v : cluster) move_to(v, mean);
      // A vertex alone in its cluster counts too, so the example above reports 3 vertices in 2
      // clusters.
      moved += (int)cluster.size();
      clusters++;
    }
    // The rest, in order, goes on (p leaves with its cluster or alone).
    left.swap(rest);
  }
  selected_calc_normals();
  find_bounding_box();
  selection_changed("snap");
  model_feedback.redraw_all();
  model_message("vertices moved: %d (%d clusters)", moved, clusters);
  model_feedback.status();
}

void selected_snap_to_grid(void) {
  const float grid = (float)prefs_grid;
  // The first test catches zero and the second NaN and the infinities; a negative grid passes.
  if (!(grid != 0) || !std::isfinite(grid)) {
    model_dialog("snap to grid: the grid setting must be a number other than 0");
    return;
  }
  listitem *covered = qb_selection_get_vertices_all();
  if (!covered) {
    model_message("nothing selected");
    return;
  }
  if (add_undoable_vertex_positions("snap to grid", covered)) {
    for (listitem *l = covered; l; l = l->next) {
      Vertex *v = static_cast<Vertex *>(l->data);
      // The snapping works in place on a copy, so that the vertex itself is changed through
      // move_to like in the other snaps.
      Point3 p{v->x, v->y, v->z};
      snap_to_grid_float(&p, grid, grid, grid);
      move_to(v, p);
    }
    after_vertex_move();
  }
  list_free(&covered);
}
