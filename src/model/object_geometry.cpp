// Building an object's mesh and taking it apart: adding, removing and
// deleting vertices and surfaces. Functions over lists of items work in one
// pass over the object (a hash table of the listed items), so taking k items
// out of an object of n costs O(n + k).
#include <cstdint>
#include <cstdio>
#include <unordered_set>
#include <vector>

#include "model/geometry_store.h"
#include "quib/object.h"

// Edits an object's vertex and surface lists while keeping numvert and numsurface equal to the
// list lengths and pointing added items' owner at the object. Removing only unlinks an item and
// leaves its memory to the caller; deleting unlinks and frees it. Bulk removals share
// unlink_items, which takes a set of items and makes one pass over the object's list. Bulk appends
// pass the last node along from call to call, so the list is not walked again for each item.
static void geometry_changed(QBObject *object) { object->flags |= OBJECT_CHANGED; }

// ---- Adding vertices ----

static const char *null_point_message = "warning - attempt to add null point to object\n";

// Puts a vertex at the tail or the head of the object's vertex list.
static void attach_vertex(QBObject *object, Vertex *vertex, bool head) {
  // A null item is refused before the list or the count changes, so both stay in step.
  if (!vertex) {
    std::printf("%s", null_point_message);
    return;
  }
  if (head)
    list_add_item_head(&object->geom.vertexlist, vertex);
  else
    list_add_item(&object->geom.vertexlist, vertex);
  vertex->owner = object;
  object->geom.numvert++;
  geometry_changed(object);
}

void object_add_vertex(QBObject *object, Vertex *vertex) { attach_vertex(object, vertex, false); }
void object_add_vertex_head(QBObject *object, Vertex *vertex) { attach_vertex(object, vertex, true); }

// Takes the current last node and returns the new one, which the caller passes as tail next time;
// list_end gives the first. The vertex must not be null.
listitem *qb_object_add_vertex_fast(QBObject *object, Vertex *vertex, listitem *tail) {
  listitem *node = list_add_item_fast(&object->geom.vertexlist, tail, vertex);
  vertex->owner = object;
  object->geom.numvert++;
  geometry_changed(object);
  return node;
}

// Each item goes to the head, so A, B, C end up as C, B, A in front of the existing vertices.
// Repeated items are added again; object_add_vertices_unique filters them.
void object_add_vertices(QBObject *object, listitem *list) {
  for (listitem *l = list; l; l = l->next) {
    list_add_item_head(&object->geom.vertexlist, l->data);
    ((Vertex *)l->data)->owner = object;
    object->geom.numvert++;
  }
  geometry_changed(object);
}

void object_add_vertices_unique(QBObject *object, listitem *list) {
  std::unordered_set<void *> present;
  for (listitem *l = object->geom.vertexlist; l; l = l->next) present.insert(l->data);
  listitem *tail = list_end(object->geom.vertexlist);
  for (listitem *l = list; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    // insert reports true only on first sight, so repeats within the incoming list are dropped
    // too: an object with A, B given B, C, C becomes A, B, C and numvert grows by one.
    if (present.insert(v).second) {
      tail = list_add_item_fast(&object->geom.vertexlist, tail, v);
      object->geom.numvert++;
    }
    v->owner = object;
  }
  geometry_changed(object);
}

Vertex *object_add_new_vertex(QBObject *object, Point3 *point) {
  if (!point) {
    std::printf("%s", null_point_message);
    return nullptr;
  }
  Vertex *v = new_vertex_set(point->x, point->y, point->z);
  object_add_vertex(object, v);
  return v;
}

Vertex *object_add_new_vertex_head(QBObject *object, Point3 *point) {
  if (!point) {
    std::printf("warning object_add_new_vertex_head - attempt to add null point to object\n");
    return nullptr;
  }
  Vertex *v = new_vertex_set(point->x, point->y, point->z);
  object_add_vertex_head(object, v);
  return v;
}

