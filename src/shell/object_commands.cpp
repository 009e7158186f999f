// Scene and object commands. Every handler that takes an object first checks
// that the handle names an object of the current world (object_exists): for
// anything else the result is empty and nothing changes.
#include "shell/object_commands.h"

#include <malloc.h>

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "edit/select_connected.h"
#include "model/feedback.h"
#include "model/geometry_store.h"
#include "model/world.h"
#include "model/undo/world_replaced.h"
#include "quib/selection.h"
#include "quib/command.h"
#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/primitives.h"
#include "quib/subdivision.h"
#include "quib/texture.h"
#include "quib/undo.h"
#include "quib/view.h"

// Answers script commands about the scene and its objects by appending text or object addresses to
// the command result. A handle is the object's address, and the handlers that receive one test it
// before reading through it. Hiding, locking and their opposites change the object first and then
// share one refresh of box, views and status. Clearing the scene swaps in a new world, and the
// hierarchy report walks the object tree while adding up totals.
void command_get_world(void) { command_result_append_address(qb_get_world()); }

// The new cube is not part of the world until world_add_object has run. If it cannot be made, the
// result stays empty and the world is unchanged.
void command_new_cube(void) {
  QBObject *cube = create_regular_cube();
  if (!cube) return;
  world_add_object(cube);
  command_result_append_address(cube);
}

void command_clear_all(void) {
  debugf("clear_all: deleting the world\n");
  // The new world has to follow directly, because the later steps, the redraw above all, work on
  // the current world and must not meet the deleted one.
  object_delete(qb_get_world());
  debugf("clear_all: making a new world\n");
  qb_set_new_world();
  debugf("clear_all: resetting hidden and locked\n");
  reset_hide_lock();
  debugf("clear_all: clearing the undo and redo stacks\n");
  // The undo and redo records were made for the deleted world, so none may remain for the user to
  // step back to.
  clear_all_undos();
  clear_all_redos();
  debugf("clear_all: clearing the selection\n");
  world_was_replaced();
  clear_selection();
  // Every view showed the old world: all of them draw the empty one now,
  // and the menus and read-outs follow.
  redraw_all();
  display_status();
  // An empty scene keeps no memory: the record chunks kept for the next big
  // build, select connected's working arrays and the heap's free pages go
  // back to the system. After the redraw: drawing the empty scene is when
  // the GL gives back what it kept from drawing the old one.
  select_connected_release();
  geom_trim();
  // Comes after the two releases, so that pages they free to the heap can go back as well.
  malloc_trim(0);
}

void command_get_lights(void) {
  for (listitem *l = qb_get_lights_list(); l; l = l->next) {
    command_result_append_address(l->data);
    command_result_append_string(" ");
  }
}

// ---- The hierarchy report ----

