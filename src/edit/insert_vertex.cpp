// Inserting a vertex in the middle of each selected edge: the step
// "insert vertex".
#include "quib/insert_vertex.h"

#include <unordered_set>

#include "model/feedback.h"
#include "quib/edge.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"

UndoableInsertVertex::UndoableInsertVertex() {}
UndoableInsertVertex::~UndoableInsertVertex() {}

void UndoableInsertVertex::execute() {
  listitem *edges = qb_selection_get_edges(0);
  if (!edges) {
    model_message("insert vertex: no edges found");
    abort();
    return;
  }
  record_selection();
  std::unordered_set<Surface *> seen;
  listitem *surfaces = nullptr;
  for (listitem *l = edges; l; l = l->next)
    for (listitem *s = static_cast<QBEdge_t *>(l->data)->surfaces; s; s = s->next)
      if (seen.insert(static_cast<Surface *>(s->data)).second) list_add_item_head(&surfaces, s->data);
  backup_svlists(surfaces);
  listitem *made = nullptr;
  for (listitem *l = edges; l; l = l->next) {
    int created = 0;
    Vertex *v = qb_edge_insert_vertex(static_cast<QBEdge_t *>(l->data), &created);
    if (v && created) {
      list_add_item_head(&added_vertices, v);
      list_add_item_head(&made, v);
    }
  }
  for (Surface *s : seen) {
    s->flags |= SURFACE_NORMAL_DIRTY;
    if (s->owner) s->owner->flags |= OBJECT_CHANGED | OBJECT_EDGES_DIRTY | OBJECT_SUBDIV_DIRTY;
  }
  list_free(&surfaces);
  qb_edgelist_free(&edges);
  int count = list_count(made);
  if (qb_get_select_mode() == SELECT_MODE_VERTEX) qb_selection_select_vertexlist(made);
  list_free(&made);
  selected_calc_normals();
  model_feedback.redraw_all();
  model_feedback.status();
  model_message("%d new vertices inserted", count);
}

void selected_insert_vertex(void) { add_undoable("insert vertex", new UndoableInsertVertex()); }