// created may be null; otherwise it gets 0 for a reused vertex and 1 for a new one. A null point
// returns before it is written.
Vertex *object_add_new_vertex_reuse_status(QBObject *object, Point3 *point, int *created) {
  if (!point) {
    std::printf("%s", null_point_message);
    return nullptr;
  }
  Vertex *v = object_find_vertex_point(object, point);
  if (created) *created = v ? 0 : 1;
  if (v) return v;
  v = new_vertex_set(point->x, point->y, point->z);
  object_add_vertex_head(object, v);
  return v;
}

Vertex *object_add_new_vertex_reuse(QBObject *object, Point3 *point) {
  return object_add_new_vertex_reuse_status(object, point, nullptr);
}

Vertex *object_add_new_vertex_reuse_close(QBObject *object, Point3 *point) {
  if (!point) {
    std::printf("%s", null_point_message);
    return nullptr;
  }
  // This search goes first so that its match wins over one from the close search; a vertex is
  // created only when both find nothing.
  Vertex *v = object_find_vertex_point(object, point);
  if (!v) v = object_find_vertex_point_close(object, point);
  if (v) return v;
  v = new_vertex_set(point->x, point->y, point->z);
  object_add_vertex_head(object, v);
  return v;
}

// Returns the position of the first new vertex: with 8 vertices present and count 3, the result is
// 8 and the new ones take places 8 to 10. floats must hold 3 * count values.
int qb_object_add_vertices_from_float_array(QBObject *object, float *floats, int count) {
  int before = object->geom.numvert;
  listitem *tail = list_end(object->geom.vertexlist);
  for (int i = 0; i < count; i++)
    tail = qb_object_add_vertex_fast(
        object, new_vertex_set(floats[3 * i], floats[3 * i + 1], floats[3 * i + 2]), tail);
  geometry_changed(object);
  return before;
}

// ---- Adding surfaces ----

static const char *null_surface_message = "warning - attempt to add null surface to object\n";

// Puts a surface at the tail or the head of the object's surface list.
static void attach_surface(QBObject *object, Surface *surface, bool head) {
  if (!surface) {
    std::printf("%s", null_surface_message);
    return;
  }
  if (head)
    list_add_item_head(&object->geom.surfacelist, surface);
  else
    list_add_item(&object->geom.surfacelist, surface);
  surface->owner = object;
  object->geom.numsurface++;
  geometry_changed(object);
}

void object_add_surface(QBObject *object, Surface *surface) { attach_surface(object, surface, false); }
void object_add_surface_head(QBObject *object, Surface *surface) {
  attach_surface(object, surface, true);
}

listitem *object_add_surface_fast(QBObject *object, Surface *surface, listitem *tail) {
  if (!surface) {
    std::printf("%s", null_surface_message);
    // Handing back the old tail lets a caller's run of appends go on after a null surface.
    return tail;
  }
  listitem *node = list_add_item_fast(&object->geom.surfacelist, tail, surface);
  surface->owner = object;
  object->geom.numsurface++;
  geometry_changed(object);
  return node;
}

// Reverses the order of the list, as object_add_vertices does.
void object_add_surfaces(QBObject *object, listitem *list) {
  for (listitem *l = list; l; l = l->next) {
    list_add_item_head(&object->geom.surfacelist, l->data);
    ((Surface *)l->data)->owner = object;
    object->geom.numsurface++;
  }
  geometry_changed(object);
}

// Corners are added in the order a, b, c, and the newest triangle comes first in the surface list.
// Only the surface is attached to the object here; the vertices are not.
Surface *qb_object_add_triangle_uv(QBObject *object, Vertex *a, Vertex *b, Vertex *c, float ua,
                                   float va, float ub, float vb, float uc, float vc) {
  Surface *s = new_surface();
  surface_add_vertex(s, a, ua, va);
  surface_add_vertex(s, b, ub, vb);
  surface_add_vertex(s, c, uc, vc);
  object_add_surface_head(object, s);
  return s;
}

Surface *qb_object_add_triangle(QBObject *object, Vertex *a, Vertex *b, Vertex *c) {
  return qb_object_add_triangle_uv(object, a, b, c, 0, 0, 0, 0, 0, 0);
}

// ---- Removing ----

int object_remove_vertex(QBObject *object, Vertex *vertex) {
  // Count and flag change only if the vertex was in this list. Surfaces that use the vertex are
  // left as they are.
  if (!list_remove_item(&object->geom.vertexlist, vertex)) return 0;
  object->geom.numvert--;
  geometry_changed(object);
  return 1;
}

