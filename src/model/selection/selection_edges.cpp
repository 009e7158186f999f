// The edges that the selection covers, object by object, and the selected
// edges of an edge list. These builders leave the corners' edge fields
// alone: the edges they hand out are the caller's alone.
#include <vector>

#include "model/edges/edge_table.h"
#include "model/selection/selection_walk.h"
#include "quib/edge.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

bool surface_is_marked(const Surface *s) { return (s->flags & SURFACE_MARKED) != 0; }

// Every pair of successive corners (no closing pair on an open line) that
// `take` accepts goes into the table.
template <typename Take>
void scan_pairs(EdgeTable &table, Surface *s, Take &&take) {
  listitem *first = s->svlist;
  for (listitem *l = first; l; l = l->next) {
    listitem *next = l->next;
    if (!next) {
      if ((s->type & SURFACE_FILE_TYPE_MASK) == SURFACE_LINE) break;
      next = first;
    }
    Vertex *a = static_cast<SVertex *>(l->data)->vertex;
    Vertex *b = static_cast<SVertex *>(next->data)->vertex;
    if (take(s, a, b)) table.add_edge(s, a, b);
  }
}

template <typename Take>
void scan_all(EdgeTable &table, QBObject *object, Take &&take) {
  for (listitem *l = object->geom.surfacelist; l; l = l->next) scan_pairs(table, static_cast<Surface *>(l->data), take);
}

// Vertex mode, whole surfaces only: marks the surfaces all of whose corner
// vertices are selected, and their vertices (everything else of the object
// cleared).
void mark_wholly_selected_surfaces(QBObject *object) {
  for (listitem *l = object->geom.vertexlist; l; l = l->next) vertex_set_mark(static_cast<Vertex *>(l->data), 0);
  for (listitem *l = object->geom.surfacelist; l; l = l->next) static_cast<Surface *>(l->data)->flags &= ~SURFACE_MARKED;
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    bool whole = true;
    for (listitem *c = s->svlist; c && whole; c = c->next)
      whole = vertex_is_selected(static_cast<SVertex *>(c->data)->vertex);
    if (!whole) continue;
    s->flags |= SURFACE_MARKED;
    for (listitem *c = s->svlist; c; c = c->next) vertex_set_mark(static_cast<SVertex *>(c->data)->vertex, 1);
  }
}

// The object's own vertices marked exactly where a selected surface uses them.
void mark_vertices_of_selected_surfaces_only(QBObject *object) {
  for (listitem *l = object->geom.vertexlist; l; l = l->next) vertex_set_mark(static_cast<Vertex *>(l->data), 0);
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    if (!surface_is_selected(s)) continue;
    for (listitem *c = s->svlist; c; c = c->next) vertex_set_mark(static_cast<SVertex *>(c->data)->vertex, 1);
  }
}

bool any_pair(Surface *, Vertex *, Vertex *) { return true; }

// The edges of the selection edge list that pass the filter, in reverse
// order; the others are freed.
template <typename Keep>
listitem *selection_edges_filtered(Keep &&keep) {
  listitem *all = qb_selection_get_edges(1);
  listitem *kept = nullptr;
  for (listitem *l = all; l; l = l->next) {
    QBEdge_t *e = static_cast<QBEdge_t *>(l->data);
    if (keep(e))
      list_add_item_head(&kept, e);
    else
      qb_edge_free(e);
  }
  list_free(&all);
  return kept;
}

// The covered edges of one object as a new block, ordered as
// qb_object_get_edges orders its list.
listitem *selected_edges_block(QBObject *object, int flag) {
  EdgeTable table(object->geom.numvert + object->geom.numsurface + 2);
  switch (qb_get_select_mode()) {
    case SELECT_MODE_VERTEX:
      if (flag) {
        mark_wholly_selected_surfaces(object);
        for (listitem *l = object->geom.surfacelist; l; l = l->next) {
          Surface *s = static_cast<Surface *>(l->data);
          if (!surface_is_marked(s)) continue;
          scan_pairs(table, s, [](Surface *, Vertex *a, Vertex *b) { return vertex_is_marked(a) && vertex_is_marked(b); });
        }
      } else {
        scan_all(table, object,
                 [](Surface *, Vertex *a, Vertex *b) { return vertex_is_selected(a) && vertex_is_selected(b); });
      }
      break;
    case SELECT_MODE_SURFACE:
      if (flag) {
        scan_all(table, object, [](Surface *s, Vertex *, Vertex *) { return surface_is_selected(s); });
      } else {
        // An unselected neighbour sharing an edge joins that edge.
        mark_vertices_of_selected_surfaces_only(object);
        scan_all(table, object,
                 [](Surface *, Vertex *a, Vertex *b) { return vertex_is_marked(a) && vertex_is_marked(b); });
      }
      break;
    case SELECT_MODE_OBJECT:
      if (object_is_selected_flag(object)) scan_all(table, object, any_pair);
      break;
    case SELECT_MODE_GROUP: {
      QBObject *top = object_top_ancestor(object);
      if (top && object_is_selected_flag(top)) scan_all(table, object, any_pair);
      break;
    }
    default:
      break;
  }
  listitem *block = nullptr;
  table.prepend_to_list(&block);
  return block;
}

}  // namespace

void qb_object_get_selected_edges(QBObject *object, int flag, listitem **list) {
  if (!object || !list) return;
  list_append_list(list, selected_edges_block(object, flag));
}

listitem *qb_selection_get_edges(int flag) {
  // Objects first, then their edges: the walk must not see the list grow.
  std::vector<QBObject *> objects;
  walk_tree(qb_get_world(), [&](QBObject *o) { objects.push_back(o); });
  // Blocks prepended from the last object back, so the list runs in walk
  // order without walking it once per object.
  listitem *edges = nullptr;
  for (auto it = objects.rbegin(); it != objects.rend(); ++it)
    list_prepend_list(&edges, selected_edges_block(*it, flag));
  return edges;
}

listitem *qb_selection_get_edges_external(void) {
  return selection_edges_filtered([](QBEdge_t *e) { return e->num_surfaces < 2; });
}

listitem *qb_selection_get_edges_internal(void) {
  return selection_edges_filtered([](QBEdge_t *e) { return e->num_surfaces >= 2; });
}

listitem *qb_edgelist_find_selected_edges(listitem *edges) {
  listitem *found = nullptr;
  int mode = qb_get_select_mode();
  for (listitem *l = edges; l; l = l->next) {
    QBEdge_t *e = static_cast<QBEdge_t *>(l->data);
    bool take = false;
    if (mode == SELECT_MODE_VERTEX) {
      take = vertex_is_selected(e->v1) && vertex_is_selected(e->v2);
    } else if (mode == SELECT_MODE_SURFACE) {
      for (listitem *s = e->surfaces; s && !take; s = s->next) take = surface_is_selected(static_cast<Surface *>(s->data));
    }
    if (take) list_add_item_head(&found, e);
  }
  return found;
}
