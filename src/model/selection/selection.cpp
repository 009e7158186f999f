// The selection record, the select mode, the marking of items, the exported
// selection changes, clearing, picking (selection_alter) and the
// selection-changed callbacks.
#include "quib/selection.h"

#include <cstdarg>
#include <cstdio>
#include <utility>
#include <vector>

#include "model/feedback.h"
#include "model/selection/selection_walk.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/texture.h"
#include "quib/undo_steps.h"
#include "quib/vertex.h"

namespace {

// Keeps the selection as flag bits on the objects, surfaces and vertices themselves, with counts
// and a bounding box in one shared record. The low-level functions set or clear flags, keep the
// counts in step and return how many items changed. The exported ones build on them, then bring
// the box up to date and call selection_changed, which runs the registered callbacks. Picking goes
// through selection_alter, which also records an undo step before it touches anything. The select
// mode decides which kind of item is marked.
QBSelection selection = {};
int select_mode = SELECT_MODE_GROUP;
// Set by selection_changed when exactly one object is selected; null after clear_selection or
// reset_current_object.
QBObject *current_object = nullptr;

struct Callback {
  selection_changed_callback function;
  void *userdata;
};
std::vector<Callback> callbacks;

// Indexed by select mode, so the order must follow the mode numbers; select_mode_name checks the
// range.
const char *const mode_names[] = {"tree", "object", "surface", "vertex", "light"};

// The caller must have checked that the flag is not set yet, or the object would be counted twice.
// The order is the count before this object: with two selected, the third gets 2.
void select_object_mark(QBObject *o) {
  o->flags |= OBJECT_SELECTED;
  o->selection_order = selection.numobjects;
  selection.numobjects++;
}

// Only for an object whose flag is set; otherwise the count would drop below the number of marked
// objects.
void unselect_object_mark(QBObject *o) {
  o->flags &= ~OBJECT_SELECTED;
  selection.numobjects--;
}

// Returns 1 after a console message when the mode differs. The marking functions then return 0
// changes, which keeps flags and counts of another kind of item untouched.
int wrong_mode(const char *function, int wanted) {
  if (select_mode == wanted) return 0;
  selection_console("%s called in select mode %d (needs %d) - ignored\n", function, select_mode,
                    wanted);
  return 1;
}

// What qb_select_object does for one object, without the refreshes.
void select_object_walk(QBObject *o) {
  QBObject *world = qb_get_world();
  bool walk_children = true;
  // The world and objects that cannot be picked are not marked themselves, but the walk still goes
  // on to their children. Passing the world therefore selects what is below it.
  if (o != world && object_is_pickable(o)) {
    switch (select_mode) {
      case SELECT_MODE_VERTEX:
        selection_select_vertices(o->geom.vertexlist);
        break;
      case SELECT_MODE_SURFACE:
        selection_select_surfaces(o->geom.surfacelist);
        break;
      case SELECT_MODE_OBJECT:
        // In object mode only a childless object that is no group is marked. For a group or a
        // parent the walk goes down and marks the leaves instead.
        if (!o->children && o->type != OBJECT_TYPE_GROUP) {
          if (!object_is_selected_flag(o)) select_object_mark(o);
          walk_children = false;
        }
        break;
      case SELECT_MODE_GROUP: {
        // In group mode any object stands for the top of its tree. Going on to the children would
        // only lead back to the same top, so the walk ends here.
        QBObject *top = object_top_ancestor(o);
        if (top && !object_is_selected_flag(top)) select_object_mark(top);
        walk_children = false;
        break;
      }
      default:
        walk_children = false;
        break;
    }
  }
  if (!walk_children) return;
  for (listitem *k = o->children; k; k = k->next) select_object_walk(static_cast<QBObject *>(k->data));
}

// Mirrors select_object_walk but does not ask whether an object can be picked, so something
// selected earlier can still be unselected after it stopped being pickable.
void unselect_object_walk(QBObject *o) {
  switch (select_mode) {
    case SELECT_MODE_VERTEX:
      selection_unselect_vertices(o->geom.vertexlist);
      break;
    case SELECT_MODE_SURFACE:
      selection_unselect_surfaces(o->geom.surfacelist);
      break;
    case SELECT_MODE_OBJECT:
      // Unlike selecting, this also looks at parents and groups and still goes down to their
      // children, so marks at any level below the object are removed.
      if (object_is_selected_flag(o)) unselect_object_mark(o);
      break;
    case SELECT_MODE_GROUP: {
      QBObject *top = object_top_ancestor(o);
      if (top && object_is_selected_flag(top)) unselect_object_mark(top);
      return;
    }
    default:
      return;
  }
  for (listitem *k = o->children; k; k = k->next) unselect_object_walk(static_cast<QBObject *>(k->data));
}

}  // namespace

