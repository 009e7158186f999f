// Edges of objects and of surface arrays, built by hashing vertex pairs;
// the object's cached edge array; the per-vertex adjacency records.
#include <cstdio>

#include "model/edges/edge_table.h"
#include "quib/edge.h"
#include "quib/object.h"
#include "quib/vertex.h"

QBEdge_t *new_edge(Surface *surface, Vertex *v1, Vertex *v2) {
  QBEdge_t *edge = (QBEdge_t *)myalloc((int)sizeof(QBEdge_t));
  edge->v1 = v1;
  edge->v2 = v2;
  edge->num_surfaces = 1;
  edge->surfaces = nullptr;
  list_add_item_head(&edge->surfaces, surface);
  edge->edge_point = nullptr;
  return edge;
}

listitem *qb_edge_add_surface(QBEdge_t *edge, Surface *surface) {
  listitem *node = list_add_item_unique(&edge->surfaces, surface);
  if (node) edge->num_surfaces++;
  return node;
}

void qb_edge_free(QBEdge_t *edge) {
  if (!edge) return;
  list_free(&edge->surfaces);
  myfree(edge);
}

// No corner may keep a link to an edge that is gone. A corner linked to the
// edge is one of its surfaces' corners (the edge starts there); every corner
// of each of those surfaces is looked at, since a surface may have changed
// since the set was built (a corner put in front, part of the set freed
// before the rest). Only the link is compared, never followed.
void edge_unlink_corners(const QBEdge_t *edge) {
  for (listitem *l = edge->surfaces; l; l = l->next)
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
      SVertex *corner = (SVertex *)c->data;
      if (corner->edge == edge) corner->edge = nullptr;
    }
}

void edge_cache_free(QBArray *edges) {
  if (!edges) return;
  for (void **p = edges->begin; p != edges->end; ++p) qb_edge_free((QBEdge_t *)*p);
  qb_array_free(edges);
}

void qb_edgearray_free(QBArray *edges) {
  if (!edges) return;
  for (void **p = edges->begin; p != edges->end; ++p) edge_unlink_corners((QBEdge_t *)*p);
  edge_cache_free(edges);
}

Vertex *qb_edge_insert_vertex(QBEdge_t *edge, int *created) {
  *created = 0;
  Vertex *vertex = nullptr;
  for (listitem *l = edge->surfaces; l; l = l->next) {
    int made = 0;
    vertex = surface_insert_vertex((Surface *)l->data, edge->v1, edge->v2, &made);
    if (!vertex) {
      *created = 0;
      return nullptr;
    }
    if (made) *created = 1;
  }
  return vertex;
}

namespace {

bool is_open_line(const Surface *s) { return (s->type & SURFACE_FILE_TYPE_MASK) == SURFACE_LINE; }

// Every pair of successive corners goes through the table; the edge that
// starts at a corner is written into it. The last corner of an open line
// starts none: it gets no edge (not one left over from an older table).
// Without `link`, the corners are left as they are (a set that is only
// counted and freed again).
void scan_surface(EdgeTable &table, Surface *s, bool link = true) {
  listitem *first = s->svlist;
  for (listitem *l = first; l; l = l->next) {
    SVertex *c = (SVertex *)l->data;
    listitem *next = l->next;
    if (!next) {
      if (is_open_line(s)) {
        if (link) c->edge = nullptr;
        break;
      }
      next = first;
    }
    QBEdge_t *e = table.add_edge(s, c->vertex, ((SVertex *)next->data)->vertex);
    if (link) c->edge = e;
  }
}

void scan_object(EdgeTable &table, QBObject *object, bool link = true) {
  for (listitem *l = object->geom.surfacelist; l; l = l->next) scan_surface(table, (Surface *)l->data, link);
}

QBVertexAdjacency *new_adjacency() {
  QBVertexAdjacency *a = (QBVertexAdjacency *)myalloc((int)sizeof(QBVertexAdjacency));
  qb_array_init(&a->surfaces, 4);
  qb_array_init(&a->edges, 4);
  return a;
}

void free_adjacency(Vertex *v) {
  if (!v->adjacency) return;
  qb_array_release(&v->adjacency->surfaces);
  qb_array_release(&v->adjacency->edges);
  myfree(v->adjacency);
  v->adjacency = nullptr;
}

// A corner whose vertex is not in the object's list has no record yet.
QBVertexAdjacency *adjacency_of(Vertex *v) {
  if (!v->adjacency) v->adjacency = new_adjacency();
  return v->adjacency;
}

}  // namespace

