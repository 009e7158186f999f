// Geometry detached from objects (QBGeom_t records): moving whole meshes
// between objects and deep copies of a mesh.
#include <cstdio>
#include <vector>

#include "model/geometry_store.h"
#include "quib/object.h"
#include "quib/subdivision.h"

// An object whose mesh is taken or replaced drops the flat weights of its
// former mesh (a subdivided copy's).
static void forget_mesh(QBObject *object) {
  // The pointer is cleared after the free because the object lives on, and the next change of mesh
  // passes through here again.
  qb_subdiv_stencils_free(object->subdiv_stencils);
  object->subdiv_stencils = nullptr;
  object->flags |= OBJECT_CHANGED;
}

// Every field is set here, so a caller may treat the record as an empty mesh without an owner.
QBGeom_t *new_geometry(void) {
  QBGeom_t *g = (QBGeom_t *)myalloc(sizeof(QBGeom_t));
  g->owner = nullptr;
  g->vertexlist = g->surfacelist = nullptr;
  g->numvert = g->numsurface = 0;
  return g;
}

// The record shares the object's lists instead of copying them. Handing it to qb_geometry_free
// would free the mesh the object still uses.
QBGeom_t *qb_object_get_geometry(QBObject *object) {
  QBGeom_t *g = new_geometry();
  *g = object->geom;
  g->owner = object;
  return g;
}

// Moves a mesh by its list heads and counts, leaving `from` empty so that one record holds the
// lists. What `to` held is overwritten, not freed, so callers must remove, save or free it first.
// Neither record's owner changes.
static void take_geometry(QBGeom_t *to, QBGeom_t *from) {
  to->vertexlist = from->vertexlist;
  to->surfacelist = from->surfacelist;
  to->numvert = from->numvert;
  to->numsurface = from->numsurface;
  from->vertexlist = from->surfacelist = nullptr;
  from->numvert = from->numsurface = 0;
}

QBGeom_t *qb_object_remove_geometry(QBObject *object) {
  QBGeom_t *g = new_geometry();
  g->owner = object;
  take_geometry(g, &object->geom);
  forget_mesh(object);
  return g;
}

// Needed after a move, since take_geometry leaves the owner inside each vertex as it was.
void qb_object_vertices_set_owner(QBObject *object) {
  for (listitem *l = object->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->owner = object;
}

void qb_object_surfaces_set_owner(QBObject *object) {
  for (listitem *l = object->geom.surfacelist; l; l = l->next) ((Surface *)l->data)->owner = object;
}

static void set_owners(QBObject *object) {
  qb_object_vertices_set_owner(object);
  qb_object_surfaces_set_owner(object);
  forget_mesh(object);
}

// The object should hold no mesh at this point, as the old lists are not freed. The record comes
// back empty and still belongs to the caller.
QBGeom_t *qb_object_set_geometry(QBObject *object, QBGeom_t *geometry) {
  take_geometry(&object->geom, geometry);
  set_owners(object);
  return geometry;
}

// The old mesh must come out before the new one overwrites it. With 8 vertices in `object` and 4
// in `other`, the result holds 8, `object` 4 and `other` none.
QBGeom_t *qb_object_transfer_geometry(QBObject *object, QBObject *other) {
  QBGeom_t *g = qb_object_remove_geometry(object);
  take_geometry(&object->geom, &other->geom);
  set_owners(object);
  forget_mesh(other);
  return g;
}

void qb_geometry_free(QBGeom_t *geometry) {
  if (!geometry) return;
  geom_free_lists(&geometry->surfacelist, &geometry->vertexlist);
  myfree(geometry);
}

// Here the old mesh is freed, not returned. The two objects must differ: given the same one twice,
// it ends up without a mesh.
void qb_object_replace_geometry(QBObject *object, QBObject *other) {
  geom_free_lists(&object->geom.surfacelist, &object->geom.vertexlist);
  take_geometry(&object->geom, &other->geom);
  set_owners(object);
  forget_mesh(other);
}

void qb_object_swap_geometry(QBObject *object, QBObject *other) {
  debugf("qb_object_swap_geometry %p with %p  surfacelist %p %p \n, ", (void *)object,
         (void *)other, (void *)object->geom.surfacelist, (void *)other->geom.surfacelist);
  // `keep` holds the first mesh while its place is overwritten. Swapping an object with itself
  // gives its mesh back unchanged.
  QBGeom_t keep = object->geom;
  take_geometry(&object->geom, &other->geom);
  take_geometry(&other->geom, &keep);
  set_owners(object);
  set_owners(other);
}

// A copy of a vertex record that shares nothing the original owns: the
// adjacency record and the weights stay the original's.
static Vertex *copy_vertex_record(const Vertex *v) {
  Vertex *c = new_vertex_set(v->x, v->y, v->z);
  c->flags = v->flags;
  // The copy still names the source's owner until qb_object_set_geometry or a similar call
  // rewrites it.
  c->owner = v->owner;
  c->index = v->index;
  c->joint = v->joint;
  c->selection_order = v->selection_order;
  c->proxy = v->proxy;
  c->pending = v->pending;
  return c;
}

QBGeom_t *qb_object_clone_geometry(QBObject *object) {
  QBGeom_t *g = new_geometry();
  g->owner = object;
  if (!object->geom.vertexlist) return g;
  // A big copy (an undo step's) gets a store of its own, emptied whole
  // when the copy is freed.
  size_t records = 2 * (size_t)object->geom.numvert + 10 * (size_t)object->geom.numsurface;
  // 1000 vertices and 1000 surfaces give 2000 + 10000 = 12000 records to compare with the limit.
  // The scope opens before the first vertex is copied.
  GeomScope scope(records >= GEOM_OWN_STORE_RECORDS ? geom_store_new() : nullptr);
  // The corner loop finds each copied vertex through this numbering, which is written into the
  // source object's own vertices.
  int n = vertexlist_set_index(object->geom.vertexlist);
  std::vector<Vertex *> source(n), copies(n);
  listitem *tail = nullptr;
  int i = 0;
  for (listitem *l = object->geom.vertexlist; l; l = l->next, i++) {
    source[i] = (Vertex *)l->data;
    copies[i] = copy_vertex_record(source[i]);
    tail = list_add_item_fast(&g->vertexlist, tail, copies[i]);
  }
  g->numvert = n;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    Surface *c = new_surface();
    surface_copy_properties(s, c);
    c->flags = s->flags;
    c->owner = s->owner;
    c->centre = s->centre;
    c->index = s->index;
    c->source = s->source;
    listitem *ctail = nullptr;
    for (listitem *k = s->svlist; k; k = k->next) {
      SVertex *corner = (SVertex *)k->data;
      int idx = corner->vertex->index;
      // The range test alone is not enough: a foreign vertex may carry index 3 from another list,
      // so the pointer is compared too.
      if (idx < 0 || idx >= n || source[idx] != corner->vertex) {
        std::printf("qb_object_clone_geometry: corner vertex %p is not in object %p\n",
                    (void *)corner->vertex, (void *)object);
        continue;
      }
      // The corner's edge link is not copied, as it names an edge record of the source mesh.
      SVertex *cc = new_svertex(copies[idx], corner->u, corner->v);
      cc->normal = corner->normal;
      cc->flags = corner->flags;
      ctail = list_add_item_fast(&c->svlist, ctail, cc);
      c->numvert++;
    }
    // Adding at the head reverses the surfaces: A, B, C become C, B, A, while the vertices keep
    // their order.
    list_add_item_head(&g->surfacelist, c);
    g->numsurface++;
  }
  return g;
}
