// Deleting the selection: the step UndoableDelete and the `delete` command.
//
// Group mode takes the selected children of the world out. The other modes
// replace each top-level object that has a selected part by a copy without
// that part (vertex mode: surfaces lose the deleted corners; surface mode:
// the selected surfaces and the vertices only they used go; object mode:
// selected objects without children go). The step keeps the place of every
// object it took out, so undo gives the world back in its order.
#include "quib/delete.h"

#include "edit/partial_copy.h"
#include "model/feedback.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/pref_values.h"

namespace {

// Surface mode: a vertex stays when an unselected surface uses it or no
// selected one does (loose vertices are not part of what was selected).
void mark_vertices_kept_by_surface_delete(QBObject *object) {
  for (listitem *l = object->geom.vertexlist; l; l = l->next) static_cast<Vertex *>(l->data)->flags |= VERTEX_MARKED;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    if (!(s->flags & SURFACE_SELECTED)) continue;
    for (listitem *c = s->svlist; c; c = c->next) static_cast<SVertex *>(c->data)->vertex->flags &= ~VERTEX_MARKED;
  }
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    if (s->flags & SURFACE_SELECTED) continue;
    for (listitem *c = s->svlist; c; c = c->next) static_cast<SVertex *>(c->data)->vertex->flags |= VERTEX_MARKED;
  }
}

// What of one object survives the deletion, by select mode. Vertices and
// surfaces are put first in the copy.
CopyGeometryRule remainder_rule(int mode) {
  return [mode](QBObject *object, QBObject *copy) {
    const bool cleanup = prefs_cleanup_bad_surfaces_after_vertex_delete != 0;
    switch (mode) {
      case SELECT_MODE_VERTEX:
        edit_copy_vertices(object, copy, true, [](Vertex *v) { return !(v->flags & VERTEX_SELECTED); });
        for (listitem *l = object->geom.surfacelist; l; l = l->next) {
          bool whole = true;
          Surface *n = edit_surface_on_copies(static_cast<Surface *>(l->data), &whole);
          const bool bad = n->numvert == 0 || (cleanup && n->type == SURFACE_POLYGON && n->numvert <= 2);
          if (bad) surface_free(n);
          else object_add_surface_head(copy, n);
        }
        break;
      case SELECT_MODE_SURFACE:
        mark_vertices_kept_by_surface_delete(object);
        edit_copy_vertices(object, copy, true, [](Vertex *v) { return (v->flags & VERTEX_MARKED) != 0; });
        for (listitem *l = object->geom.surfacelist; l; l = l->next) {
          Surface *s = static_cast<Surface *>(l->data);
          if (s->flags & SURFACE_SELECTED) continue;
          bool whole = true;
          object_add_surface_head(copy, edit_surface_on_copies(s, &whole, copy));
        }
        break;
      case SELECT_MODE_OBJECT:
        // A selected object keeps only the copies of its children; one
        // without children goes, light or not.
        if (object->flags & OBJECT_SELECTED) return object->children != nullptr;
        edit_copy_vertices(object, copy, true, [](Vertex *) { return true; });
        for (listitem *l = object->geom.surfacelist; l; l = l->next) {
          bool whole = true;
          object_add_surface_head(copy, edit_surface_on_copies(static_cast<Surface *>(l->data), &whole, copy));
        }
        break;
      default:
        return false;
    }
    edit_clear_copy_links(object);
    return true;
  };
}

void finish_change(void) {
  scan_lights();
  hier_set_changed();
  model_feedback.redraw_all();
  model_feedback.status();
}

// Something the deletion removed may be the current object: it is not in
// the scene any more.
void forget_removed_current_object(void) {
  QBObject *current = get_current_object();
  if (current && !object_exists(current)) reset_current_object();
}

}  // namespace

UndoableDelete::UndoableDelete()
    : groups(nullptr), copies(nullptr), removed(nullptr), snapshot(nullptr), undone(0), deleted(0) {}

UndoableDelete::~UndoableDelete() {
  if (deleted) {
    objectlist_free(&groups);
    objectlist_free(&removed);
    list_free(&copies);
  } else {
    objectlist_free(&copies);
    list_free(&groups);
    list_free(&removed);
  }
  qb_selection_free(snapshot);
}

void UndoableDelete::execute() {
  model_message("deleting selection");
  qb_selection_free(snapshot);
  snapshot = qb_selection_get_snapshot();
  QBObject *world = qb_get_world();
  const int mode = qb_get_select_mode();
  if (mode == SELECT_MODE_GROUP) {
    listitem *selected = qb_selection_get_groups();
    for (listitem *l = selected; l; l = l->next) {
      QBObject *group = static_cast<QBObject *>(l->data);
      const int position = object_get_postion_in_parentlist(group);
      object_remove_child_nocleanup(world, group);
      replacements.push_back({group, nullptr, position, -1});
    }
    groups = selected;
  } else {
    const CopyGeometryRule rule = remainder_rule(mode);
    listitem *tops = qb_selection_get_part_selected_toplevel_objects();
    listitem *removed_tail = nullptr;
    for (listitem *l = tops; l; l = l->next) {
      QBObject *object = static_cast<QBObject *>(l->data);
      QBObject *copy = edit_partial_copy(object, rule);
      if (copy) object_calc_normals(copy);
      const int position = object_get_postion_in_parentlist(object);
      object_remove_child_nocleanup(world, object);
      int copy_position = -1;
      if (copy) {
        // Surface mode puts the copy last; the others where the object was.
        if (mode == SELECT_MODE_SURFACE) {
          object_add_child(world, copy);
        } else {
          object_add_child_at(world, copy, position);
          copy_position = position;
        }
        list_add_item_head(&copies, copy);
      }
      removed_tail = list_add_item_fast(&removed, removed_tail, object);
      replacements.push_back({object, copy, position, copy_position});
    }
    list_free(&tops);
  }
  deleted = 1;
  clear_selection();
  forget_removed_current_object();
  finish_change();
}

void UndoableDelete::undo() {
  QBObject *world = qb_get_world();
  for (auto r = replacements.rbegin(); r != replacements.rend(); ++r) {
    if (r->copy) object_remove_child_nocleanup(world, r->copy);
    object_add_child_at(world, r->original, r->position);
  }
  qb_selection_restore_from_snapshot(snapshot);
  undone = 1;
  deleted = 0;
  forget_removed_current_object();
  selection_changed("undo delete");
  finish_change();
}

void UndoableDelete::redo() {
  QBObject *world = qb_get_world();
  for (const DeleteReplacement &r : replacements) {
    object_remove_child_nocleanup(world, r.original);
    if (!r.copy) continue;
    if (r.copy_position < 0) object_add_child(world, r.copy);
    else object_add_child_at(world, r.copy, r.copy_position);
  }
  deleted = 1;
  undone = 0;
  clear_selection();
  forget_removed_current_object();
  finish_change();
}

int delete_selection_with_undo(const char *text) {
  if (nothing_is_selected()) {
    model_message("delete: select something first");
    return 0;
  }
  const int done = add_undoable("delete", new UndoableDelete());
  if (done) model_message("%s done", text);
  return done;
}

int delete_all_selected(void) { return delete_selection_with_undo("delete"); }
