// Scaling the selection: the steps, the walk, and the handlers of `scale`,
// `size_to` and `move_to`, with the box-to-box mapping of the scale drag
// and of new objects drawn in a view.
#include "quib/scale.h"

#include <cmath>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/translate.h"
#include "quib/vertex.h"

namespace {

// Maps points from one centre to another, axis by axis, as (p - c1) * f + c2, and applies that to
// what the select mode covers. The handlers work out centres and factors for record_scale, which
// picks one of two undo steps: one undoes by the reciprocal mapping, the other restores saved
// positions when the factors do not invert well. Those positions must be saved before the walk
// runs. After the walk come the normals, then the bounding box. object_scale stands apart: it
// scales a whole subtree about the origin and records no step.
void map_point(Point3 *p, const Point3 &c1, const Point3 &f, const Point3 &c2) {
  *p = Point3{(p->x - c1.x) * f.x + c2.x, (p->y - c1.y) * f.y + c2.y, (p->z - c1.z) * f.z + c2.z};
}

void map_vertex(Vertex *v, const Point3 &c1, const Point3 &f, const Point3 &c2) {
  map_point(v, c1, f, c2);
  v->flags |= VERTEX_NORMALS_DIRTY;
  qb_object_touch(v->owner);
}


// A factor whose inverse would not give the positions back: zero, or so
// far from 1 (a box flat to rounding noise sized to a real size) that redo
// after undo multiplies the rounding of the undone positions by it.
bool not_invertible(const Point3 &f) {
  const float far = 1e4f;
  // One bad axis is enough. The sign is ignored, so a mirroring factor of -1 passes, while 0.00005
  // and 20000 do not.
  for (float v : {f.x, f.y, f.z})
    if (v == 0 || std::fabs(v) > far || std::fabs(v) < 1 / far) return true;
  return false;
}

// The objects whose location the walk changes, by select mode.
listitem *scaled_objects(void) {
  listitem *out = nullptr;
  QBObject *world = qb_get_world();
  int mode = qb_get_select_mode();
  std::vector<QBObject *> stack;
  if (world)
    for (listitem *k = world->children; k; k = k->next) stack.push_back(static_cast<QBObject *>(k->data));
  while (!stack.empty()) {
    QBObject *o = stack.back();
    stack.pop_back();
    // This test has to agree with the one in selection_scale_recurse: an object scaled there but
    // missing here would keep its new location after undo. In vertex and surface mode nothing is
    // covered and the list stays empty.
    bool covered = (mode == SELECT_MODE_OBJECT && (o->flags & OBJECT_SELECTED)) ||
                   (mode == SELECT_MODE_GROUP && (object_top_ancestor(o)->flags & OBJECT_SELECTED));
    if (covered) list_add_item_head(&out, o);
    for (listitem *k = o->children; k; k = k->next) stack.push_back(static_cast<QBObject *>(k->data));
  }
  return out;
}

Point3 reciprocal(const Point3 &f) {
  // For example (2, 0.5, 1) gives (0.5, 2, 1). A zero is kept out of the division and becomes 1,
  // which leaves that axis unscaled.
  return Point3{f.x == 0 ? 1 : 1 / f.x, f.y == 0 ? 1 : 1 / f.y, f.z == 0 ? 1 : 1 / f.z};
}

// Records the mapping in the form its factors allow and carries it out;
// returns add_undoable's result.
int record_scale(const char *invertible_name, const char *snapshot_name, Point3 c1, Point3 f, Point3 c2) {
  // Checked here as well as in the handlers, because a computed factor can overflow, as when a
  // size is divided by a tiny box.
  if (!edit_values_are_finite("Scale", {c1.x, c1.y, c1.z, f.x, f.y, f.z, c2.x, c2.y, c2.z})) return 0;
  if (!not_invertible(f)) return add_undoable(invertible_name, new UndoableScale(&c1, &f, &c2));
  listitem *vertices = qb_selection_get_vertices_all();
  listitem *objects = scaled_objects();
  int recorded = add_undoable(snapshot_name, new UndoableScalePositions(vertices, objects));
  list_free(&vertices);
  list_free(&objects);
  // Nothing has moved yet, so a refused step leaves the model as it was; the mapping below runs
  // once its undo data is held.
  if (!recorded) return 0;
  selection_scale_recurse(qb_get_world(), &c1, &f, &c2);
  selected_calc_normals();
  find_bounding_box();
  model_feedback.redraw_all();
  model_feedback.status();
  return recorded;
}

// The centres and factors that map box a onto box b.
void box_mapping(Point3 *a1, Point3 *a2, Point3 *b1, Point3 *b2, Point3 *c1, Point3 *f, Point3 *c2) {
  // A range 0..2 mapped onto 10..16 has centres 1 and 13 and factor 3, so 2 goes to (2 - 1) * 3 +
  // 13 = 16. A flat axis has no ratio and takes the target size itself as its factor.
  Point3 sa, sb;
  calc_centre(a1, a2, c1);
  calc_centre(b1, b2, c2);
  calc_size(a1, a2, &sa);
  calc_size(b1, b2, &sb);
  *f = Point3{sa.x > 0 ? sb.x / sa.x : sb.x, sa.y > 0 ? sb.y / sa.y : sb.y, sa.z > 0 ? sb.z / sa.z : sb.z};
}

}  // namespace

