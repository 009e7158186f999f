// Merging adjacent selected surfaces into one polygon along their outline:
// the step "combine surfaces". Every look-up goes through hash tables built
// once from the selection's edges, so the work grows with the number of
// surfaces combined (plus one pass over the object's surfaces to see which
// vertices other surfaces still use).
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/edge.h"
#include "quib/surface_tools.h"
#include "quib/vertex.h"

UndoableCombineSurfaces::UndoableCombineSurfaces() = default;
UndoableCombineSurfaces::~UndoableCombineSurfaces() = default;

namespace {

// A corner count must fit the surface's counter.
const size_t max_corners = 65535;

struct CombineInput {
  std::vector<QBEdge_t *> edges;
  std::vector<Vertex *> vertices;  // ends of the edges, once each
  std::vector<Surface *> surfaces; // surfaces of the edges, once each, first seen first
};

// Fills the input; the collected surfaces keep their scratch mark (the
// caller clears it with clear_marks), the vertices' marks are cleared.
void collect(listitem *edges, CombineInput &in) {
  for (listitem *l = edges; l; l = l->next) {
    QBEdge_t *e = static_cast<QBEdge_t *>(l->data);
    in.edges.push_back(e);
    for (Vertex *v : {e->v1, e->v2})
      if (!(v->flags & VERTEX_MARKED)) {
        v->flags |= VERTEX_MARKED;
        in.vertices.push_back(v);
      }
    for (listitem *n = e->surfaces; n; n = n->next) {
      Surface *s = static_cast<Surface *>(n->data);
      if (s->flags & SURFACE_MARKED) continue;
      s->flags |= SURFACE_MARKED;
      in.surfaces.push_back(s);
    }
  }
  for (Vertex *v : in.vertices) v->flags &= ~VERTEX_MARKED;
}

void clear_marks(const CombineInput &in) {
  for (Surface *s : in.surfaces) s->flags &= ~SURFACE_MARKED;
}

// True when every surface is reached from the first across shared edges:
// the surfaces (numbered through their index slot) joined edge by edge.
bool all_adjacent(const CombineInput &in) {
  std::vector<int> root(in.surfaces.size());
  for (size_t i = 0; i < in.surfaces.size(); i++) {
    root[i] = (int)i;
    in.surfaces[i]->index = (int)i;
  }
  auto find = [&](int i) {
    while (root[(size_t)i] != i) i = root[(size_t)i] = root[(size_t)root[(size_t)i]];
    return i;
  };
  size_t groups = in.surfaces.size();
  for (QBEdge_t *e : in.edges) {
    if (!e->surfaces) continue;
    const int first = find(static_cast<Surface *>(e->surfaces->data)->index);
    for (listitem *n = e->surfaces->next; n; n = n->next) {
      const int other = find(static_cast<Surface *>(n->data)->index);
      if (other == first) continue;
      root[(size_t)other] = first;
      groups--;
    }
  }
  return groups == 1;
}

SVertex *corner_at(Surface *s, Vertex *v) { return surface_get_svertex(s, v); }

void add_corner_from(Surface *target, Vertex *v, QBEdge_t *through) {
  Surface *from = static_cast<Surface *>(through->surfaces->data);
  SVertex *c = corner_at(from, v);
  surface_add_vertex(target, v, c ? c->u : 0, c ? c->v : 0);
}

// Walks the outline from its first edge. Returns null after telling the
// user when the outline is not one simple loop.
Surface *walk_outline(const std::vector<QBEdge_t *> &outline) {
  std::unordered_map<Vertex *, std::vector<QBEdge_t *>> at;
  for (QBEdge_t *e : outline)
    if (e->v1 != e->v2) {
      at[e->v1].push_back(e);
      at[e->v2].push_back(e);
    }
  QBEdge_t *edge = outline.front();
  Surface *polygon = new_surface();
  surface_copy_properties(static_cast<Surface *>(edge->surfaces->data), polygon);
  Vertex *current = edge->v2;
  add_corner_from(polygon, current, edge);
  const char *fault = nullptr;
  while (polygon->numvert < outline.size()) {
    QBEdge_t *next = nullptr;
    int candidates = 0;
    for (QBEdge_t *e : at[current])
      if (e != edge) {
        next = e;
        candidates++;
      }
    if (candidates == 0) {
      std::printf("failed to get next edge from vertex %p\n", (void *)current);
      fault = "combine: surfaces must share edges.";
      break;
    }
    if (candidates > 1) {
      fault = "combine: surfaces must share edges";
      break;
    }
    if (next == outline.front()) {
      // Back at the start with outline edges left over: the outline is more
      // than one loop (a hole, or islands joined only at a corner).
      fault = "combine surfaces: the outline of the surfaces must be one loop without holes";
      break;
    }
    edge = next;
    current = edge->v1 == current ? edge->v2 : edge->v1;
    add_corner_from(polygon, current, edge);
  }
  if (fault) {
    std::printf("too many connections to vertex\n");
    model_dialog("%s", fault);
    surface_free(polygon);
    return nullptr;
  }
  return polygon;
}

}  // namespace

