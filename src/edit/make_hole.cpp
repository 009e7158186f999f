// Making holes: the ring of quads around a shrunken copy of a polygon's
// corners, for one surface (surface_make_hole) and as the step "make hole"
// over the whole surfaces of the selection.
#include "quib/make_hole.h"

#include <unordered_map>
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/vertex.h"

// Builds a frame of quads between a polygon's corners and a scaled copy of them, and runs that
// over the selected surfaces as one undo step. The geometry function puts the new vertices and
// quads straight into the object and reports them through the two lists, but leaves the source
// surface in place. The step takes the sources out afterwards, records what came and went for
// undo, and selects the quads. The command checks the input first, so that a refused request
// records no step.
Surface *surface_make_hole(QBObject *object, Surface *surface, float scale, int no_inner,
                           listitem **new_vertices, listitem **new_surfaces) {
  if (!object || !surface || surface->type != SURFACE_POLYGON || surface->numvert < 3) return nullptr;
  std::vector<SVertex *> corners;
  for (listitem *c = surface->svlist; c; c = c->next) corners.push_back(static_cast<SVertex *>(c->data));
  const size_t n = corners.size();
  double mx = 0, my = 0, mz = 0;
  for (SVertex *c : corners) {
    mx += c->vertex->x;
    my += c->vertex->y;
    mz += c->vertex->z;
  }
  // The corners' mean is the fixed point of the scaling: for (0,0), (3,0), (0,3) it is (1,1), and
  // scale 0.5 takes (3,0) to (2,0.5).
  Point3 m{(float)(mx / (double)n), (float)(my / (double)n), (float)(mz / (double)n)};
  std::vector<Vertex *> copies;
  std::vector<float> us, vs;
  for (SVertex *c : corners) {
    Vertex *copy = vertex_clone(c->vertex);
    copy->x = (copy->x - m.x) * scale + m.x;
    copy->y = (copy->y - m.y) * scale + m.y;
    copy->z = (copy->z - m.z) * scale + m.z;
    object_add_vertex_head(object, copy);
    if (new_vertices) list_add_item_head(new_vertices, copy);
    copies.push_back(copy);
    // Texture coordinates scale about 0.5, not about the corners' own mean: u = 1 at scale 0.5
    // gives 0.75.
    us.push_back((c->u - 0.5f) * scale + 0.5f);
    vs.push_back((c->v - 0.5f) * scale + 0.5f);
  }
  for (size_t i = 0; i < n; i++) {
    size_t j = (i + 1) % n;
    Surface *ring = new_surface();
    surface_copy_properties(surface, ring);
    surface_add_vertex(ring, corners[i]->vertex, corners[i]->u, corners[i]->v);
    surface_add_vertex(ring, corners[j]->vertex, corners[j]->u, corners[j]->v);
    surface_add_vertex(ring, copies[j], us[j], vs[j]);
    surface_add_vertex(ring, copies[i], us[i], vs[i]);
    // Above 1 the copies lie outside the corners, which turns the quad's winding round; reversing
    // it keeps the quad facing as the source does.
    if (scale > 1) list_reverse(&ring->svlist);
    object_add_surface_head(object, ring);
    if (new_surfaces) list_add_item_head(new_surfaces, ring);
  }
  // Null also comes back when the input is refused, so with no_inner set the result does not tell
  // success from failure.
  if (no_inner) return nullptr;
  Surface *inner = new_surface();
  surface_copy_properties(surface, inner);
  for (size_t i = 0; i < n; i++) surface_add_vertex(inner, copies[i], us[i], vs[i]);
  // The inner polygon is in neither the object nor new_surfaces; the caller has to place it or
  // free it.
  return inner;
}

UndoableMakeHole::UndoableMakeHole() {}
UndoableMakeHole::~UndoableMakeHole() {}

void UndoableMakeHole::execute() {
  record_selection();
  listitem *whole = qb_selection_get_whole_surfaces_all();
  if (!whole) {
    model_message("surface make hole - no surfaces selected");
    abort();
    return;
  }
  if (prefs_hole_percent < 0) {
    list_free(&whole);
    model_dialog("the hole %% setting is less than zero - set it to a positive number");
    abort();
    return;
  }
  const float scale = (float)prefs_hole_percent / 100.0f;
  int total = list_count(whole);
  model_message("making hole in %d surfaces...", total);
  EditProgress progress(this, total, nullptr);
  listitem *rings = nullptr;
  SurfacesByObject leaving;  // taken out per object in one pass
  int done = 0;
  for (listitem *l = whole; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    // Lines and polygons of fewer than three corners get no ring: they stay
    // as they are rather than vanish.
    if (s->type == SURFACE_POLYGON && s->numvert >= 3) {
      QBObject *o = s->owner;
      listitem *made = nullptr;
      surface_make_hole(o, s, scale, 1, &added_vertices, &made);
      // The nodes of made go into added_surfaces, so rings needs nodes of its own to be freed
      // separately.
      list_append_list(&rings, list_clone(made));
      list_prepend_list(&added_surfaces, made);
      edit_forget_selected(s);
      list_add_item_head(&leaving[o], s);
      list_add_item_head(&removed_surfaces, s);
    }
    if (progress.cancelled(++done)) {
      // The sources gathered so far are already recorded as removed, so they must really leave
      // their objects before undo puts them back.
      edit_take_out_surfaces(leaving);
      list_free(&whole);
      list_free(&rings);
      model_message("make hole cancelled");
      undo();
      abort();
      return;
    }
  }
  edit_take_out_surfaces(leaving);
  list_free(&whole);
  clear_selection();
  qb_selection_select_by_surfaces(rings);
  list_free(&rings);
  selected_calc_normals();
  model_feedback.redraw_all();
  model_message("make hole - done");
  model_feedback.status();
}

void selected_surfaces_make_hole(void) {
  listitem *whole = qb_selection_get_whole_surfaces_all();
  if (!whole) {
    model_message("surface make hole - no surfaces selected");
    return;
  }
  list_free(&whole);
  if (prefs_hole_percent < 0) {
    model_dialog("the hole %% setting is less than zero - set it to a positive number");
    return;
  }
  add_undoable("make hole", new UndoableMakeHole());
}
