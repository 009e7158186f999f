// Breaking objects into one-surface objects directly under the world,
// optionally pushed apart along the surface normals: the `object_fragment`
// and `object_explode` commands, recorded as whole-world steps.
#include <unordered_set>
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/normals.h"
#include "quib/surface_arrange.h"
#include "quib/undo_steps.h"
#include "quib/vertex.h"

// One new object holding a copy of the surface (own vertices), moved by the
// surface's normal times the distance, first among the world's children.
static QBObject *object_of_one_surface(QBObject *source, Surface *surface, float distance) {
  QBObject *o = qb_new_object();
  Surface *copy = new_surface();
  surface_copy_properties(surface, copy);
  for (listitem *c = surface->svlist; c; c = c->next) {
    SVertex *corner = static_cast<SVertex *>(c->data);
    Vertex *v = vertex_clone(corner->vertex);
    object_add_vertex_head(o, v);
    surface_add_vertex(copy, v, corner->u, corner->v);
  }
  object_add_surface_head(o, copy);
  if (distance != 0) {
    Point3 offset = {surface->normal.x * distance, surface->normal.y * distance, surface->normal.z * distance};
    surface_translate_vertices(copy, &offset);
  }
  object_copy_data(source, o);
  object_add_child_head(qb_get_world(), o);
  qb_object_refresh(o);
  return o;
}

// Fragments the tree into *made (newest first); the object itself is
// deleted, with the clean-up of an emptied parent only at the top (a parent
// below is deleted by the caller right after).
static void fragment_tree(QBObject *object, float distance, listitem **made, bool top) {
  for (listitem *l = object->geom.surfacelist; l; l = l->next)
    list_add_item_head(made, object_of_one_surface(object, static_cast<Surface *>(l->data), distance));
  listitem *children = list_clone(object->children);
  for (listitem *k = children; k; k = k->next) fragment_tree(static_cast<QBObject *>(k->data), distance, made, false);
  list_free(&children);
  if (top)
    object_delete(object);
  else
    object_delete_nocleanup(object);
}

listitem *object_fragment(QBObject *object, float distance) {
  listitem *made = nullptr;
  if (object && object != qb_get_world()) fragment_tree(object, distance, &made, true);
  return made;
}

namespace {

bool tree_has_light(QBObject *o) {
  if (o->type == OBJECT_TYPE_LIGHT) return true;
  for (listitem *k = o->children; k; k = k->next)
    if (tree_has_light(static_cast<QBObject *>(k->data))) return true;
  return false;
}

bool has_listed_ancestor(QBObject *o, const std::unordered_set<QBObject *> &listed) {
  for (QBObject *p = o->parent; p; p = p->parent)
    if (listed.count(p)) return true;
  return false;
}

// The selected objects without those inside another selected one (their
// tree is broken up with it).
std::vector<QBObject *> selected_roots(void) {
  listitem *selected = qb_selection_get_objects();
  std::vector<QBObject *> all, roots;
  for (listitem *l = selected; l; l = l->next)
    if (l->data != qb_get_world()) all.push_back(static_cast<QBObject *>(l->data));
  list_free(&selected);
  const std::unordered_set<QBObject *> listed(all.begin(), all.end());
  for (QBObject *o : all)
    if (!has_listed_ancestor(o, listed)) roots.push_back(o);
  return roots;
}

// Explode and fragment: everything is checked before the world is recorded,
// and the progress bar is always taken down again.
void break_up_selected(float distance, const char *busy, const char *step, const char *title) {
  model_message("%s", busy);
  std::vector<QBObject *> roots = selected_roots();
  if (roots.empty()) {
    model_message("%s: no objects selected", title);
    return;
  }
  for (QBObject *o : roots)
    if (tree_has_light(o)) {
      model_dialog("%s: error - one or more of the selected objects is a light.\nSelect only objects with geometry.",
                   title);
      // The status line said the work had started.
      model_message("%s: a selected object is a light; nothing changed", title);
      return;
    }
  set_progress_bar(10);
  if (!add_undoable_all(step)) {
    set_progress_bar(0);
    return;
  }
  set_progress_bar(20);
  listitem *made = nullptr;
  for (QBObject *o : roots) {
    if (!qb_entity_exists(o)) continue;
    listitem *pieces = object_fragment(o, distance);
    list_append_list(&made, pieces);
  }
  set_progress_bar(60);
  clear_selection();
  set_progress_bar(70);
  qb_selection_select_objectlist(made);
  model_feedback.status();
  set_progress_bar(100);
  model_message("%s: %d objects containing one surface created", title, list_count(made));
  list_free(&made);
  set_progress_bar(0);
  edit_refresh_views();
}

}  // namespace

void selected_object_explode(float distance) {
  if (!edit_values_are_finite("Explode", {distance})) return;
  break_up_selected(distance, "explode...", "explode", "Explode");
}

void selected_object_fragment(void) { break_up_selected(0, "fragmenting...", "fragment", "Fragment"); }