// ---- Shared internals ----

QBSelection *selection_record(void) { return &selection; }
// Changes the mode and nothing else: marks made in the old mode stay. The caller has to collect
// what it wants to carry over first, then set the mode, clear the selection and select again, as
// add_undoable_change_select_mode does.
void selection_set_mode_raw(int mode) { select_mode = mode; }

void selection_console(const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vprintf(format, args);
  va_end(args);
  std::fflush(stdout);
}

QBSelection *qb_get_selection(void) { return &selection; }

// ---- Select mode ----

int qb_get_select_mode(void) { return select_mode; }

const char *select_mode_name(int mode) {
  return mode >= 0 && mode <= SELECT_MODE_LIGHT ? mode_names[mode] : nullptr;
}

void set_new_select_mode_ui(int mode) {
  const char *name = select_mode_name(mode);
  if (!name) return;
  model_feedback.call_ui("set_select_mode_ui", &name, 1);
}

void display_select_mode(void) {
  static const char *const texts[] = {"select mode set to 'group'", "select mode set to 'object'",
                                      "select mode set to 'surface'", "select mode set to 'vertex'"};
  // There is no text for the light mode, so the range ends at the vertex mode to stay inside the
  // table.
  if (select_mode >= 0 && select_mode <= SELECT_MODE_VERTEX) model_message("%s", texts[select_mode]);
}

// ---- Low-level marking ----

int selection_select_toplevel_objects(listitem *objects) {
  if (wrong_mode("selection_select_toplevel_objects", SELECT_MODE_GROUP)) return 0;
  int changed = 0;
  for (listitem *l = objects; l; l = l->next) {
    QBObject *top = object_top_ancestor(static_cast<QBObject *>(l->data));
    if (!top) {
      selection_console("selection_select_toplevel_objects: object %p has null top ancestor\n", l->data);
      continue;
    }
    // Several listed objects can share one top ancestor; the flag test marks and counts it once.
    // Three parts of one group give a result of 1.
    if (object_is_selected_flag(top)) continue;
    select_object_mark(top);
    changed++;
  }
  return changed;
}

static int select_objects_in(listitem *objects) {
  int changed = 0;
  for (listitem *l = objects; l; l = l->next) {
    QBObject *o = static_cast<QBObject *>(l->data);
    if (!o) continue;
    // In object mode a group stands for its contents: its children are selected, at any depth of
    // nested groups, and the group itself stays unmarked.
    if (o->type == OBJECT_TYPE_GROUP) {
      changed += select_objects_in(o->children);
      continue;
    }
    if (!object_is_pickable(o) || object_is_selected_flag(o)) continue;
    select_object_mark(o);
    changed++;
  }
  return changed;
}

int selection_select_objects(listitem *objects) {
  if (wrong_mode("selection_select_objects", SELECT_MODE_OBJECT)) return 0;
  return select_objects_in(objects);
}

int selection_select_surfaces(listitem *surfaces) {
  if (wrong_mode("selection_select_surfaces", SELECT_MODE_SURFACE)) return 0;
  int changed = 0;
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    // Skipping surfaces already selected keeps numsurface equal to the number of flagged surfaces,
    // even when the list names one twice.
    if (!s || surface_is_selected(s)) continue;
    s->flags |= SURFACE_SELECTED;
    selection.numsurface++;
    changed++;
  }
  return changed;
}