int object_remove_surface(QBObject *object, Surface *surface) {
  if (!list_remove_item(&object->geom.surfacelist, surface)) return 0;
  object->geom.numsurface--;
  geometry_changed(object);
  return 1;
}

// Unlinks from `list` every node whose item is in `items`; each unlinked
// item is passed to `taken`. Returns how many were unlinked.
template <class Set, class F>
static int unlink_items(listitem **list, const Set &items, F taken) {
  int n = 0;
  // link addresses the pointer leading to the current node, either the list head or the previous
  // node's next, so removing the first node needs no special case. After a removal link stays put,
  // since it already leads to the following node.
  for (listitem **link = list; *link;) {
    listitem *node = *link;
    if (items.count(node->data)) {
      *link = node->next;
      // The item is handed over once its node is out of the list, so taken may free it.
      taken(node->data);
      myfree(node);
      n++;
    } else {
      link = &node->next;
    }
  }
  return n;
}

// Used where items must be erased from the set during the pass, which ItemTable does not offer.
static std::unordered_set<void *> item_set(listitem *list) {
  std::unordered_set<void *> s;
  for (listitem *l = list; l; l = l->next) s.insert(l->data);
  return s;
}

// The items of a list in one flat table (open addressing, at most half
// full): no node per item, and a lookup is mostly one slot.
class ItemTable {
 public:
  explicit ItemTable(listitem *list) {
    size_t n = 0;
    for (listitem *l = list; l; l = l->next) n++;
    // A power of two lets the mask replace a modulo, and the spare half guarantees an empty slot
    // to end every probe. 5 items get 16 slots; 20 items get 64, as 32 is still below 40.
    size_t size = 16;
    while (size < 2 * n) size *= 2;
    slots.assign(size, nullptr);
    mask = size - 1;
    for (listitem *l = list; l; l = l->next) {
      // A null slot means empty, so a null item is remembered in a flag instead.
      if (!l->data) {
        has_null = true;
        continue;
      }
      for (size_t i = hash(l->data) & mask;; i = (i + 1) & mask) {
        // A repeated item finds its own slot and takes no second one.
        if (slots[i] == l->data) break;
        if (!slots[i]) {
          slots[i] = l->data;
          break;
        }
      }
    }
  }
  size_t count(const void *item) const {
    if (!item) return has_null ? 1 : 0;
    for (size_t i = hash(item) & mask;; i = (i + 1) & mask) {
      if (slots[i] == item) return 1;
      if (!slots[i]) return 0;
    }
  }

 private:
  std::vector<void *> slots;
  size_t mask = 0;
  bool has_null = false;
  // The mask keeps only low bits, and those hardly vary between aligned pointers. The
  // multiplication spreads differences upwards and the shift folds them back down.
  static size_t hash(const void *p) {
    uint64_t x = (uint64_t)(uintptr_t)p;
    x *= 0x9E3779B97F4A7C15ull;
    return (size_t)(x ^ (x >> 29));
  }
};

// numvert drops by the nodes really unlinked, so listed items the object does not hold have no
// effect. The table is filled before unlinking starts, so the object's own list may be passed.
int qb_object_remove_vertexlist(QBObject *object, listitem *list) {
  int n = unlink_items(&object->geom.vertexlist, ItemTable(list), [](void *) {});
  object->geom.numvert -= n;
  geometry_changed(object);
  return n;
}

void object_remove_surfaces(QBObject *object, listitem *list) {
  int n = unlink_items(&object->geom.surfacelist, ItemTable(list), [](void *) {});
  object->geom.numsurface -= n;
  geometry_changed(object);
}

// ---- Deleting ----

int object_delete_surface(QBObject *object, Surface *surface) {
  if (!surface) return 0;
  // Unlinking comes first, so a surface this object does not hold is reported and not freed.
  if (!object_remove_surface(object, surface)) {
    std::printf("object_delete_surface: surface %p is not in object %p - not deleted\n",
                (void *)surface, (void *)object);
    return 0;
  }
  surface_free(surface);
  return 1;
}