namespace {

struct Totals {
  int objects = 0, surfaces = 0, vertices = 0;
};

// Declared separately because the attribute is not accepted on a definition. It makes the compiler
// check the arguments from the third on against the format, which is the second.
void appendf(std::string &out, const char *format, ...) __attribute__((format(printf, 2, 3)));
void appendf(std::string &out, const char *format, ...) {
  // One call adds at most 1023 characters, and a longer text is cut. The report as a whole can be
  // of any length, since it is joined from many calls.
  char buffer[1024];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  out += buffer;
}

// Writes the line of the object and then, one level deeper, those of its children, so a parent
// stands above its group. Each call adds only the object's own counts to the shared totals; the
// children add theirs in their own calls.
void report_object(std::string &out, QBObject *object, int depth, Totals &totals) {
  QBObject *world = qb_get_world();
  // These counts come from walking the lists, not from the numbers stored in the object, so that
  // the two can be compared further down. The totals use the walked counts.
  int nv = list_count(object->geom.vertexlist);
  int ns = list_count(object->geom.surfacelist);
  int nk = list_count(object->children);
  totals.objects++;
  totals.vertices += nv;
  totals.surfaces += ns;
  // Eight blanks for each level: the world starts at the margin and a grandchild is set in by 16.
  out.append(depth * 8, ' ');
  // The blank after Group makes it as long as Object, so the names line up.
  const char *kind = nk ? "Group " : "Object";
  const char *name = object == world ? "WORLD" : (object->name ? object->name : "");
  if (qb_debug_mode())
    appendf(out, "%s \"%s\", 0x%X, v %d, s %d, kids %d, parent 0x%X ", kind, name,
            (unsigned)(uintptr_t)object, nv, ns, nk, (unsigned)(uintptr_t)object->parent);
  else
    appendf(out, "%s \"%s\", v %d, s %d, kids %d ", kind, name, nv, ns, nk);
  if (object->has_texture) {
    const char *file = texture_id_to_name(object->texture_index);
    appendf(out, " texture(%d) '%s' ", object->texture_index, file ? file : "");
  }
  // The second pair of counts belongs to the subdivided copy and comes from its stored numbers. If
  // there is no copy, the note is left out.
  if (object->is_subdivided())
    if (QBObject *copy = qb_object_get_subdivision(object))
      appendf(out, "[subdivided (%d) v %d, s %d] ", object->subdivision_level, copy->geom.numvert,
              copy->geom.numsurface);
  if (object->flags & OBJECT_SELECTED) out += "*";
  out += "\n";
  // The stored counts are kept apart from the lists and can drift from them. A stored 8 with 7
  // vertices in the list is reported as "8 instead of 7" and the report goes on.
  if (object->geom.numvert != nv)
    appendf(out,
            "**** warning - numvert count is different to number of actual vertices (%d instead "
            "of %d )- please report this problem to Velmor.\n",
            object->geom.numvert, nv);
  if (object->geom.numsurface != ns)
    appendf(out,
            "**** warning - numsurface count is different to number of actual surfaces (%d "
            "instead of %d ) - please report this problem to Velmor.\n",
            object->geom.numsurface, ns);
  if (object->numchildren != nk)
    appendf(out,
            "**** warning - numchildren count is different to number of actual children (%d "
            "instead of %d ) - please report this problem to Velmor.\n",
            object->numchildren, nk);
  // This check walks the vertex list of every surface, which takes long in a big scene, so it is
  // left to debug mode.
  if (qb_debug_mode())
    for (listitem *l = object->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      if (s && list_count(s->svlist) != s->numvert)
        out += "**** warning - surface numvert count is different to number of actual vert - "
               "please report this problem to Velmor.\n";
    }
  for (listitem *k = object->children; k; k = k->next)
    if (k->data) report_object(out, (QBObject *)k->data, depth + 1, totals);
}

}  // namespace

// The world counts as an object, so an empty scene reports a total of 1. With no world at all,
// only the line of totals appears, with zeros.
std::string object_hierarchy_report(void) {
  std::string out;
  Totals totals;
  if (qb_get_world()) report_object(out, qb_get_world(), 0, totals);
  appendf(out, "\nTotal objects: %d   surfaces: %d   vertices: %d\n", totals.objects,
          totals.surfaces, totals.vertices);
  return out;
}

void command_get_info(void) { command_result_append_string(object_hierarchy_report().c_str()); }

// ---- Objects by handle ----

void command_object_get_name(QBObject *object) {
  // An object without a name gives an empty result, so a script cannot tell it from an unknown
  // handle by the text alone.
  if (object_exists(object) && object->name) command_result_append_string(object->name);
}

void command_object_get_data(QBObject *object) {
  if (object_exists(object) && object->data) command_result_append_string(object->data);
}

void command_object_get_url(QBObject *object) {
  if (object_exists(object) && object->url) command_result_append_string(object->url);
}

void command_object_get_type(QBObject *object) {
  if (object_exists(object)) command_result_append_string(object_get_typename(object));
}

void command_object_get_centre(QBObject *object) {
  if (!object_exists(object)) return;
  command_result_appendf("%g %g %g", (double)object->loc.x, (double)object->loc.y,
                         (double)object->loc.z);
}

void command_object_get_crease_angle(QBObject *object) {
  if (object_exists(object)) command_result_appendf("%f", (double)object->crease_angle);
}