// ---- The walk ----

void object_scale_about(QBObject *object, Point3 *c1, Point3 *f, Point3 *c2) {
  // Changes this object's own location and vertices but not its scale values or its children,
  // unlike object_scale.
  debugf("object scale %s\n", object->name ? object->name : "");
  if (!edit_location_is_placeless(object->loc)) map_point(&object->loc, *c1, *f, *c2);
  for (listitem *l = object->geom.vertexlist; l; l = l->next)
    map_vertex(static_cast<Vertex *>(l->data), *c1, *f, *c2);
  qb_object_touch(object);
}

void selection_scale_recurse(QBObject *object, Point3 *c1, Point3 *f, Point3 *c2) {
  if (!object) return;
  QBObject *world = qb_get_world();
  const int mode = qb_get_select_mode();
  switch (mode) {
    case SELECT_MODE_VERTEX:
    case SELECT_MODE_SURFACE:
      edit_each_covered_vertex(object, mode, [&](Vertex *v) { map_vertex(v, *c1, *f, *c2); });
      break;
    case SELECT_MODE_OBJECT:
      if (object != world && (object->flags & OBJECT_SELECTED)) object_scale_about(object, c1, f, c2);
      break;
    case SELECT_MODE_GROUP:
      if (object != world && (object_top_ancestor(object)->flags & OBJECT_SELECTED))
        object_scale_about(object, c1, f, c2);
      break;
    default:
      return;
  }
  // Below a scaled object too: its children are scaled only when covered
  // themselves.
  for (listitem *k = object->children; k; k = k->next)
    selection_scale_recurse(static_cast<QBObject *>(k->data), c1, f, c2);
}

void qb_selection_scale(Point3 *c1, Point3 *f, Point3 *c2) {
  debugf("qb_selection_scale: scaling\n");
  selection_scale_recurse(qb_get_world(), c1, f, c2);
  debugf("qb_selection_scale: normals\n");
  selected_calc_normals();
  debugf("qb_selection_scale: bounding box\n");
  find_bounding_box();
}

// ---- UndoableScale ----

UndoableScale::UndoableScale(Point3 *a, Point3 *factors, Point3 *b) : c1(*a), f(*factors), c2(*b) {}
UndoableScale::~UndoableScale() {}

void UndoableScale::execute() {
  qb_selection_scale(&c1, &f, &c2);
  model_feedback.redraw_all();
  model_message("size done");
}

void UndoableScale::undo() {
  // The centres change places along with the reciprocal factors: with c1 = 1, f = 3 and c2 = 13,
  // the point 16 goes back to (16 - 13) / 3 + 1 = 2.
  Point3 back = reciprocal(f);
  qb_selection_scale(&c2, &back, &c1);
  find_bounding_box();
  model_feedback.redraw_all();
  model_message("size done");
  model_feedback.status();
}

// ---- UndoableScalePositions ----

UndoableScalePositions::UndoableScalePositions(listitem *vertices, listitem *objects)
    : UndoableVertexPositions(vertices), have_after_locations(0) {
  // Locations are copied as they are now, so the step must be built before the scaling. It keeps
  // plain pointers, so the objects must outlive its use.
  for (listitem *l = objects; l; l = l->next) {
    QBObject *o = static_cast<QBObject *>(l->data);
    before_locations.emplace_back(o, o->loc);
  }
}

