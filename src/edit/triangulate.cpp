// Replacing polygons by their triangles: one surface of an object, and the
// whole selected surfaces as one undo step.
#include "quib/triangulate.h"

#include <unordered_map>
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

// Replaces polygons by triangles inside their objects. One function does it for a single surface
// and frees the polygon; the undoable step does it for the whole selected surfaces and keeps the
// removed polygons and the added triangles in lists. The step clears the selection, adds triangles
// polygon by polygon, takes the polygons out together and ends by selecting the new triangles.
// Surfaces with three vertices or fewer are left alone.
listitem *surface_triangulate(QBObject *object, Surface *surface) {
  if (!object || !surface || surface->numvert < 4) return nullptr;
  listitem *triangles = surface_get_triangulations(surface);
  if (!triangles) return nullptr;
  for (listitem *l = triangles; l; l = l->next) object_add_surface_head(object, static_cast<Surface *>(l->data));
  object_remove_surface(object, surface);
  surface_free(surface);
  return triangles;
}

UndoableTriangulate::~UndoableTriangulate() {}

void UndoableTriangulate::execute() {
  // Recorded before anything changes, because the selection is cleared further down.
  record_selection();
  listitem *whole = qb_selection_get_whole_surfaces_all();
  model_feedback.status();
  int triangulated = 0, failed = 0, ignored = 0;
  if (!whole) {
    model_dialog(
        "Triangulate: select one or more surfaces, if selecting vertices,\nall vertices of a surface must be "
        "selected.");
    abort();
    return;
  }
  const int total = list_count(whole);
  model_message("triangulating %d surfaces...", total);
  // The polygons leave their objects together at the end, one pass over each
  // object's list, so a large object costs linear time. The selection goes
  // first: a surface taken out must not stay counted as selected.
  clear_selection();
  std::unordered_map<QBObject *, listitem *> leaving;
  listitem *added_tail = nullptr;
  EditProgress progress(this, total, nullptr);
  int done = 0;
  bool cancelled = false;
  for (listitem *l = whole; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    // Triangles and surfaces without an owner are passed over and appear in none of the three
    // counts.
    if (s->numvert > 3 && s->owner) {
      if (s->type != SURFACE_POLYGON) {
        ignored++;
      } else if (listitem *triangles = surface_get_triangulations(s)) {
        triangulated++;
        for (listitem *t = triangles; t; t = t->next) {
          object_add_surface_head(s->owner, static_cast<Surface *>(t->data));
          added_tail = list_add_item_fast(&added_surfaces, added_tail, t->data);
        }
        list_free(&triangles);
        list_add_item_head(&leaving[s->owner], s);
        list_add_item_head(&removed_surfaces, s);
      } else {
        // The polygon stays in its object and is reported at the end.
        failed++;
      }
    }
    // Skipped surfaces count too, so the progress reaches the total. The test follows a finished
    // surface, so a cancel does not leave one half replaced.
    if (progress.cancelled(++done)) {
      cancelled = true;
      break;
    }
  }
  list_free(&whole);
  // Runs on a cancel too, so that undo finds the finished polygons out of their objects, as after
  // a complete run.
  edit_take_out_surfaces(leaving);
  if (cancelled) {
    model_message("operation cancelled.");
    undo();
    abort();
    return;
  }
  qb_selection_select_by_surfaces(added_surfaces);
  selected_calc_normals();
  model_feedback.redraw_all();
  if (failed || ignored)
    model_dialog(
        "Some surfaces were not triangulated (this is probably due to overlapping edges - move the vertices) "
        ":\n\npolys not triangulated: %d\nlines/polylines ignored: %d",
        failed, ignored);
  model_feedback.status();
  model_message("polygons triangulated: %d", triangulated);
}

int selected_surface_triangulate(void) { return add_undoable("triangulate", new UndoableTriangulate()); }