int selection_select_vertices(listitem *vertices) {
  if (wrong_mode("selection_select_vertices", SELECT_MODE_VERTEX)) return 0;
  int changed = 0;
  for (listitem *l = vertices; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    if (!v || vertex_is_selected(v)) continue;
    v->flags |= VERTEX_SELECTED;
    // The order is cut down to an unsigned short, while numvert keeps the full count. With 16-bit
    // shorts the order starts again at 0 after 65536 vertices.
    v->selection_order = (unsigned short)selection.numvert;
    selection.numvert++;
    changed++;
  }
  return changed;
}

int selection_unselect_surfaces(listitem *surfaces) {
  if (wrong_mode("selection_unselect_surfaces", SELECT_MODE_SURFACE)) return 0;
  int changed = 0;
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    if (!s || !surface_is_selected(s)) continue;
    s->flags &= ~SURFACE_SELECTED;
    selection.numsurface--;
    changed++;
  }
  return changed;
}

int selection_unselect_vertices(listitem *vertices) {
  if (wrong_mode("selection_unselect_vertices", SELECT_MODE_VERTEX)) return 0;
  int changed = 0;
  for (listitem *l = vertices; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    if (!v || !vertex_is_selected(v)) continue;
    v->flags &= ~VERTEX_SELECTED;
    v->selection_order = 0;
    selection.numvert--;
    changed++;
  }
  return changed;
}

// Clears the flags of all three kinds whatever the mode, but leaves the counts in the record
// alone. A caller that clears the whole scene must zero them itself, as clear_selection does.
void set_all_unselected(QBObject *object) {
  walk_tree(object, [](QBObject *o) {
    o->flags &= ~OBJECT_SELECTED;
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = static_cast<Vertex *>(l->data);
      v->flags &= ~VERTEX_SELECTED;
      v->selection_order = 0;
    }
    for (listitem *l = o->geom.surfacelist; l; l = l->next)
      static_cast<Surface *>(l->data)->flags &= ~SURFACE_SELECTED;
  });
}

// ---- Exported selection changes ----

static void refresh_after(const char *reason) {
  // Callbacks run from selection_changed may read the box, so it is computed before them.
  find_bounding_box();
  selection_changed(reason);
}

void qb_select_object(QBObject *object) {
  if (object) select_object_walk(object);
  refresh_after("select_object");
}

void qb_unselect_object(QBObject *object) {
  if (object) unselect_object_walk(object);
  refresh_after("unselect_object");
}

// Marks the whole list before the single refresh, so the box is computed once and the callbacks
// hear of one change instead of one per object.
void qb_selection_select_objectlist(listitem *objects) {
  for (listitem *l = objects; l; l = l->next)
    if (l->data) select_object_walk(static_cast<QBObject *>(l->data));
  refresh_after("select_objectlist");
}

// The distinct vertices of the surfaces, in first-use order.
static listitem *distinct_vertices_of(listitem *surfaces) {
  std::vector<void *> found;
  for (listitem *l = surfaces; l; l = l->next)
    for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next) {
      Vertex *v = static_cast<SVertex *>(c->data)->vertex;
      // The mark shows that a vertex was already taken, which avoids searching the found ones. Two
      // quads sharing an edge give 6 vertices, not 8. Marks must be clear on entry, or a vertex
      // would be missed.
      if (v && !vertex_is_marked(v)) {
        vertex_set_mark(v, 1);
        found.push_back(v);
      }
    }
  // The marks live on the vertices and outlast this call, so they are taken back for the next user
  // of them.
  for (void *v : found) vertex_set_mark(static_cast<Vertex *>(v), 0);
  return list_from_array(found);
}

