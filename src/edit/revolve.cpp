// Revolving outlines into surfaces: the whole-world step "revolve".
//
// Per object: n rotated copies of its vertices (step 1 to n), a copy of its
// surfaces on each step, and side surfaces that link each step to the next
// (the object's own vertices to step 1 first). The object keeps its
// polygons, loses its lines, and takes the steps' vertices, the links and
// the last step's polygons turned round as the end cap.
#include "quib/revolve.h"

#include <cmath>
#include <unordered_set>
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/extrude.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "quib/vector.h"

listitem *copy_pointlist_rotate(listitem *vertices) {
  Point3 zero{0, 0, 0};
  listitem *copies = copy_pointlist(vertices, &zero);
  for (listitem *l = copies; l; l = l->next) rotate_point_3d(static_cast<Vertex *>(l->data));
  return copies;
}

namespace {

const float revolve_pi = 3.1415927f;

float &coordinate(Point3 &p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

void set_turn(int axis, float angle) {
  switch (axis) {
    case 0: set_global_matrix_rotate(angle, 0, 0); break;
    case 1: set_global_matrix_rotate(0, angle, 0); break;
    case 2: set_global_matrix_rotate(0, 0, angle); break;
    default: set_global_matrix_rotate(0, 0, 0); break;
  }
}

void revolve_object(QBObject *o, int axis, float degrees, int n, float offset) {
  if (o->geom.numvert > 0) {
    const float a = degrees * revolve_pi / 180.0f / (float)n;
    const float advance = degrees / 360.0f * offset;
    const bool closes = degrees == 360.0f && offset == 0;
    listitem *own_vertices = o->geom.vertexlist;
    listitem *own_surfaces = o->geom.surfacelist;
    std::vector<listitem *> steps((size_t)n + 1, nullptr), copies((size_t)n + 1, nullptr);
    steps[0] = own_vertices;
    copies[0] = own_surfaces;
    for (int k = 1; k <= n; k++) {
      set_turn(axis, (float)k * a);
      steps[(size_t)k] = copy_pointlist_rotate(own_vertices);
      for (listitem *l = steps[(size_t)k]; l; l = l->next) {
        Vertex *v = static_cast<Vertex *>(l->data);
        v->flags &= ~(VERTEX_SELECTED | VERTEX_MARKED);
        v->selection_order = 0;
        v->owner = nullptr;
        v->proxy = nullptr;
        if (offset != 0 && axis >= 0 && axis <= 2) coordinate(*v, axis) += (float)k * advance / (float)n;
      }
      copies[(size_t)k] = copy_surfacelist(own_surfaces, own_vertices, steps[(size_t)k]);
    }
    set_global_matrix_rotate(0, 0, 0);
    listitem *links = nullptr;
    for (int k = 1; k <= n; k++) {
      listitem *to = closes && k == n ? own_vertices : steps[(size_t)k];
      list_prepend_list(&links, create_link_surfaces(copies[(size_t)k - 1], steps[(size_t)k - 1], to));
    }
    // The object's own lines go; its polygons stay.
    listitem *lines = nullptr;
    for (listitem *l = own_surfaces; l; l = l->next) {
      Surface *s = static_cast<Surface *>(l->data);
      if (s->type != SURFACE_POLYGON) {
        edit_forget_selected(s);
        list_add_item_head(&lines, s);
      }
    }
    object_remove_surfaces(o, lines);
    qb_surfacelist_free(&lines);
    // The last step's polygons, turned round, close the end; every other
    // copy was only there to be linked.
    listitem *caps = nullptr;
    for (int k = 1; k <= n; k++)
      for (listitem *l = copies[(size_t)k]; l; l = l->next) {
        Surface *s = static_cast<Surface *>(l->data);
        if (k == n && s->type == SURFACE_POLYGON) {
          list_reverse(&s->svlist);
          list_add_item_head(&caps, s);
        } else {
          surface_free(s);
        }
      }
    // The steps' vertices: in a closed turn the last step's copies are used
    // only by the end caps, and left out when there are none.
    std::unordered_set<Vertex *> used_by_caps;
    for (listitem *l = caps; l; l = l->next)
      for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next)
        used_by_caps.insert(static_cast<SVertex *>(c->data)->vertex);
    for (int k = 1; k <= n; k++) {
      for (listitem *l = steps[(size_t)k]; l; l = l->next) {
        Vertex *v = static_cast<Vertex *>(l->data);
        if (closes && k == n && !used_by_caps.count(v))
          vertex_free(v);
        else
          object_add_vertex(o, v);
      }
      list_free(&steps[(size_t)k]);
      list_free(&copies[(size_t)k]);
    }
    for (listitem *l = caps; l; l = l->next) object_add_surface(o, static_cast<Surface *>(l->data));
    for (listitem *l = links; l; l = l->next) object_add_surface(o, static_cast<Surface *>(l->data));
    list_free(&caps);
    list_free(&links);
    for (listitem *l = o->geom.surfacelist; l; l = l->next) surface_set_shading(static_cast<Surface *>(l->data), 1);
    o->flags |= OBJECT_CHANGED | OBJECT_EDGES_DIRTY | OBJECT_SUBDIV_DIRTY;
    object_calc_normals_force(o);
  }
  for (listitem *k = o->children; k; k = k->next) revolve_object(static_cast<QBObject *>(k->data), axis, degrees, n, offset);
}

}  // namespace

int rotate_form_selected_objects_param(int axis, float degrees, int segments, float offset) {
  if (!edit_values_are_finite("Revolve", {degrees, offset})) return 0;
  if (!(degrees > 0)) {
    model_dialog("The setting 'revolve degrees' is out of range (should be above 0)");
    return 0;
  }
  if (segments < 1) {
    model_dialog("The setting 'revolve segments' is out of range (should be 1 or more)");
    return 0;
  }
  listitem *objects = qb_selection_get_objects();
  if (!objects) {
    model_message("revolve: no objects selected");
    return 0;
  }
  list_free(&objects);
  if (!add_undoable_all("revolve")) return 0;
  objects = qb_selection_get_objects();
  model_message("revolving...");
  std::unordered_set<QBObject *> done;
  for (listitem *l = objects; l; l = l->next) {
    QBObject *o = static_cast<QBObject *>(l->data);
    // An object selected with an ancestor is revolved with the ancestor.
    bool inside = false;
    for (QBObject *p = o->parent; p; p = p->parent)
      if (p->flags & OBJECT_SELECTED) inside = true;
    if (inside && qb_get_select_mode() == SELECT_MODE_OBJECT) continue;
    if (!done.insert(o).second) continue;
    revolve_object(o, axis, degrees, segments, offset);
    object_calculate_centre(o);
  }
  list_free(&objects);
  find_bounding_box();
  selection_changed("revolve");
  model_feedback.redraw_all();
  model_feedback.status();
  model_message("revolve done");
  return 1;
}

int rotate_form_selected_objects(int axis) {
  return rotate_form_selected_objects_param(axis, (float)prefs_revolve_degs, prefs_revolve_segments,
                                            (float)prefs_revolve_offset);
}
