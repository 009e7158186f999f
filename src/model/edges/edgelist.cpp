// Queries over lists of edges. Results are new lists; the edges stay the
// caller's.
#include <cstdio>
#include <unordered_set>

#include "model/edges/edge_table.h"
#include "quib/edge.h"

// The corners linked to each edge are unlinked before it goes.
void qb_edgelist_free(listitem **edges) {
  for (listitem *l = *edges; l; l = l->next) {
    edge_unlink_corners((QBEdge_t *)l->data);
    qb_edge_free((QBEdge_t *)l->data);
  }
  list_free(edges);
}

static bool edge_has_surface(const QBEdge_t *e, const Surface *s) {
  for (listitem *l = e->surfaces; l; l = l->next)
    if (l->data == s) return true;
  return false;
}

listitem *qb_edgelist_get_by_surface(listitem *edges, Surface *surface) {
  listitem *result = nullptr, *tail = nullptr;
  for (listitem *l = edges; l; l = l->next)
    if (edge_has_surface((QBEdge_t *)l->data, surface)) tail = list_add_item_fast(&result, tail, l->data);
  return result;
}

QBEdge_t *qb_edgelist_get_by_vertices(listitem *edges, Vertex *a, Vertex *b) {
  for (listitem *l = edges; l; l = l->next) {
    QBEdge_t *e = (QBEdge_t *)l->data;
    if ((e->v1 == a && e->v2 == b) || (e->v1 == b && e->v2 == a)) return e;
  }
  return nullptr;
}

listitem *qb_edgelist_get_connected(listitem *edges, QBEdge_t *edge, Vertex *vertex) {
  listitem *result = nullptr, *tail = nullptr;
  for (listitem *l = edges; l; l = l->next) {
    QBEdge_t *e = (QBEdge_t *)l->data;
    if (e != edge && ((e->v1 == vertex) != (e->v2 == vertex))) tail = list_add_item_fast(&result, tail, e);
  }
  return result;
}

listitem *qb_edgelist_get_edges_with_vertex(listitem *edges, Vertex *vertex) {
  listitem *result = nullptr, *tail = nullptr;
  for (listitem *l = edges; l; l = l->next) {
    QBEdge_t *e = (QBEdge_t *)l->data;
    if (e->v1 == vertex || e->v2 == vertex) tail = list_add_item_fast(&result, tail, e);
  }
  return result;
}

// Each surface once, in the order first met; a table of those met keeps
// this linear (a list search per surface took ~10 s at 10^5 quads).
listitem *qb_edgelist_get_surfaces(listitem *edges) {
  listitem *result = nullptr, *tail = nullptr;
  std::unordered_set<void *> met;
  for (listitem *l = edges; l; l = l->next)
    for (listitem *s = ((QBEdge_t *)l->data)->surfaces; s; s = s->next)
      if (met.insert(s->data).second) tail = list_add_item_fast(&result, tail, s->data);
  return result;
}

// Depth first: each newly reached surface is explored before the scan of
// the current one goes on.
static void collect_connected(listitem *edges, Surface *current, listitem **result) {
  for (listitem *l = edges; l; l = l->next) {
    QBEdge_t *e = (QBEdge_t *)l->data;
    if (!edge_has_surface(e, current)) continue;
    for (listitem *s = e->surfaces; s; s = s->next)
      if (list_add_item_unique(result, s->data)) collect_connected(edges, (Surface *)s->data, result);
  }
}

listitem *qb_edgelist_get_connected_surfaces(listitem *edges, Surface *surface) {
  listitem *result = nullptr;
  list_add_item(&result, surface);
  collect_connected(edges, surface, &result);
  return result;
}

// One pass, unlinking each removed node where it stands.
static listitem *remove_edges_where(listitem **edges, bool external) {
  listitem **link = edges;
  while (*link) {
    listitem *node = *link;
    QBEdge_t *e = (QBEdge_t *)node->data;
    if ((e->num_surfaces < 2) == external) {
      *link = node->next;
      myfree(node);
      edge_unlink_corners(e);
      qb_edge_free(e);
    } else {
      link = &node->next;
    }
  }
  return *edges;
}

listitem *qb_edgelist_remove_external_edges(listitem **edges) { return remove_edges_where(edges, true); }

listitem *qb_edgelist_remove_internal_edges(listitem **edges) { return remove_edges_where(edges, false); }

void qb_edgelist_print(listitem *edges) {
  printf("edges%d\n", list_count(edges));
  int i = 0;
  for (listitem *l = edges; l; l = l->next, i++) {
    QBEdge_t *e = (QBEdge_t *)l->data;
    printf("edge %d  v1 %p  v2 %p  connected surf %d: ", i, (void *)e->v1, (void *)e->v2, e->num_surfaces);
    for (listitem *s = e->surfaces; s; s = s->next) printf("%p; ", s->data);
    printf("\n");
  }
}