void qb_selection_select_surfacelist(listitem *surfaces) {
  if (select_mode == SELECT_MODE_VERTEX) {
    listitem *vertices = distinct_vertices_of(surfaces);
    // Without any vertex the selection stays as it is, so neither the box nor the callbacks are
    // run.
    if (!vertices) return;
    selection_select_vertices(vertices);
    list_free(&vertices);
    refresh_after("select_vertexlist");
    return;
  }
  if (select_mode != SELECT_MODE_SURFACE)
    selection_console("qb_selection_select_surfacelist can only be called in surface or vertex mode\n");
  // In any mode but surface mode this call marks nothing, yet the refresh below still runs.
  selection_select_surfaces(surfaces);
  refresh_after("select_surfacelist");
}

void qb_selection_select_surface_array(void *const *surfaces, size_t count, const Point3 *box_max,
                                       const Point3 *box_min) {
  // Other modes take the list route, which turns surfaces into vertices in vertex mode. In surface
  // mode the array is marked directly, without building a list.
  if (select_mode != SELECT_MODE_SURFACE) {
    listitem *list = nullptr, *tail = nullptr;
    for (size_t i = 0; i < count; i++) tail = list_add_item_fast(&list, tail, surfaces[i]);
    qb_selection_select_surfacelist(list);
    list_free(&list);
    return;
  }
  for (size_t i = 0; i < count; i++) {
    Surface *s = static_cast<Surface *>(surfaces[i]);
    if (!s || surface_is_selected(s)) continue;
    s->flags |= SURFACE_SELECTED;
    selection.numsurface++;
  }
  // The given box replaces the search through the scene, so it must enclose all selected surfaces,
  // including those selected before this call. It is used only when nothing but surfaces is
  // selected; otherwise refresh_after computes the box.
  if (box_max && box_min && selection.numsurface > 0 && selection.numvert == 0 && selection.numobjects == 0) {
    set_selection_box(*box_max, *box_min);
    selection_changed("select_surfacelist");
    return;
  }
  refresh_after("select_surfacelist");
}

void qb_selection_select_vertexlist(listitem *vertices) {
  if (select_mode != SELECT_MODE_VERTEX)
    selection_console("qb_selection_select_vertexlist can only be called in vertex mode\n");
  selection_select_vertices(vertices);
  refresh_after("select_vertexlist");
}

void qb_selection_deselect_vertexlist(listitem *vertices) {
  if (select_mode != SELECT_MODE_VERTEX)
    selection_console("qb_selection_deselect_vertexlist can only be called in vertex mode\n");
  selection_unselect_vertices(vertices);
  refresh_after("deselect_vertexlist");
}

// Selects what the surfaces stand for in the current mode: the surfaces themselves, their
// vertices, their owners or the top ancestors of their owners. The flag tests count a shared
// vertex or owner once.
void qb_selection_select_by_surfaces(listitem *surfaces) {
  if (select_mode == SELECT_MODE_SURFACE) {
    qb_selection_select_surfacelist(surfaces);
    return;
  }
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    if (!s) continue;
    if (select_mode == SELECT_MODE_VERTEX) {
      for (listitem *c = s->svlist; c; c = c->next) {
        Vertex *v = static_cast<SVertex *>(c->data)->vertex;
        if (!v || vertex_is_selected(v)) continue;
        v->flags |= VERTEX_SELECTED;
        v->selection_order = (unsigned short)selection.numvert;
        selection.numvert++;
      }
    } else if (select_mode == SELECT_MODE_OBJECT) {
      if (s->owner && !object_is_selected_flag(s->owner)) select_object_mark(s->owner);
    } else if (select_mode == SELECT_MODE_GROUP) {
      QBObject *top = object_top_ancestor(s->owner);
      if (top && !object_is_selected_flag(top)) select_object_mark(top);
    }
  }
  refresh_after("select_by_surfaces");
}

void qb_selection_select_by_surface(Surface *surface) {
  // The one-item list lives on the stack and is used only during the call, so there is nothing to
  // free. A null surface becomes an empty list.
  listitem node = {surface, nullptr};
  qb_selection_select_by_surfaces(surface ? &node : nullptr);
  selection_changed("select_by_surface");
}