UndoableScalePositions::~UndoableScalePositions() {}

static void put_locations(const std::vector<std::pair<QBObject *, Point3>> &locations) {
  for (const auto &entry : locations) {
    entry.first->loc = entry.second;
    qb_object_touch(entry.first);
  }
}

void UndoableScalePositions::undo() {
  // The scaled locations are first read here, just before they are overwritten, because they did
  // not exist when the step was built. Later undos reuse them.
  if (!have_after_locations) {
    after_locations = before_locations;
    for (auto &entry : after_locations) entry.second = entry.first->loc;
    have_after_locations = 1;
  }
  put_locations(before_locations);
  UndoableVertexPositions::undo();
  model_feedback.status();
}

void UndoableScalePositions::redo() {
  // Relies on an earlier undo having filled after_locations; until then the list is empty and no
  // location changes.
  put_locations(after_locations);
  UndoableVertexPositions::redo();
  model_feedback.status();
}

// ---- Handlers ----

void selected_scale(float fx, float fy, float fz) {
  if (!edit_values_are_finite("Scale", {fx, fy, fz})) return;
  if (nothing_is_selected()) {
    model_message("scale: nothing selected");
    return;
  }
  Point3 c{0, 0, 0};
  qb_selection_get_bounding_box_centre(&c);
  record_scale("scale selection", "scale selected", c, Point3{fx, fy, fz}, c);
}

void selection_size_to(Point3 *size) {
  if (!size || !edit_values_are_finite("Size to", {size->x, size->y, size->z})) return;
  if (nothing_is_selected()) {
    model_message("size to: nothing selected");
    return;
  }
  Point3 c{0, 0, 0}, s{0, 0, 0};
  qb_selection_get_bounding_box_centre(&c);
  qb_selection_get_bounding_box_size(&s);
  // A box of 4 wanted at 6 gives 1.5. A flat axis or a negative wanted size gives 1 and leaves the
  // axis alone, while a wanted 0 flattens it and so takes the saved-positions route.
  auto factor = [](float box, float wanted) { return box > 0 && wanted >= 0 ? wanted / box : 1.0f; };
  Point3 f{factor(s.x, size->x), factor(s.y, size->y), factor(s.z, size->z)};
  record_scale("size to", "size-to", c, f, c);
}

void selection_size_to_f(float x, float y, float z) {
  Point3 size{x, y, z};
  selection_size_to(&size);
}

void selection_move_to_f(float x, float y, float z) {
  if (!edit_values_are_finite("Move to", {x, y, z})) return;
  Point3 c{0, 0, 0};
  if (nothing_is_selected() || !qb_selection_get_bounding_box_centre(&c)) {
    model_message("move to: nothing selected");
    return;
  }
  Point3 offset{x - c.x, y - c.y, z - c.z};
  selected_translate(&offset);
}

int selected_scale_to_bound(Point3 *a1, Point3 *a2, Point3 *b1, Point3 *b2) {
  Point3 c1, f, c2;
  box_mapping(a1, a2, b1, b2, &c1, &f, &c2);
  return record_scale("size selection", "size selected", c1, f, c2);
}

void selection_scale_to_bound(Point3 *a1, Point3 *a2, Point3 *b1, Point3 *b2) {
  Point3 c1, f, c2;
  box_mapping(a1, a2, b1, b2, &c1, &f, &c2);
  // Carries the mapping out at once and records no undo step, unlike selected_scale_to_bound.
  qb_selection_scale(&c1, &f, &c2);
}

// ---- Whole objects ----

void object_scale(QBObject *object, float fx, float fy, float fz) {
  if (!object) return;
  object->loc = Point3{object->loc.x * fx, object->loc.y * fy, object->loc.z * fz};
  // The factors build up over calls: 2 and then 3 leave 6 times the first value.
  object->scale[0] *= fx;
  object->scale[1] *= fy;
  object->scale[2] *= fz;
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    v->x *= fx;
    v->y *= fy;
    v->z *= fz;
  }
  qb_object_touch(object);
  for (listitem *k = object->children; k; k = k->next) object_scale(static_cast<QBObject *>(k->data), fx, fy, fz);
}

void scale_object_point(QBObject *object, Point3 *factors) {
  if (factors) object_scale(object, factors->x, factors->y, factors->z);
}
