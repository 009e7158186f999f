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
    // A big copy gets a store of its own, as a whole clone does: its
    // records are cut in address order from fresh or kept chunks instead of
    // being taken one by one from the shared free list (scattered by earlier
    // frees), and deleting it (the clipboard's copy, at the next copy)
    // empties that store at once. Records as object_clone counts them: two
    // per vertex, ten per surface of about four corners (in vertex mode a
    // selected vertex stands for a surface too).
    size_t records = 0;
    if (all) {
      records = 2 * (size_t)object->geom.numvert + 10 * (size_t)object->geom.numsurface;
    } else if (mode == SELECT_MODE_SURFACE) {
      for (listitem *l = object->geom.surfacelist; l; l = l->next)
        if (static_cast<Surface *>(l->data)->flags & SURFACE_SELECTED) records += 12;
    } else {
      for (listitem *l = object->geom.vertexlist; l; l = l->next)
        if (static_cast<Vertex *>(l->data)->flags & VERTEX_SELECTED) records += 12;
    }
    GeomScope scope(copy, records);
    edit_copy_vertices(object, copy, false, [&](Vertex *v) {
      return all || (mode == SELECT_MODE_SURFACE ? (v->flags & VERTEX_MARKED) : (v->flags & VERTEX_SELECTED)) != 0;
    });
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