void clear_selection(void) {
  set_all_unselected(qb_get_world());
  current_object = nullptr;
  // set_all_unselected removed the flags without counting, so the counts are brought to zero here,
  // before the callbacks read them.
  selection.numvert = selection.numsurface = selection.numobjects = 0;
  // Tells selection_alter to start a new box instead of growing the one of the old selection.
  selection.valid = 0;
  selection_changed("clear_selection");
  model_message("nothing selected");
}

// A picked object with a texture is named with its texture's file name in
// the status line; false when it has none.
static bool announce_texture(QBObject *object) {
  if (!object->has_texture) return false;
  const char *file = texture_id_to_name(object->texture_index);
  // Without a file name the caller falls back to its ordinary message about the object.
  if (!file) return false;
  model_message("Object '%s' has texture '%s'", object->name ? object->name : "", file);
  return true;
}

// With neither add nor remove set, the items replace the selection; remove takes precedence when
// both are set. Returns 1 when the selection changed, and a replacing call counts as a change even
// with an empty list, since it cleared the old selection.
int selection_alter(listitem *items, int add, int remove) {
  // Must come before the clearing and marking below, because the step's snapshot has to hold the
  // selection as it was.
  add_undoable_change_selection("change selection");
  int changed = 0;
  bool box_grown = false;
  if (!add && !remove) {
    clear_selection();
    changed = 1;
  }
  int n = 0;
  // The cast holds only in group and object mode, and only those two cases follow this pointer; in
  // the other modes the items are surfaces or vertices.
  QBObject *first = items ? static_cast<QBObject *>(items->data) : nullptr;
  switch (select_mode) {
    case SELECT_MODE_GROUP:
      if (remove) {
        for (listitem *l = items; l; l = l->next) {
          QBObject *top = object_top_ancestor(static_cast<QBObject *>(l->data));
          if (top && object_is_selected_flag(top)) {
            unselect_object_mark(top);
            n++;
          }
        }
        model_message("objects/groups unselected: %d", n);
      } else {
        n = selection_select_toplevel_objects(items);
        if (n == 1 && first) {
          if (!announce_texture(first)) model_message("Object '%s' selected", first->name ? first->name : "");
        } else
          model_message("objects/groups selected: %d", n);
      }
      break;
    case SELECT_MODE_OBJECT:
      if (remove) {
        for (listitem *l = items; l; l = l->next) {
          QBObject *o = static_cast<QBObject *>(l->data);
          if (o && object_is_selected_flag(o)) {
            unselect_object_mark(o);
            n++;
          }
        }
        model_message("objects unselected: %d", n);
      } else {
        n = selection_select_objects(items);
        if (n == 1 && first) {
          if (!announce_texture(first))
            model_message("Object '%s' selected (Vertices %d, Surfaces %d)", first->name ? first->name : "",
                          first->geom.numvert, first->geom.numsurface);
        } else
          model_message("objects selected: %d", n);
      }
      break;
    case SELECT_MODE_SURFACE:
      if (remove) {
        n = selection_unselect_surfaces(items);
        model_message("surfaces unselected: %d", n);
      } else {
        n = selection_select_surfaces(items);
        // Adding surfaces can only enlarge the box, so it is extended by the vertices of the new
        // items instead of being computed again from the whole selection. A box from x = 0 to 4
        // and a surface from 3 to 6 give 0 to 6.
        if (n > 0 && add) {
          // With no box to extend, a new one is started before the first vertex is added.
          if (!selection.valid) {
            surface_box_start(&selection.max, &selection.min);
            selection.valid = 1;
          }
          for (listitem *l = items; l; l = l->next)
            for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next) {
              const Vertex *v = static_cast<SVertex *>(c->data)->vertex;
              surface_box_grow(&selection.max, &selection.min, v->x, v->y, v->z);
            }
          recalc_bb_info();
          // Keeps find_bounding_box from being run below for a box that is already up to date.
          box_grown = true;
        }
        if (n == 1 && items) {
          Surface *s = static_cast<Surface *>(items->data);
          model_message("surface material index is %d, shading is %s, %s", s->col,
                        (s->flags & SURFACE_SMOOTH) ? "smooth" : "flat",
                        (s->flags & SURFACE_TWOSIDED) ? "2S" : "1S");
        } else {
          model_message("surfaces selected: %d", n);
        }
      }
      break;
    case SELECT_MODE_VERTEX:
      if (remove) {
        n = selection_unselect_vertices(items);
        model_message("vertices unselected: %d", n);
      } else {
        n = selection_select_vertices(items);
        model_message("vertices selected: %d", n);
      }
      break;
    default:
      break;
  }
  if (n) changed = 1;
  debugf("selection now  %d objects; %d surface; %d vertices\n", selection.numobjects,
         selection.numsurface, selection.numvert);
  if (changed) {
    // The box first: whoever hears of the change (the W/H/D read-out) reads it.
    if (!box_grown) find_bounding_box();
    selection_changed("selection_alter");
  }
  return changed;
}

