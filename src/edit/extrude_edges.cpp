// Extruding edges: a strip of new quads on the selected edges, one quad per
// edge, lying flat on it until the user drags the new outer vertices, which
// become the selection.
#include <unordered_map>

#include "model/feedback.h"
#include "quib/edge.h"
#include "quib/edge_edit.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

UndoableExtrudeEdges::~UndoableExtrudeEdges() {}

void UndoableExtrudeEdges::execute() {
  if (qb_get_select_mode() != SELECT_MODE_VERTEX) {
    model_dialog("extrude edges: switch to Vertex select-mode first");
    abort();
    return;
  }
  listitem *edges = qb_selection_get_edges(0);
  if (!edges) {
    model_dialog("extrude edges: no edges found");
    abort();
    return;
  }
  record_selection();
  // One new vertex per original vertex, shared by the quads of the edges
  // that meet there; always a new one, never a vertex that was there before.
  std::unordered_map<Vertex *, Vertex *> outer;
  auto outer_of = [&](Vertex *v) {
    Vertex *&n = outer[v];
    if (!n) {
      Point3 p = {v->x, v->y, v->z};
      n = object_add_new_vertex_head(v->owner, &p);
      list_add_item_head(&added_vertices, n);
    }
    return n;
  };
  int count = 0, made = 0;
  for (listitem *l = edges; l; l = l->next) {
    QBEdge_t *edge = static_cast<QBEdge_t *>(l->data);
    Surface *first = edge->surfaces ? static_cast<Surface *>(edge->surfaces->data) : nullptr;
    if (!first || !first->owner) continue;
    count++;
    Vertex *a = edge->v1, *b = edge->v2;
    Surface *quad = new_surface();
    surface_copy_properties(first, quad);
    quad->type = SURFACE_POLYGON;
    for (Vertex *v : {a, outer_of(a), outer_of(b), b}) surface_add_vertex(quad, v, 0, 0);
    object_add_surface_head(first->owner, quad);
    list_add_item_head(&added_surfaces, quad);
    made++;
  }
  qb_edgelist_free(&edges);
  clear_selection();
  qb_selection_select_vertexlist(added_vertices);
  selected_calc_normals();
  model_feedback.redraw_all();
  model_feedback.status();
  model_message("Edges extruded %d, %d new surfaces created", count, made);
}

int selected_extrude_edges(void) { return add_undoable("extrude edges", new UndoableExtrudeEdges()); }
