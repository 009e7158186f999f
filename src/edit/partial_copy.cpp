// Partial copies of objects, shared by copying and deleting the selection.
#include "edit/partial_copy.h"

#include "quib/entity.h"
#include "quib/hierarchy.h"

namespace {

// Null means the vertex has no copy. The answer holds only after edit_copy_vertices has run on the
// object that is being copied.
Vertex *copy_of(Vertex *v) { return static_cast<Vertex *>(v->scratch); }

}  // namespace

QBObject *edit_partial_copy(QBObject *object, const CopyGeometryRule &rule) {
  QBObject *copy = static_cast<QBObject *>(qb_new_entity(object->get_class_name()));
  if (!copy) return nullptr;
  object_copy_data(object, copy);
  // The rule runs before the children are visited, so a refusal drops the whole subtree and only
  // the bare copy has to be freed.
  if (!rule(object, copy)) {
    object_free(copy);
    return nullptr;
  }
  listitem *tail = nullptr;
  for (listitem *k = object->children; k; k = k->next) {
    QBObject *kid = edit_partial_copy(static_cast<QBObject *>(k->data), rule);
    // A child without a copy leaves the tail alone, so the next one kept follows the last one
    // kept.
    if (kid) tail = object_add_child_fast(copy, kid, tail);
  }
  if (object_is_light(copy) || copy->children || copy->geom.numvert > 0) return copy;
  object_free(copy);
  return nullptr;
}

void edit_copy_vertices(QBObject *object, QBObject *copy, bool head, const std::function<bool(Vertex *)> &take) {
  // Vertices that `take` refuses are skipped without being written, so a link left from an earlier
  // copy would pass for a copy made now.
  edit_clear_copy_links(object);
  listitem *tail = nullptr;
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    if (!take(v)) continue;
    Vertex *c = vertex_clone(v);
    v->scratch = c;
    if (head) object_add_vertex_head(copy, c);
    else tail = qb_object_add_vertex_fast(copy, c, tail);
  }
}

Surface *edit_surface_on_copies(Surface *s, bool *all_copied, QBObject *copy_missing_into) {
  Surface *n = new_surface();
  listitem *tail = nullptr;
  *all_copied = true;
  for (listitem *c = s->svlist; c; c = c->next) {
    SVertex *corner = static_cast<SVertex *>(c->data);
    Vertex *v = copy_of(corner->vertex);
    if (!v && copy_missing_into) {
      v = vertex_clone(corner->vertex);
      // Linking the clone lets later corners and surfaces on this vertex share it instead of each
      // making their own. It also counts as copied, so *all_copied stays true.
      corner->vertex->scratch = v;
      object_add_vertex(copy_missing_into, v);
    }
    if (!v) {
      *all_copied = false;
      continue;
    }
    tail = list_add_item_fast(&n->svlist, tail, new_svertex(v, corner->u, corner->v));
    n->numvert++;
  }
  surface_copy_properties(s, n);
  return n;
}

void edit_clear_copy_links(QBObject *object) {
  for (listitem *l = object->geom.vertexlist; l; l = l->next) static_cast<Vertex *>(l->data)->scratch = nullptr;
  // A corner may use a vertex outside the object's list.
  for (listitem *l = object->geom.surfacelist; l; l = l->next)
    for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next)
      static_cast<SVertex *>(c->data)->vertex->scratch = nullptr;
}
