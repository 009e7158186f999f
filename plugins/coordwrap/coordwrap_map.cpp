/*
 * Gathers the objects behind the current selection and builds a sorted table from each base vertex
 * to the vertex that stands for it in the subdivided copy. The table has to be filled before any
 * position is asked for, because lookups search it by halves. A vertex with no entry falls back to
 * itself, so callers get a usable position either way.
 */
#include "coordwrap_map.h"

#include <algorithm>
#include <functional>

#include "quib/object.h"
#include "quib/selection.h"
#include "quib/subdivision.h"
#include "quib/vertex.h"

namespace {

bool has_subdivided_mesh(QBObject *object) {
  return qb_object_get_num_vertices(object) > 0 && qb_object_get_subdivision(object);
}

// Group and object mode: a selected object with vertices and a copy, and
// every descendant with both.
void collect_tree(QBObject *object, std::vector<QBObject *> *out) {
  if (has_subdivided_mesh(object)) out->push_back(object);
  for (listitem *l = object->children; l; l = l->next) collect_tree((QBObject *)l->data, out);
}

void add_once(QBObject *object, std::vector<QBObject *> *out) {
  if (object && std::find(out->begin(), out->end(), object) == out->end()) out->push_back(object);
}

std::vector<QBObject *> collect_objects(void) {
  std::vector<QBObject *> objects;
  const int mode = qb_get_select_mode();
  if (mode == SELECT_MODE_SURFACE || mode == SELECT_MODE_VERTEX) {
    listitem *items = mode == SELECT_MODE_SURFACE ? qb_selection_get_surfaces() : qb_selection_get_vertices();
    std::vector<QBObject *> seen;
    for (listitem *l = items; l; l = l->next) {
      QBObject *owner = mode == SELECT_MODE_SURFACE ? object_of_surface((Surface *)l->data)
                                                    : object_of_vertex((Vertex *)l->data);
      // Owners come in runs: the last one found is checked first.
      if (!objects.empty() && objects.back() == owner) continue;
      add_once(owner, &objects);
    }
    list_free(&items);
    return objects;
  }
  listitem *selected = qb_selection_get_objects();
  for (listitem *l = selected; l; l = l->next) {
    std::vector<QBObject *> tree;
    collect_tree((QBObject *)l->data, &tree);
    // An object may be selected together with one of its ancestors, so the trees can overlap;
    // counting it twice would inflate length and repeat its pairs.
    for (QBObject *o : tree) add_once(o, &objects);
  }
  list_free(&selected);
  return objects;
}

}  // namespace

void wyncoordwrap_subdiv_map(CoordwrapMap *map) {
  map->pairs.clear();
  map->length = 0;
  std::vector<QBObject *> objects = collect_objects();
  for (QBObject *o : objects) map->length += (size_t)qb_object_get_num_vertices(o);
  if (map->length == 0) return;
  for (QBObject *o : objects) {
    QBObject *copy = qb_object_get_subdivision(o);
    // Surface and vertex mode collect owners without asking for a copy. Such an object still
    // counts in length but adds no pairs.
    if (!copy) continue;
    for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      if (v->proxy) map->pairs.emplace_back(v->proxy, v);
    }
  }
  // The lookup's lower_bound needs this order. std::less gives a total order even for pointers
  // into unrelated allocations, which plain < does not promise.
  std::sort(map->pairs.begin(), map->pairs.end(),
            [](const std::pair<Vertex *, Vertex *> &a, const std::pair<Vertex *, Vertex *> &b) {
              return std::less<Vertex *>()(a.first, b.first);
            });
}

Vertex *wyncoordwrap_subdiv_lookup(const CoordwrapMap &map, Vertex *base) {
  auto it = std::lower_bound(map.pairs.begin(), map.pairs.end(), base,
                             [](const std::pair<Vertex *, Vertex *> &p, Vertex *key) {
                               return std::less<Vertex *>()(p.first, key);
                             });
  // lower_bound stops at the first key not below base, which may be another vertex: with keys A
  // and C, a search for B stops at C and returns B itself.
  return it != map.pairs.end() && it->first == base ? it->second : base;
}

Point3 CoordwrapMap::position(Vertex *base) const {
  Vertex *v = use_subdivision ? wyncoordwrap_subdiv_lookup(*this, base) : base;
  return {v->x, v->y, v->z};
}