// ---- Callbacks and state ----

void selection_changed(const char *reason) {
  // With none or several objects selected the current object stays what it was, so it need not be
  // selected any more.
  if (selection.numobjects == 1) {
    std::vector<void *> objects;
    collect_selected_objects(objects);
    // The first of qb_selection_get_objects, which holds the reverse of the walk.
    if (!objects.empty()) current_object = static_cast<QBObject *>(objects.back());
  }
  // A callback may register or remove callbacks: walk the list as it was,
  // and skip any entry that was removed meanwhile.
  std::vector<Callback> walk = callbacks;
  // A callback added during this walk is not in the copy and is first called at the next change.
  for (const Callback &c : walk) {
    bool still_there = false;
    for (const Callback &now : callbacks)
      if (now.function == c.function) {
        still_there = true;
        break;
      }
    if (still_there) c.function(reason, c.userdata);
  }
}

void qb_add_selection_changed_callback(selection_changed_callback function, void *userdata) {
  if (!function) return;
  for (const Callback &c : callbacks)
    if (c.function == function) {
      selection_console(
          "error - attempt to add same callback function in qb_add_selection_changed_callback - "
          "ignoring\n");
      return;
    }
  callbacks.push_back({function, userdata});
}

int qb_remove_selection_changed_callback(selection_changed_callback function) {
  for (size_t i = 0; i < callbacks.size(); i++)
    if (callbacks[i].function == function) {
      // Erasing keeps the others in the order they were registered, which is the order they are
      // called in. Doing so from inside a callback is fine for selection_changed, which walks a
      // copy.
      callbacks.erase(callbacks.begin() + (long)i);
      return 1;
    }
  return 0;
}

QBObject *get_current_object(void) { return current_object; }
void reset_current_object(void) { current_object = nullptr; }

int qb_get_current_selection(listitem **vertices, listitem **surfaces, listitem **objects) {
  // The lists come back empty whatever is selected, so a caller that walks them finds nothing;
  // only the returned mode carries information.
  if (vertices) *vertices = nullptr;
  if (surfaces) *surfaces = nullptr;
  if (objects) *objects = nullptr;
  selection_console(
      "qb_get_current_selection deprecated - use qb_selection_get_(vertices/surfaces/obejcts/groups)\n");
  return select_mode;
}

int nothing_is_selected(void) {
  // Relies on the counts alone instead of walking the tree, which is why code that changes a
  // selected flag must adjust its count too.
  return selection.numvert == 0 && selection.numsurface == 0 && selection.numobjects == 0;
}
int qb_selection_is_empty(void) { return nothing_is_selected(); }
int selection_get_num_vertices(void) { return selection.numvert; }
int selection_get_num_surfaces(void) { return selection.numsurface; }
int selection_get_num_objects(void) { return selection.numobjects; }