listitem *qb_object_get_edges(QBObject *object) {
  EdgeTable table(object->geom.numvert + object->geom.numsurface + 2);
  scan_object(table, object);
  listitem *list = nullptr;
  table.prepend_to_list(&list);
  return list;
}

QBArray *qb_object_get_edge_array(QBObject *object) {
  EdgeTable table(object->geom.numvert + object->geom.numsurface - 2);
  scan_object(table, object);
  return table.to_array();
}

listitem *qb_surfaces_get_edges(QBArray *surfaces) {
  EdgeTable table(3 * qb_array_count(surfaces));
  for (void **p = surfaces->begin; p != surfaces->end; ++p) scan_surface(table, (Surface *)*p);
  listitem *list = nullptr;
  table.prepend_to_list(&list);
  return list;
}

QBArray *qb_object_get_edges_and_subdiv_info(QBObject *object) {
  for (listitem *l = object->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    free_adjacency(v);
    v->adjacency = new_adjacency();
    v->flags |= VERTEX_BOUNDARY;
    v->index = 0;
    v->scratch = nullptr;
  }
  EdgeTable table(object->geom.numvert + object->geom.numsurface - 2);
  QBEdge_t *last_added = nullptr;
  for (listitem *sl = object->geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    listitem *first = s->svlist;
    for (listitem *l = first; l; l = l->next) {
      SVertex *c = (SVertex *)l->data;
      Vertex *a = c->vertex;
      qb_array_append(&adjacency_of(a)->surfaces, s);
      listitem *next = l->next;
      if (!next) {
        if (is_open_line(s)) {
          c->edge = last_added;
          break;
        }
        next = first;
      }
      Vertex *b = ((SVertex *)next->data)->vertex;
      bool created = false;
      QBEdge_t *e = table.add_edge(s, a, b, &created);
      c->edge = last_added = e;
      if (created) {
        qb_array_append_unique(&adjacency_of(a)->edges, e);
        qb_array_append_unique(&adjacency_of(b)->edges, e);
      } else if (e->num_surfaces >= 2) {
        a->flags &= ~VERTEX_BOUNDARY;
        b->flags &= ~VERTEX_BOUNDARY;
      }
    }
  }
  return table.to_array();
}

int qb_object_is_closed(QBObject *object) {
  // Counted only: the corners keep the links they had (to the object's
  // cached edges, say).
  EdgeTable table(object->geom.numvert + object->geom.numsurface - 2);
  scan_object(table, object, false);
  QBArray *edges = table.to_array();
  int closed = 1;
  for (void **p = edges->begin; p != edges->end; ++p)
    if (((QBEdge_t *)*p)->num_surfaces < 2) closed = 0;
  qb_edgearray_free(edges);
  return closed;
}

QBArray *QBObject::get_edges() {
  if (flags & OBJECT_EDGES_DIRTY) {
    edge_cache_free(edges);
    edges = qb_object_get_edge_array(this);
    flags &= ~OBJECT_EDGES_DIRTY;
  }
  return edges;
}

void QBObject::set_vertex_subdiv_data() {
  for (listitem *l = geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    free_adjacency(v);
    v->adjacency = new_adjacency();
    v->flags |= VERTEX_BOUNDARY;
    v->index = 0;
  }
  printf("QBObject::set_vertex_subdiv_data needs fixing\n");
}

void QBObject::free_vertex_subdiv_data() {
  for (listitem *l = geom.vertexlist; l; l = l->next) free_adjacency((Vertex *)l->data);
}

void test(void) { printf("test\n"); }
