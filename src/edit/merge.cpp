// Merging objects: the strip functions that move one object tree's geometry
// into another object, and the `object_merge` command built on them.
#include "quib/merge.h"

#include <algorithm>
#include <vector>

#include "edit/position_index.h"
#include "model/feedback.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"

namespace {

bool is_inside(QBObject *object, QBObject *tree) {
  for (QBObject *o = object; o; o = o->parent)
    if (o == tree) return true;
  return false;
}

bool can_strip(QBObject *source, QBObject *target) {
  return source && target && !is_inside(target, source);
}

void mark_changed(QBObject *object) {
  object->flags |= OBJECT_CHANGED | OBJECT_EDGES_DIRTY | OBJECT_SUBDIV_DIRTY;
  qb_object_dirty_all_normals(object);
  qb_object_touch(object);
}

// The source's own vertices and surfaces go to the front of the target's
// lists, in their order; the source is left without geometry.
void move_geometry_front(QBObject *source, QBObject *target) {
  for (listitem *l = source->geom.vertexlist; l; l = l->next) static_cast<Vertex *>(l->data)->owner = target;
  for (listitem *l = source->geom.surfacelist; l; l = l->next) static_cast<Surface *>(l->data)->owner = target;
  list_prepend_list(&target->geom.vertexlist, source->geom.vertexlist);
  list_prepend_list(&target->geom.surfacelist, source->geom.surfacelist);
  target->geom.numvert += source->geom.numvert;
  target->geom.numsurface += source->geom.numsurface;
  source->geom.vertexlist = source->geom.surfacelist = nullptr;
  source->geom.numvert = source->geom.numsurface = 0;
  mark_changed(source);
  mark_changed(target);
}

// Every descendant's geometry first, then the object's own.
void strip_tree(QBObject *source, QBObject *target) {
  for (listitem *k = source->children; k; k = k->next) strip_tree(static_cast<QBObject *>(k->data), target);
  move_geometry_front(source, target);
}

void reuse_tree(QBObject *source, QBObject *target, PositionIndex &index) {
  for (listitem *k = source->children; k; k = k->next)
    reuse_tree(static_cast<QBObject *>(k->data), target, index);
  for (listitem *l = source->geom.surfacelist; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *corner = static_cast<SVertex *>(c->data);
      Vertex *v = index.find(*corner->vertex);
      if (!v) {
        v = new_vertex_set(corner->vertex->x, corner->vertex->y, corner->vertex->z);
        object_add_vertex_head(target, v);
        index.add(v);
      }
      corner->vertex = v;
    }
    s->owner = target;
    s->flags |= SURFACE_NORMAL_DIRTY;
  }
  list_prepend_list(&target->geom.surfacelist, source->geom.surfacelist);
  target->geom.numsurface += source->geom.numsurface;
  source->geom.surfacelist = nullptr;
  source->geom.numsurface = 0;
  mark_changed(source);
  mark_changed(target);
}

}  // namespace

void strip_object(QBObject *source, QBObject *target) {
  if (!can_strip(source, target)) return;
  strip_tree(source, target);
  object_delete_nocleanup(source);
}

void strip_object_reuse_vertices(QBObject *source, QBObject *target) {
  if (!can_strip(source, target)) return;
  PositionIndex index(target);
  reuse_tree(source, target, index);
  // The source tree's vertices are no longer used by any corner: they go
  // with the objects.
  object_delete(source);
}

void selected_object_merge(void) {
  model_message("merging...");
  listitem *list = qb_selection_get_poly_objects_ordered();
  std::vector<QBObject *> objects;
  for (listitem *l = list; l; l = l->next) objects.push_back(static_cast<QBObject *>(l->data));
  list_free(&list);
  for (QBObject *o : objects)
    if (object_is_light(o)) {
      model_dialog("Merge: error - one or more of the selected objects is a light.\nSelect only objects with geometry.");
      // The status line said the work had started.
      model_message("Merge: a selected object is a light; nothing changed");
      return;
    }
  if (objects.size() < 2) {
    model_dialog("Merge: error - select two or more objects");
    model_message("Merge: select two or more objects; nothing changed");
    return;
  }
  // An object inside the tree of another selected one comes in with that
  // one's tree; handling it on its own as well would free it twice.
  std::vector<QBObject *> roots;
  for (QBObject *o : objects) {
    bool inside = false;
    for (QBObject *other : objects)
      if (other != o && is_inside(o, other)) inside = true;
    if (!inside) roots.push_back(o);
  }
  QBObject *first = roots.front();
  QBObject *parent = first->parent ? first->parent : qb_get_world();
  int position = list_index(parent->children, first);
  // Selected siblings before it leave the parent too.
  for (QBObject *o : roots)
    if (o != first && o->parent == parent && list_index(parent->children, o) < position) position--;
  if (!add_undoable_all("merge")) return;

  QBObject *merged = qb_new_object();
  object_copy_data(first, merged);
  for (QBObject *o : roots) {
    move_geometry_front(o, merged);
    while (o->children) strip_object(static_cast<QBObject *>(o->children->data), merged);
    object_delete_nocleanup(o);
  }
  object_calculate_centre(merged);
  object_calc_normals_force(merged);
  position = std::max(0, std::min(position, parent->numchildren));
  object_add_child_at(parent, merged, position);
  hier_set_changed();
  clear_selection();
  qb_select_object(merged);
  find_bounding_box();
  model_feedback.redraw_all();
  model_message("merging done");
  model_feedback.status();
}
