// The create tools' side of the mouse handling: line drawing click by
// click, primitives dragged out from a unit shape, lights placed by a click.
#include "view/draw_tools.h"

#include <cmath>

#include "model/feedback.h"
#include "quib/draw_mode.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/mouse.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"
#include "quib/render.h"
#include "quib/scale.h"
#include "quib/selection.h"
#include "quib/texture_mapping.h"
#include "quib/translate.h"
#include "quib/vertex.h"
#include "quib/view.h"
#include "shell/linked_vars.h"
#include "view/mouse_state.h"

namespace {

// The start step of the line drawing in progress, or null.
UndoableDrawObjectStart *drawing = nullptr;
// The object the last press of a primitive tool made.
QBObject *new_primitive = nullptr;

// The drawing's object is still in the scene; otherwise the drawing ends
// (nothing recorded): its object was deleted, or the world replaced.
bool drawing_is_live() {
  if (!drawing) return false;
  // Forgets the step without freeing it. The pointer itself cannot dangle, as the step's
  // destructor clears it.
  if (drawing->detached || !object_exists(drawing->object)) drawing = nullptr;
  return drawing != nullptr;
}

Vertex *last_vertex(Surface *s) {
  listitem *end = list_end(s->svlist);
  return end ? static_cast<SVertex *>(end->data)->vertex : nullptr;
}

void finish_drawing() {
  if (!drawing_is_live()) return;
  UndoableDrawObjectStart *start = drawing;
  // Built before the three calculations below, because its constructor copies the corner
  // coordinates and location that undo puts back. The new values are read later, in its execute.
  auto *end = new UndoableDrawObjectEnd(start->object, start->surface);
  calc_texture_coors(start->object, start->projection);
  object_calc_normals_force(start->object);
  object_calculate_centre(start->object);
  // Cleared before the end step is added, so the drawing already counts as over while that step
  // runs.
  drawing = nullptr;
  add_undoable_no_cleanup("end object drawing", end);
  display_status();
}

void start_drawing(int mode, int projection, Point3 *point) {
  static const char *const names[] = {"poly", "polyline", "line"};
  static const unsigned char types[] = {SURFACE_POLYGON, SURFACE_CLOSED_LINE, SURFACE_LINE};
  // Index into both tables, so the three line modes must be consecutive numbers: 20, 21 and 22
  // give 0, 1 and 2. Another mode would read outside the arrays; draw_line_release filters those
  // out.
  const int k = mode - DRAW_MODE_POLYGON;
  QBObject *object = qb_new_object();
  qb_object_set_name(object, names[k]);
  Surface *surface = new_surface();
  surface_set_type(surface, types[k]);
  Vertex *v = object_add_new_vertex(object, point);
  surface_add_vertex(surface, v, 0, 0);
  object_add_surface(object, surface);
  add_undoable_no_cleanup("new object", new UndoableDrawObjectStart(object, surface, projection));
}

// Exact comparison with no tolerance: a click that is off by the smallest step counts as a new
// point.
bool same_point(const Point3 &a, const Point3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

float &axis(Point3 &p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }
float axis(const Point3 &p, int i) { return i == 0 ? p.x : i == 1 ? p.y : p.z; }

bool is_solid(int mode) {
  return mode == DRAW_MODE_BLOCK || mode == 28 || mode == 29 || mode == DRAW_MODE_SPHERE;
}

// Circle to sphere is the run 23 to 30 in the mode table. Block is 33, beyond light and zoom, and
// so needs its own test.
bool is_primitive(int mode) { return (mode >= DRAW_MODE_CIRCLE && mode <= DRAW_MODE_SPHERE) || mode == DRAW_MODE_BLOCK; }

}  // namespace

// ---- the steps of a line drawing ----

UndoableDrawObjectStart::UndoableDrawObjectStart(QBObject *o, Surface *s, int p)
    : object(o), surface(s), projection(p), detached(1) {}

UndoableDrawObjectStart::~UndoableDrawObjectStart() {
  if (drawing == this) drawing = nullptr;
  // A detached object belongs to the step and goes with it; otherwise the scene holds it.
  if (detached) object_free(object);
}

void UndoableDrawObjectStart::execute() {
  // The base step runs while the old selection is still there, before it is cleared for the new
  // object.
  UndoableSelection::execute();
  clear_selection();
  object_add_child(qb_get_world(), object);
  detached = 0;
  model_feedback.redraw_all();
  drawing = this;
}

// Takes the object out of the scene and deselects it before the base step's undo. From here the
// step owns it, until redo or the destructor.
void UndoableDrawObjectStart::undo() {
  if (object->parent) object_remove_child_nocleanup(object->parent, object);
  set_all_unselected(object);
  detached = 1;
  UndoableSelection::undo();
  model_feedback.redraw_all();
  if (drawing == this) drawing = nullptr;
}

// Running execute again also sets drawing, so further clicks carry on with the redone object.
void UndoableDrawObjectStart::redo() { execute(); }

UndoableDrawObjectAddVertex::UndoableDrawObjectAddVertex(QBObject *o, Surface *s, Vertex *v)
    : vertex(v), detached(1), surface(s), object(o), corner(nullptr) {}

UndoableDrawObjectAddVertex::~UndoableDrawObjectAddVertex() {
  if (!detached) return;
  // The corner is still null if the step never ran. It refers to the vertex, so it is freed first.
  if (corner) svertex_free(corner);
  vertex_free(vertex);
}

void UndoableDrawObjectAddVertex::execute() {
  object_add_vertex(object, vertex);
  // The first run creates the corner; a redo puts the same one back.
  if (corner) surface_add_svertex(surface, corner);
  else corner = surface_add_vertex(surface, vertex, 0, 0);
  object_calc_normals(object);
  detached = 0;
  model_feedback.redraw_all();
}

void UndoableDrawObjectAddVertex::undo() {
  // A one-item list on the stack is enough for the call. The vertex leaves the selection before it
  // leaves the object, so the selection does not keep a vertex that is out of the scene.
  if (vertex->flags & VERTEX_SELECTED) {
    listitem node = {vertex, nullptr};
    qb_selection_deselect_vertexlist(&node);
  }
  surface_remove_svertex(surface, corner);
  object_remove_vertex(object, vertex);
  surface_calc_normal(surface);
  detached = 1;
  model_feedback.redraw_all();
}

namespace {

// Packs u into x and v into y, in the order of svlist; set_corner_coords relies on that same
// order.
std::vector<Point3> corner_coords(Surface *s) {
  std::vector<Point3> out;
  for (listitem *l = s->svlist; l; l = l->next) {
    SVertex *c = static_cast<SVertex *>(l->data);
    out.push_back(Point3{c->u, c->v, 0});
  }
  return out;
}

void set_corner_coords(Surface *s, const std::vector<Point3> &coords) {
  size_t i = 0;
  // Stops at the shorter of the two, so a surface with a different corner count is written only as
  // far as both reach.
  for (listitem *l = s->svlist; l && i < coords.size(); l = l->next, i++) {
    SVertex *c = static_cast<SVertex *>(l->data);
    c->u = coords[i].x, c->v = coords[i].y;
  }
  qb_object_touch(s->owner);
}

}  // namespace

UndoableDrawObjectEnd::UndoableDrawObjectEnd(QBObject *o, Surface *s)
    : surface(s), object(o), before_coords(corner_coords(s)), before_loc(o->loc), after_loc(o->loc) {}

UndoableDrawObjectEnd::~UndoableDrawObjectEnd() {}

void UndoableDrawObjectEnd::execute() {
  // Taken here and not in the constructor, since finish_drawing computes the new values in
  // between. Redo writes these copies back instead of calculating again.
  after_coords = corner_coords(surface);
  after_loc = object->loc;
  UndoableSelection::execute();
  clear_selection();
  qb_select_object(object);
  model_feedback.redraw_all();
}

void UndoableDrawObjectEnd::undo() {
  set_corner_coords(surface, before_coords);
  object->loc = before_loc;
  UndoableSelection::undo();
}

void UndoableDrawObjectEnd::redo() {
  set_corner_coords(surface, after_coords);
  object->loc = after_loc;
  // The redone start step took the drawing up again: this ends it.
  if (drawing && drawing->object == object) drawing = nullptr;
  UndoableSelection::redo();
}

// ---- line drawing ----

QBObject *draw_object_in_progress(void) { return drawing_is_live() ? drawing->object : nullptr; }

void cancel_draw_object(void) {
  if (!drawing_is_live()) return;
  finish_drawing();
  redraw_all();
  display_status();
}

void draw_line_release(int mode, int projection, Point3 *point, int button) {
  if (!draw_mode_is_line_drawing(mode)) return;
  const bool live = drawing_is_live();
  Vertex *last = live ? last_vertex(drawing->surface) : nullptr;
  // Checked before the button, so a release on the last vertex ends the drawing whichever button
  // it was, and adds no duplicate corner.
  if (last && same_point(*last, *point)) {
    finish_drawing();
    if (!drawmode_preserve) draw_mode = DRAW_MODE_LINE_DONE;
    return;
  }
  if (button == 1) {
    if (!live) {
      start_drawing(mode, projection, point);
    } else {
      Vertex *v = new_vertex_set(point->x, point->y, point->z);
      add_undoable_no_cleanup("add vertex",
                              new UndoableDrawObjectAddVertex(drawing->object, drawing->surface, v));
    }
    return;
  }
  // Another button ends the drawing without adding its own point. The mode changes below even if
  // nothing was being drawn.
  if (live) finish_drawing();
  if (!drawmode_preserve) draw_mode = DRAW_MODE_LINE_DONE;
}

void draw_tool_show_coors(QBViewWin *view, Point3 *point, int, int) {
  if (prefs_snap_near && view) snap_near(point, view);
  Vertex *last = drawing_is_live() ? last_vertex(drawing->surface) : nullptr;
  if (last) show_coors_and_len(point, point, last);
  else show_coors(point);
}

// ---- primitives ----

Point3 draw_tool_corner(const Point3 &s, const Point3 &p, int axis_code, bool solid, bool control) {
  // a and b are the in-plane axes and depth is the one across the plane. Codes 1 and 4 give z, y
  // and depth x; codes 2 and 5 give x, z and depth y.
  int a = 0, b = 1, depth = 2;  // codes 0 and 3
  if (axis_code == 1 || axis_code == 4) a = 2, b = 1, depth = 0;
  else if (axis_code == 2 || axis_code == 5) a = 0, b = 2, depth = 1;
  Point3 c = p;
  const float da = axis(p, a) - axis(s, a), db = axis(p, b) - axis(s, b), dd = axis(p, depth) - axis(s, depth);
  const float e = (std::fabs(da) + std::fabs(db)) / 2;
  // From (0, 0, 0) to (4, -2, 0) with code 0, e is (4 + 2) / 2 = 3. The corner becomes (3, -3, 0),
  // or (3, -3, 3) for a solid: each axis keeps its direction, and zero counts as positive.
  if (control) {
    axis(c, a) = axis(s, a) + (da < 0 ? -e : e);
    axis(c, b) = axis(s, b) + (db < 0 ? -e : e);
    if (solid) axis(c, depth) = axis(s, depth) + (dd < 0 ? -e : e);
  } else if (solid) {
    // The sign follows the start's depth coordinate: from (1, 1, 0) to (5, 3, 0), e is 3 and the
    // corner is (5, 3, 3).
    axis(c, depth) = axis(p, depth) + (axis(s, depth) < 0 ? -e : e);
  }
  return c;
}

QBObject *draw_primitive_press(int mode, int axis_code, const Point3 &) {
  const int code = axis_code < 0 ? 0 : axis_code;
  QBObject *made = nullptr;
  const char *name = nullptr;
  switch (mode) {
    case 23: made = create_regular_elipse(code), name = "add ellipse"; break;
    case 24: made = create_regular_disk(code), name = "add disk"; break;
    case 25: made = create_regular_rect(code), name = "add rect"; break;
    case 26: made = create_regular_grid(code), name = "add grid"; break;
    case 27: made = create_regular_mesh(code), name = "add mesh"; break;
    case 28: made = create_regular_cube(), name = "add box"; break;
    case 29: made = new_cylinder(code), name = "add cylinder"; break;
    case DRAW_MODE_SPHERE: made = create_regular_sphere(), name = "add sphere"; break;
    case DRAW_MODE_BLOCK: made = create_regular_block(), name = "add block"; break;
    default: return nullptr;
  }
  new_primitive = nullptr;
  if (!made) return nullptr;
  // The object was not taken over, so it is still ours to free.
  if (!add_undoable_world_add_object(name, made)) {
    object_free(made);
    return nullptr;
  }
  new_primitive = made;
  // The box at press: the selection's, which now holds the new primitive.
  find_bounding_box();
  QBSelection *selection = qb_get_selection();
  // Motion and release both scale from this box, so steps of a drag do not build up on each other.
  mouse_state.box_max = selection->max;
  mouse_state.box_min = selection->min;
  mouse_state.box_centre = selection->centre;
  return made;
}

void draw_primitive_release(const Point3 &start, const Point3 &c) {
  // The object may have left the scene since the press.
  if (!new_primitive || !object_exists(new_primitive)) {
    new_primitive = nullptr;
    return;
  }
  MouseState &m = mouse_state;
  if (!same_point(start, c)) {
    Point3 s = start, corner = c, max, min;
    find_box(&s, &corner, &max, &min);
    selection_scale_to_bound(&m.box_max, &m.box_min, &max, &min);
  } else {
    // A plain click keeps the unit size and just moves the primitive by c.
    Point3 offset = c;
    translate_object(new_primitive, &offset);
  }
  // Motion wrote the previewed box into the selection; this works it out again from the real
  // geometry.
  find_bounding_box();
  new_primitive = nullptr;
}

void draw_tool_press(QBViewWin *, int, int) {
  MouseState &m = mouse_state;
  // Snapped in place, so that motion and release measure from the same grid point.
  snap_to_grid(&m.start);
  m.current = m.start;
  draw_primitive_press(m.mode_at_press, m.axis_code, m.start);
}

void draw_tool_motion(QBViewWin *view, Point3 *point, int, int) {
  MouseState &m = mouse_state;
  if (!new_primitive) return;
  const Point3 c = draw_tool_corner(m.start, *point, m.axis_code, is_solid(draw_mode), m.control != 0);
  m.current = c;
  show_size(&m.start, &c);
  QBSelection *selection = qb_get_selection();
  Point3 s = m.start, corner = c;
  // The selection's box is overwritten for the preview, while the primitive keeps its press size
  // until the release.
  find_box(&s, &corner, &selection->max, &selection->min);
  preview_scale(view, &m.box_min, &m.box_max, &selection->min, &selection->max);
}

// ---- lights ----

int draw_light_at(Point3 *point) {
  QBObject *light = reinterpret_cast<QBObject *>(qb_new_entity("light"));
  if (!light) return 0;
  register_light(light);
  // Moved before it joins the world, so the single step "add light" brings it in already in place.
  Point3 offset = *point;
  translate_object(light, &offset);
  if (!add_undoable_world_add_object("add light", light)) {
    object_free(light);
    return 0;
  }
  redraw_all();
  display_status();
  return 1;
}

// ---- the release ----

void draw_tool_release(QBViewWin *view, Point3 *point, int, int, int button) {
  const int state = draw_mode;
  if (draw_mode_is_line_drawing(state)) {
    if (prefs_snap_near && view) snap_near(point, view);
    draw_line_release(state, view ? view->projection : 0, point, button);
  } else if (is_primitive(state)) {
    MouseState &m = mouse_state;
    // The same corner rule as in draw_tool_motion, so the final size agrees with the preview at
    // that point.
    const Point3 c = draw_tool_corner(m.start, *point, m.axis_code, is_solid(state), m.control != 0);
    draw_primitive_release(m.start, c);
    redraw_all();
    display_status();
  } else if (state == DRAW_MODE_LIGHT) {
    draw_light_at(point);
  }
}
