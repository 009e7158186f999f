// Copies of the selection, by select mode, and the `clone_selection` command
// that adds them to the world as one undo step.
#include "quib/clipboard.h"

#include "edit/partial_copy.h"
#include "model/geometry_store.h"
#include "model/feedback.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "quib/vertex_marks.h"

namespace {

// The records a copy of part of an object makes, counted before it is made.
struct CopyCounts {
  size_t vertices = 0, surfaces = 0, corners = 0;
  size_t records() const { return 2 * vertices + 2 * surfaces + 2 * corners; }  // with their list nodes
};

// The part of one object a copy of the selection takes, by select mode:
// group mode and a selected object in object mode everything; surface mode
// the marked vertices (those of selected surfaces) and the selected
// surfaces; vertex mode the selected vertices and the surfaces all of whose
// corners are selected. Surfaces are put first, so a copy lists them in the
// reverse order of the object.
CopyGeometryRule selection_rule(int mode) {
  return [mode](QBObject *object, QBObject *copy) {
    const bool all = mode == SELECT_MODE_GROUP || (mode == SELECT_MODE_OBJECT && (object->flags & OBJECT_SELECTED));
    if (!all && mode != SELECT_MODE_SURFACE && mode != SELECT_MODE_VERTEX) return true;
    auto takes = [&](const Vertex *v) {
      return all || (mode == SELECT_MODE_SURFACE ? (v->flags & VERTEX_MARKED) : (v->flags & VERTEX_SELECTED)) != 0;
    };
    // What the copy will hold. A big copy gets a store of its own, as a
    // whole clone does: its records are cut in address order from fresh or
    // kept chunks instead of being taken one by one from the shared free
    // list (scattered by earlier frees), and deleting it (the clipboard's
    // copy, at the next copy) empties that store at once. Its chunks are
    // made to size and backed with memory over the threads first: the
    // first touch of hundreds of megabytes of fresh pages, one by one as
    // the copy writes them, would cost about as much as the copy itself.
    CopyCounts count;
    if (all) {
      count.vertices = (size_t)object->geom.numvert;
      count.surfaces = (size_t)object->geom.numsurface;
      for (listitem *l = object->geom.surfacelist; l; l = l->next)
        count.corners += (size_t)static_cast<Surface *>(l->data)->numvert;
    } else {
      for (listitem *l = object->geom.vertexlist; l; l = l->next)
        if (takes(static_cast<Vertex *>(l->data))) count.vertices++;
      for (listitem *l = object->geom.surfacelist; l; l = l->next) {
        const Surface *s = static_cast<Surface *>(l->data);
        bool whole = mode == SELECT_MODE_SURFACE ? (s->flags & SURFACE_SELECTED) != 0 : true;
        if (mode == SELECT_MODE_VERTEX)
          for (listitem *c = s->svlist; c && whole; c = c->next) whole = takes(static_cast<SVertex *>(c->data)->vertex);
        if (!whole) continue;
        count.surfaces++;
        count.corners += (size_t)s->numvert;
      }
    }
    GeomScope scope(copy, count.records());
    if (GeomStore *store = scope.store()) {
      geom_store_reserve_backed(store, GEOM_VERTEX, count.vertices);
      geom_store_reserve_backed(store, GEOM_SURFACE, count.surfaces);
      geom_store_reserve_backed(store, GEOM_CORNER, count.corners);
      geom_store_reserve_backed(store, GEOM_NODE, count.vertices + count.surfaces + count.corners);
    }
    edit_copy_vertices(object, copy, false, [&](Vertex *v) { return takes(v); });
    for (listitem *l = object->geom.surfacelist; l; l = l->next) {
      Surface *s = static_cast<Surface *>(l->data);
      if (mode == SELECT_MODE_SURFACE && !all && !(s->flags & SURFACE_SELECTED)) continue;
      bool whole = true;
      Surface *n = edit_surface_on_copies(s, &whole, all ? copy : nullptr);
      // In vertex mode a surface with an unselected corner has no copy.
      if (whole || all) object_add_surface_head(copy, n);
      else surface_free(n);
    }
    edit_clear_copy_links(object);
    return true;
  };
}

}  // namespace

listitem *clone_selected(int) {
  const int mode = qb_get_select_mode();
  listitem *sources = nullptr;
  switch (mode) {
    case SELECT_MODE_GROUP: sources = qb_selection_get_groups(); break;
    case SELECT_MODE_OBJECT: sources = qb_selection_get_objects(); break;
    case SELECT_MODE_SURFACE:
      object_mark_vertices_of_selected_surfaces(qb_get_world());
      sources = qb_selection_get_part_selected_toplevel_objects();
      break;
    case SELECT_MODE_VERTEX: sources = qb_selection_get_part_selected_toplevel_objects(); break;
    default: return nullptr;
  }
  const CopyGeometryRule rule = selection_rule(mode);
  listitem *copies = nullptr, *tail = nullptr;
  for (listitem *l = sources; l; l = l->next) {
    QBObject *copy = edit_partial_copy(static_cast<QBObject *>(l->data), rule);
    if (copy) tail = list_add_item_fast(&copies, tail, copy);
  }
  list_free(&sources);
  objectlist_calc_normals(copies);
  return copies;
}

void command_clone_selection(void) {
  listitem *copies = clone_selected(0);
  // The step keeps its own list; the objects are the world's once added.
  if (copies && !add_undoable_world_add_objectlist("duplicate selection", copies)) objectlist_free(&copies);
  list_free(&copies);
  model_feedback.redraw_all();
}
