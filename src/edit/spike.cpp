// Raising a pyramid on each selected surface: the step "spike surfaces".
#include "quib/spike.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/surface_centre.h"

// Replaces each whole selected surface of two or more corners with a fan of triangles that meet at
// a new raised vertex. execute() refreshes the owners' normals, builds the fans one surface at a
// time, and gathers the old surfaces in `leaving` to be taken out of their objects together. Both
// the normal end and a cancel must therefore empty `leaving`. On success the new triangles become
// the selection.
UndoableSpike::UndoableSpike() {}
UndoableSpike::~UndoableSpike() {}

void UndoableSpike::execute() {
  const float f = (float)prefs_spike_factor;
  listitem *whole = qb_selection_get_whole_surfaces_all();
  if (!whole) {
    model_dialog("Spike: no whole surfaces selected.");
    abort();
    return;
  }
  record_selection();
  std::vector<Surface *> surfaces;
  std::unordered_set<QBObject *> owners;
  listitem *objects = nullptr;
  for (listitem *l = whole; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    surfaces.push_back(s);
    // insert() reports true only for a new owner, so each object is listed once for the refresh.
    if (owners.insert(s->owner).second) list_add_item_head(&objects, s->owner);
  }
  list_free(&whole);
  // The raise follows the stored normals: bring them up to date.
  qb_objectlist_refresh(objects);
  list_free(&objects);
  model_message("spiking %d surfaces...", (int)surfaces.size());
  EditProgress progress(this, (int)surfaces.size(), nullptr);
  listitem *fans = nullptr;
  SurfacesByObject leaving;  // taken out per object in one pass
  int spiked = 0, done = 0;
  for (Surface *s : surfaces) {
    if (s->numvert >= 2) {
      QBObject *o = s->owner;
      float mu = 0, mv = 0;
      qb_surface_calc_centre_uv(s, &mu, &mv);
      Point3 top = s->centre;
      // With the centre at z = 2, a normal of (0, 0, 1) and f = 0.5, the apex is at z = 2.5. A
      // negative f puts it on the other side.
      if (f != 0) top = Point3{top.x + s->normal.x * f, top.y + s->normal.y * f, top.z + s->normal.z * f};
      Vertex *apex = object_add_new_vertex_head(o, &top);
      list_add_item_head(&added_vertices, apex);
      std::vector<SVertex *> corners;
      for (listitem *c = s->svlist; c; c = c->next) corners.push_back(static_cast<SVertex *>(c->data));
      for (size_t i = 0; i < corners.size(); i++) {
        // The index wraps, so a quad's fourth triangle joins corner 3 to corner 0. Each triangle
        // keeps the direction of the old outline.
        SVertex *a = corners[i], *b = corners[(i + 1) % corners.size()];
        Surface *t = new_surface();
        surface_copy_properties(s, t);
        surface_add_vertex(t, a->vertex, a->u, a->v);
        surface_add_vertex(t, b->vertex, b->u, b->v);
        surface_add_vertex(t, apex, mu, mv);
        object_add_surface_head(o, t);
        list_add_item_head(&added_surfaces, t);
        list_add_item_head(&fans, t);
      }
      edit_forget_selected(s);
      list_add_item_head(&leaving[o], s);
      list_add_item_head(&removed_surfaces, s);
      o->flags |= OBJECT_CHANGED | OBJECT_EDGES_DIRTY | OBJECT_SUBDIV_DIRTY;
      spiked++;
    }
    // Skipped surfaces count as progress too. Asking only between surfaces means a cancel never
    // leaves half a fan.
    if (progress.cancelled(++done)) {
      // These surfaces are already in removed_surfaces but still in their objects; the two must
      // agree before undo() runs.
      edit_take_out_surfaces(leaving);
      list_free(&fans);
      model_message("spike cancelled");
      undo();
      abort();
      return;
    }
  }
  edit_take_out_surfaces(leaving);
  // Reached when every surface had fewer than two corners, so no geometry was added.
  if (!spiked) {
    list_free(&fans);
    model_message("no surfaces spiked");
    abort();
    return;
  }
  clear_selection();
  qb_selection_select_by_surfaces(fans);
  list_free(&fans);
  for (QBObject *o : owners) object_calc_normals_force(o);
  selected_calc_normals();
  model_feedback.redraw_all();
  model_message("surfaces spiked: %d", spiked);
  model_feedback.status();
}

void selected_spike_surfaces(void) {
  // An infinite or NaN factor would give the apex unusable coordinates, so it is tested before the
  // step exists.
  if (!edit_values_are_finite("Spike", {(float)prefs_spike_factor})) return;
  add_undoable("spike surfaces", new UndoableSpike());
}
