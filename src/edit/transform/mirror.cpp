// Mirroring the selection in place ("flip X/Y/Z") and adding mirrored copies
// of objects' geometry ("Mirror geometry").
#include "quib/mirror.h"

#include <cstdio>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/scale.h"
#include "quib/selection.h"

namespace {

const char *const flip_names[3] = {"flip X", "flip Y", "flip Z"};

// Returns a reference, so callers can assign through it as well as read. An axis other than 0 or 1
// means z.
float &coordinate(Point3 &p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

}  // namespace

UndoableMirror::UndoableMirror(int a) : axis(a) {}
UndoableMirror::~UndoableMirror() {}

void UndoableMirror::execute() {
  find_bounding_box();
  // The centre is fixed on the first run and reused afterwards. Undo must reflect about exactly
  // the same point, or the selection would end up shifted.
  if (!have_centre) {
    if (!qb_selection_get_bounding_box_centre(&centre)) return;
    have_centre = 1;
  }
  Point3 factors{1, 1, 1};
  // Only the chosen axis is negated: axis 0 gives (-1, 1, 1). About a centre at x = 2, a point at
  // x = 5 goes to -1.
  coordinate(factors, axis) = -1;
  // The covered surfaces turn round with the flip, so that a mirrored
  // closed shape still faces outwards.
  listitem *whole = qb_selection_get_whole_surfaces_all();
  for (listitem *l = whole; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    surface_reverse_normal(s);
    if (s->owner) s->owner->flags |= OBJECT_EDGES_DIRTY | OBJECT_SUBDIV_DIRTY;
    qb_object_touch(s->owner);
  }
  list_free(&whole);
  qb_selection_scale(&centre, &factors, &centre);
  selection_changed("mirror");
  model_feedback.redraw_all();
  model_feedback.status();
}

// A reflection is its own inverse: x = 5 went to -1 about 2, and a second run takes it back to 5
// and reverses the surfaces again. Since execute reads the current selection, undo needs the same
// things selected.
void UndoableMirror::undo() { execute(); }

void selected_mirror(int axis) {
  if (axis < 0 || axis > 2) {
    model_dialog("mirror: the axis must be 0 (x), 1 (y) or 2 (z)");
    return;
  }
  find_bounding_box();
  if (!qb_get_selection()->valid) {
    model_message("nothing selected");
    return;
  }
  add_undoable(flip_names[axis], new UndoableMirror(axis));
}

UndoableObjectMirror::UndoableObjectMirror(int s) : side(s) {}
UndoableObjectMirror::~UndoableObjectMirror() {}

namespace {

// Each object once, also when it is selected together with an ancestor.
void mirror_object(UndoableObjectMirror *step, QBObject *o, int axis, float plane,
                   std::unordered_set<QBObject *> &done) {
  // The set is shared by the whole run. Without it, an object reached both directly and through
  // its parent would have its geometry doubled twice.
  if (!done.insert(o).second) return;
  // An object without vertices is skipped, but its children are still visited below.
  if (o->geom.numvert > 0) {
    if (qb_debug_mode()) std::printf("object mirror %s\n", o->name ? o->name : "");
    std::unordered_map<Vertex *, Vertex *> image;
    std::vector<Vertex *> copies;
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = static_cast<Vertex *>(l->data);
      // The test is exact, so a vertex only slightly off the plane gets its own copy and is not
      // shared.
      if (coordinate(*v, axis) == plane) {
        image[v] = v;  // on the plane: shared by both halves
        continue;
      }
      Vertex *c = vertex_clone(v);
      // Reflects across the plane: with the plane at 4, a coordinate of 1 becomes 7. The other two
      // coordinates keep the cloned values.
      coordinate(*c, axis) = 2 * plane - coordinate(*v, axis);
      image[v] = c;
      copies.push_back(c);
    }
    std::vector<Surface *> made;
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = static_cast<Surface *>(l->data);
      Surface *n = new_surface();
      surface_copy_properties(s, n);
      for (listitem *c = s->svlist; c; c = c->next) {
        SVertex *corner = static_cast<SVertex *>(c->data);
        // Adding at the head reverses the corners, so A B C becomes C B A in the copy. Mirroring
        // turns the winding round, and the reversal makes the copy face outwards where its source
        // does. The image map must be complete by now.
        surface_add_vertex_head(n, image[corner->vertex], corner->u, corner->v);
      }
      made.push_back(n);
    }
    // The copies join the object only after both walks have finished, so its lists do not change
    // while being read. The step lists each one as an addition.
    for (Vertex *c : copies) {
      object_add_vertex_head(o, c);
      list_add_item_head(&step->added_vertices, c);
    }
    for (Surface *n : made) {
      object_add_surface_head(o, n);
      list_add_item_head(&step->added_surfaces, n);
    }
    object_calc_normals_force(o);
  }
  for (listitem *k = o->children; k; k = k->next) mirror_object(step, static_cast<QBObject *>(k->data), axis, plane, done);
}

}  // namespace

void UndoableObjectMirror::execute() {
  find_bounding_box();
  QBSelection *sel = qb_get_selection();
  // The remainder picks the axis and the group of three picks the plane. Side 4 is axis 1 at the
  // smallest y; sides 6 to 8 keep the plane at 0.
  const int axis = side % 3;
  float plane = 0;
  if (side < 3)
    plane = coordinate(sel->max, axis);
  else if (side < 6)
    plane = coordinate(sel->min, axis);
  listitem *objects = qb_selection_get_objects();
  std::unordered_set<QBObject *> done;
  for (listitem *l = objects; l; l = l->next) mirror_object(this, static_cast<QBObject *>(l->data), axis, plane, done);
  list_free(&objects);
  find_bounding_box();
  selection_changed("mirror");
  model_feedback.redraw_all();
  model_feedback.status();
}

void selected_object_mirror(int side) {
  if (side < 0 || side > 8) {
    model_dialog(
        "object mirror: the side must be 0-2 (the selection's largest x, y or z), 3-5 (its smallest x, y or "
        "z) or 6-8 (the plane x = 0, y = 0 or z = 0)");
    return;
  }
  find_bounding_box();
  if (!qb_get_selection()->valid) {
    model_message("nothing selected");
    return;
  }
  UndoableObjectMirror *step = new UndoableObjectMirror(side);
  // Done before the step is handed over, while the selection is still the one the mirror starts
  // from.
  step->record_selection();
  add_undoable("Mirror geometry", step);
}