void command_object_set_crease_angle(QBObject *object, float degrees) {
  if (!object_exists(object)) return;
  qb_object_set_crease_angle(object, degrees);
  // The crease angle decides which edges are smoothed, so the normals are worked out after the new
  // angle is stored.
  object_calc_normals(object);
}

void command_object_calc_normals(QBObject *object) {
  if (object_exists(object)) object_calc_normals_force(object);
}

// Gives four numbers, the two repeats and then the two offsets. Without a current object they are
// a repeat of 1 and an offset of 0, so a script can split the result the same way in both cases.
void command_get_texture_repoff(void) {
  QBObject *object = get_current_object();
  if (!object) {
    command_result_append_string("1.0 1.0 0.0 0.0");
    return;
  }
  command_result_appendf("%f %f %f %f", (double)object->texture_repeat[0], (double)object->texture_repeat[1],
                         (double)object->texture_offset[0], (double)object->texture_offset[1]);
}

// Puts a blank after each address, the last one included, which Tcl still reads as a plain list.
// An empty list adds nothing.
static void append_handles(listitem *list) {
  for (listitem *l = list; l; l = l->next) {
    command_result_append_address(l->data);
    command_result_append_string(" ");
  }
}

void command_object_get_surfaces(QBObject *object) {
  if (object_exists(object)) append_handles(object->geom.surfacelist);
}

void command_object_get_vertices(QBObject *object) {
  if (object_exists(object)) append_handles(object->geom.vertexlist);
}

void command_object_get_children(QBObject *object) {
  if (object_exists(object)) append_handles(object->children);
}

void command_object_find_bound(QBObject *object) {
  if (!object_exists(object)) return;
  const float big = 3.4028e38f;
  // The box starts inside out, so that the first point compared replaces both ends: a single point
  // with x 2 gives 2 as maximum and as minimum. The start values lie just within the range of a
  // float.
  Point3 max = {-big, -big, -big}, min = {big, big, big};
  if (!qb_object_find_bound(object, &max, &min)) return;
  // The three maxima come before the three minima, and scripts have to read them in that order. If
  // no bound is found, the result stays empty.
  command_result_appendf("%f %f %f %f %f %f ", (double)max.x, (double)max.y, (double)max.z,
                         (double)min.x, (double)min.y, (double)min.z);
}

static void append_bool(bool value) { command_result_append_string(value ? "true" : "false"); }

void command_object_is_selected(QBObject *object) {
  // The masked bit turns into a bool here, so any value other than zero gives true, whichever bit
  // the flag uses.
  if (object_exists(object)) append_bool(object->flags & OBJECT_SELECTED);
}

void command_object_is_hidden(QBObject *object) {
  if (object_exists(object)) append_bool(qb_object_is_hidden(object));
}

void command_object_is_locked(QBObject *object) {
  if (object_exists(object)) append_bool(qb_object_is_locked(object));
}

void command_object_is_visible(QBObject *object) {
  if (object_exists(object)) append_bool(qb_object_is_visible(object));
}

// Gives type, visible, hidden, locked, selected and folded in this order. A script tells the words
// apart by position alone, so the order must be kept.
void command_object_get_info(QBObject *object) {
  if (!object_exists(object)) return;
  command_result_appendf("%s %s %s %s %s %s", object_get_typename(object),
                         qb_object_is_visible(object) ? "true" : "false",
                         qb_object_is_hidden(object) ? "true" : "false",
                         qb_object_is_locked(object) ? "true" : "false",
                         (object->flags & OBJECT_SELECTED) ? "true" : "false",
                         object->folded ? "true" : "false");
}

// A hidden or locked state changed: the selection's box, the views, the
// menus (Show All, Unlock All) and the hierarchy window follow.
static void hide_lock_followed(void) {
  // The box is worked out before the redraw, so that the views do not draw with the old one.
  find_bounding_box();
  redraw_all();
  display_status();
}

