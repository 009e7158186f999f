// Walking the corners of a surface: the corner after or before a vertex's
// first corner, and whether two vertices are neighbours.
#include "quib/edge_edit.h"

#include "quib/vertex.h"

namespace {

// Finds neighbouring corners by walking a surface's corner list and comparing pointers. The
// lookups answer null when nothing matches, and this helper likewise turns a null node into a null
// corner.
SVertex *corner_at(listitem *node) { return node ? static_cast<SVertex *>(node->data) : nullptr; }

// A vertex used by several corners is found at its first: in A, B, A, C the corner after A is
// therefore B. The surface must not be null.
listitem *first_node_at(Surface *surface, Vertex *vertex) {
  for (listitem *l = surface->svlist; l; l = l->next)
    if (corner_at(l)->vertex == vertex) return l;
  return nullptr;
}

}  // namespace

SVertex *surface_get_next_svertex(Surface *surface, Vertex *vertex) {
  listitem *node = surface ? first_node_at(surface, vertex) : nullptr;
  if (!node) return nullptr;
  if (node->next) return corner_at(node->next);
  // At the last corner a closed surface wraps round to the first, while a SURFACE_LINE ends there.
  return surface->type == SURFACE_LINE ? nullptr : corner_at(surface->svlist);
}

SVertex *surface_get_previous_svertex(Surface *surface, Vertex *vertex) {
  if (!surface) return nullptr;
  listitem *previous = nullptr;
  for (listitem *l = surface->svlist; l; previous = l, l = l->next) {
    if (corner_at(l)->vertex != vertex) continue;
    if (previous) return corner_at(previous);
    listitem *last = l;
    while (last->next) last = last->next;
    return corner_at(last);
  }
  return nullptr;
}

SVertex *surface_get_svertex_after(Surface *surface, SVertex *corner) {
  if (!surface) return nullptr;
  for (listitem *l = surface->svlist; l; l = l->next) {
    // Matches the corner itself, not its vertex, so repeated vertices are told apart.
    if (l->data != corner) continue;
    return corner_at(l->next ? l->next : surface->svlist);
  }
  return nullptr;
}

int surface_has_adjacent_vertices(Surface *surface, Vertex *a, Vertex *b) {
  SVertex *next = surface_get_next_svertex(surface, a);
  SVertex *previous = surface_get_previous_svertex(surface, a);
  return (next && next->vertex == b) || (previous && previous->vertex == b);
}