void UndoableCombineSurfaces::execute() {
  record_selection();
  model_message("finding edges");
  listitem *edges = qb_selection_get_edges(1);
  if (!edges) {
    model_dialog("combine surfaces: no edges found\nSelect two or more surfaces that share one or more edges\n");
    abort();
    return;
  }
  CombineInput in;
  collect(edges, in);
  const char *refusal = nullptr;
  std::vector<QBEdge_t *> outline;
  if (in.surfaces.size() < 2) {
    refusal = "Combine surfaces: select two or more adjacent surfaces";
  } else {
    for (Surface *s : in.surfaces)
      if (s->owner != in.surfaces.front()->owner)
        refusal =
            "Combine surfaces: surfaces must be in the same object.\n(use Object->Merge to create a single object or "
            "use Surface->Cut-away)";
  }
  if (!refusal && !all_adjacent(in))
    refusal = "combine surfaces: all surfaces must be adjacent (with vertices shared between surfaces)";
  if (!refusal) {
    for (QBEdge_t *e : in.edges)
      if (e->num_surfaces < 2) outline.push_back(e);
    if (outline.empty()) refusal = "combine surfaces: no outside edges were found";
    else if (outline.size() > max_corners)
      refusal = "combine surfaces: the outline has more corners than one surface can hold";
  }
  if (refusal) {
    model_dialog("%s", refusal);
    clear_marks(in);
    qb_edgelist_free(&edges);
    abort();
    return;
  }
  model_message("combining");
  Surface *polygon = walk_outline(outline);
  qb_edgelist_free(&edges);
  if (!polygon) {
    clear_marks(in);
    abort();
    return;
  }
  QBObject *object = in.surfaces.front()->owner;
  clear_selection();
  object_add_surface_head(object, polygon);
  // A collected vertex leaves the object when no surface outside the
  // combined ones (the new polygon included) still has a corner at it.
  // The kept ones get the scratch mark for the time of the pass.
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    if (s->flags & SURFACE_MARKED) continue;
    for (listitem *c = s->svlist; c; c = c->next) static_cast<SVertex *>(c->data)->vertex->flags |= VERTEX_MARKED;
  }
  for (Vertex *v : in.vertices)
    if (!(v->flags & VERTEX_MARKED)) list_add_item_head(&removed_vertices, v);
  for (listitem *l = object->geom.surfacelist; l; l = l->next)
    for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next)
      static_cast<SVertex *>(c->data)->vertex->flags &= ~VERTEX_MARKED;
  clear_marks(in);
  for (Surface *s : in.surfaces) list_add_item_head(&removed_surfaces, s);
  list_add_item_head(&added_surfaces, polygon);
  qb_object_remove_vertexlist(object, removed_vertices);
  object_remove_surfaces(object, removed_surfaces);
  for (listitem *c = polygon->svlist; c; c = c->next) static_cast<SVertex *>(c->data)->vertex->flags |= VERTEX_NORMALS_DIRTY;
  object->flags |= OBJECT_CHANGED | OBJECT_EDGES_DIRTY;
  qb_selection_select_by_surface(polygon);
  selected_calc_normals_force();
  model_message("combining done");
  edit_refresh_views();
}

int selected_combine_surfaces(void) { return add_undoable("combine surfaces", new UndoableCombineSurfaces()); }