int qb_object_delete_surfaces(QBObject *object, listitem *list) {
  std::unordered_set<void *> wanted = item_set(list);
  int n = unlink_items(&object->geom.surfacelist, wanted, [&wanted](void *s) {
    // Each surface found leaves the set, so what remains afterwards was not in the object. Those
    // are printed by address without being read.
    wanted.erase(s);
    surface_free((Surface *)s);
  });
  object->geom.numsurface -= n;
  geometry_changed(object);
  for (void *s : wanted)
    std::printf("qb_object_delete_surfaces: surface %p is not in object %p - not deleted\n", s,
                (void *)object);
  return n;
}

void delete_surface(Surface *surface) {
  if (!surface) return;
  // An owned surface is unlinked before it is freed, or the owner's list would keep a dangling
  // pointer.
  if (surface->owner) object_remove_surface(surface->owner, surface);
  surface_free(surface);
}

void object_delete_surface_points(QBObject *object, Surface *surface) {
  std::unordered_set<void *> unused;
  // Starts with all vertices of this surface, then strikes out those that other surfaces of the
  // object use. With triangles ABC and BCD, deleting the points of ABC frees only A.
  for (listitem *c = surface->svlist; c; c = c->next) unused.insert(((SVertex *)c->data)->vertex);
  for (listitem *l = object->geom.surfacelist; l && !unused.empty(); l = l->next) {
    if (l->data == surface) continue;
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next)
      unused.erase(((SVertex *)c->data)->vertex);
  }
  if (unused.empty()) return;
  int n = unlink_items(&object->geom.vertexlist, unused, [](void *v) { vertex_free((Vertex *)v); });
  object->geom.numvert -= n;
  geometry_changed(object);
}

void object_delete_surface_and_points(QBObject *object, Surface *surface) {
  // The points go first because finding them reads the surface's corner list, which must still
  // exist.
  object_delete_surface_points(object, surface);
  object_delete_surface(object, surface);
}

// Covers the whole subtree and returns the total freed; vertices stay.
int object_delete_surfaces(QBObject *object) {
  int n = 0;
  for (listitem *l = object->geom.surfacelist; l; l = l->next, n++) surface_free((Surface *)l->data);
  list_free(&object->geom.surfacelist);
  object->geom.numsurface = 0;
  for (listitem *k = object->children; k; k = k->next) n += object_delete_surfaces((QBObject *)k->data);
  return n;
}

// Returns 0 when the object itself was deleted along with its last content, so the caller must not
// use it afterwards. In other cases, including a vertex that was not found, the result is 1.
int object_delete_vertex(QBObject *object, Vertex *vertex) {
  if (!object_remove_vertex(object, vertex)) {
    std::printf("object_delete_vertex vertex %p not found in object %p\n", (void *)vertex,
                (void *)object);
    return 1;
  }
  for (listitem **link = &object->geom.surfacelist; *link;) {
    listitem *node = *link;
    Surface *s = (Surface *)node->data;
    surface_remove_vertex(s, vertex);
    // A surface goes only when its last corner has gone; a triangle losing one of three corners
    // stays with two.
    if (!s->svlist) {
      *link = node->next;
      myfree(node);
      surface_free(s);
      object->geom.numsurface--;
    } else {
      link = &node->next;
    }
  }
  vertex_free(vertex);
  // An object with children is kept even without geometry, and the world is excluded by type and
  // by pointer.
  if (!object->geom.vertexlist && !object->geom.surfacelist && !object->children &&
      object->type != OBJECT_TYPE_WORLD && object != (QBObject *)qb_get_world()) {
    debugf("removing empty object %p \n", (void *)object);
    object_delete_actual(object, 1);
    return 0;
  }
  return 1;
}

int vertex_delete(Vertex *vertex) {
  // So 0 can mean that nothing was deleted or that the owner object went too.
  if (!vertex || !vertex->owner) return 0;
  return object_delete_vertex(vertex->owner, vertex);
}

// Empties this object only; children keep their geometry.
void qb_object_delete_all_geometry(QBObject *object) {
  geom_free_lists(&object->geom.surfacelist, &object->geom.vertexlist);
  object->geom.numvert = object->geom.numsurface = 0;
  geometry_changed(object);
}