// Searches the object and everything below it and stops at the first hit. The argument set tells
// which state is looked for: hidden means the visible bit is off, so it is asked with false;
// locked means its bit is on, so it is asked with true.
static bool any_object_has(QBObject *object, unsigned int bit, bool set) {
  if (((object->flags & bit) != 0) == set) return true;
  for (listitem *k = object->children; k; k = k->next)
    if (any_object_has(static_cast<QBObject *>(k->data), bit, set)) return true;
  return false;
}

// After one object was shown or unlocked the indicator that something is
// hidden (locked) stays on only while something still is.
static void recheck_indicator(int *indicator, unsigned int bit, bool set) {
  // Can only switch the indicator off. With two objects locked and one of them unlocked, the
  // search finds the other and the indicator stays on. If it is already off, the tree is not
  // searched.
  if (!*indicator || any_object_has(qb_get_world(), bit, set)) return;
  *indicator = 0;
  // The indicators are linked to Tcl variables, and a change made from C++ has to be announced for
  // the scripts to learn of it.
  model_feedback.linked_var_changed(indicator);
}

void command_object_hide(QBObject *object) {
  if (!object_exists(object)) return;
  // Leaves the selection before it is hidden, so the box worked out at the end no longer includes
  // it.
  qb_unselect_object(object);
  object_set_visible(object, 0);
  hide_lock_followed();
}

void command_object_lock(QBObject *object) {
  if (!object_exists(object)) return;
  qb_unselect_object(object);
  object_set_locked(object, 1);
  hide_lock_followed();
}

void command_object_unhide(QBObject *object) {
  if (object_exists(object)) {
    // The object has to be visible before the indicator is checked. In the other order the search
    // would find this very object and leave the indicator on.
    object_set_visible(object, 1);
    recheck_indicator(&objects_are_hidden, OBJECT_VISIBLE, false);
    hide_lock_followed();
  }
}

void command_object_unlock(QBObject *object) {
  if (object_exists(object)) {
    // Unlocked before the check for the same reason as in command_object_unhide.
    object_set_locked(object, 0);
    recheck_indicator(&objects_are_locked, OBJECT_LOCKED, true);
    hide_lock_followed();
  }
}

void command_object_move_to_head(QBObject *object) {
  if (object_exists(object)) object_move_to_head(object);
}

void command_object_move_to_tail(QBObject *object) {
  if (object_exists(object)) object_move_to_tail(object);
}

void command_object_move_up(QBObject *object) {
  if (object_exists(object)) object_move_up(object);
}

void command_object_move_down(QBObject *object) {
  if (object_exists(object)) object_move_down(object);
}

void command_object_set_data(QBObject *object, char *text) {
  if (object_exists(object)) qb_object_set_data(object, text);
}

void command_object_set_name(QBObject *object, char *text) {
  if (object_exists(object)) qb_object_set_name(object, text);
}

// ---- The current object ----

// The current object while it is in the scene, else null.
static QBObject *live_current_object(void) {
  // The current object is remembered as a pointer, which may name an object that is no longer in
  // the scene. The test comes before anything is read through it.
  QBObject *current = get_current_object();
  return object_exists(current) ? current : nullptr;
}

// Gives "0" when there is no current object, where the handlers that take a handle leave the
// result empty, so a script can test the answer as a number.
void command_get_current_object(void) {
  QBObject *current = live_current_object();
  if (current)
    command_result_append_address(current);
  else
    command_result_append_string("0");
}

// Without a live current object nothing is changed and no message is given; the name and url
// commands behave alike.
void command_set_current_object_data(char *text) {
  if (QBObject *current = live_current_object()) qb_object_set_data(current, text);
}

void command_set_current_object_name(char *text) {
  if (QBObject *current = live_current_object()) qb_object_set_name(current, text);
}

void command_set_current_object_url(char *text) {
  if (QBObject *current = live_current_object()) object_set_url(current, text);
}

// Reports the flag as the words true or false, like the object states. Scripts raise and clear it
// with the two separate commands that follow.
void command_hier_has_changed(void) { append_bool(hier_has_changed()); }
void command_hier_set_changed(void) { hier_set_changed(); }
void command_hier_reset_changed_flag(void) { hier_reset_changed_flag(); }
