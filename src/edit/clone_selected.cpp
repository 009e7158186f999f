// Copies of the selection, by select mode, and the `clone_selection` command
// that adds them to the world as one undo step.
#include "quib/clipboard.h"

#include "model/feedback.h"
#include "quib/entity.h"
#include "quib/hierarchy.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "quib/vertex_marks.h"

namespace {

// Which part of an object's geometry a partial copy takes.
enum class CopyGeometry { none, all, selected_surfaces, selected_vertices };

// The copy of the vertex made by this copy (its scratch link), or null.
Vertex *copy_of(Vertex *v) { return static_cast<Vertex *>(v->scratch); }

// A new surface on the copies of the corners' vertices with the corners'
// texture coordinates and the surface's properties; null when a corner's
// vertex was not copied (unless `copy_missing`, which gives such a vertex a
// copy of its own in `target`, as a whole copy must).
Surface *rebuild_surface(Surface *s, QBObject *target, bool copy_missing, listitem **vertex_tail) {
  for (listitem *c = s->svlist; c; c = c->next) {
    Vertex *v = static_cast<SVertex *>(c->data)->vertex;
    if (copy_of(v)) continue;
    if (!copy_missing) return nullptr;
    Vertex *nv = vertex_clone(v);
    v->scratch = nv;
    *vertex_tail = qb_object_add_vertex_fast(target, nv, *vertex_tail);
  }
  Surface *n = new_surface();
  listitem *tail = nullptr;
  for (listitem *c = s->svlist; c; c = c->next) {
    SVertex *corner = static_cast<SVertex *>(c->data);
    tail = list_add_item_fast(&n->svlist, tail, new_svertex(copy_of(corner->vertex), corner->u, corner->v));
    n->numvert++;
  }
  surface_copy_properties(s, n);
  return n;
}

void copy_geometry(QBObject *object, QBObject *copy, CopyGeometry what) {
  if (what == CopyGeometry::none) return;
  listitem *vertex_tail = nullptr;
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    bool take = what == CopyGeometry::all ||
                (what == CopyGeometry::selected_surfaces && (v->flags & VERTEX_MARKED)) ||
                (what == CopyGeometry::selected_vertices && (v->flags & VERTEX_SELECTED));
    if (!take) continue;
    Vertex *c = vertex_clone(v);
    v->scratch = c;
    vertex_tail = qb_object_add_vertex_fast(copy, c, vertex_tail);
  }
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    if (what == CopyGeometry::selected_surfaces && !(s->flags & SURFACE_SELECTED)) continue;
    // In vertex mode a surface with an unselected corner has no copy.
    Surface *n = rebuild_surface(s, copy, what == CopyGeometry::all, &vertex_tail);
    if (n) object_add_surface_head(copy, n);
  }
  // The links mean nothing once the copy is made: leave them idle.
  for (listitem *l = object->geom.vertexlist; l; l = l->next) static_cast<Vertex *>(l->data)->scratch = nullptr;
  for (listitem *l = object->geom.surfacelist; l; l = l->next)
    for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next)
      static_cast<SVertex *>(c->data)->vertex->scratch = nullptr;
}

CopyGeometry geometry_for(QBObject *object, int mode) {
  switch (mode) {
    case SELECT_MODE_GROUP: return CopyGeometry::all;
    case SELECT_MODE_OBJECT: return (object->flags & OBJECT_SELECTED) ? CopyGeometry::all : CopyGeometry::none;
    case SELECT_MODE_SURFACE: return CopyGeometry::selected_surfaces;
    case SELECT_MODE_VERTEX: return CopyGeometry::selected_vertices;
    default: return CopyGeometry::none;
  }
}

// The object's copy for the mode with its children's copies, or null when
// it would be empty (no vertices, no children, not a light).
QBObject *partial_copy(QBObject *object, int mode) {
  QBObject *copy = static_cast<QBObject *>(qb_new_entity(object->get_class_name()));
  if (!copy) return nullptr;
  object_copy_data(object, copy);
  copy_geometry(object, copy, geometry_for(object, mode));
  for (listitem *k = object->children; k; k = k->next) {
    QBObject *kid = partial_copy(static_cast<QBObject *>(k->data), mode);
    if (kid) object_add_child(copy, kid);
  }
  if (object_is_light(copy) || copy->children || copy->geom.numvert > 0) return copy;
  object_free(copy);
  return nullptr;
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
  listitem *copies = nullptr, *tail = nullptr;
  for (listitem *l = sources; l; l = l->next) {
    QBObject *copy = partial_copy(static_cast<QBObject *>(l->data), mode);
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
