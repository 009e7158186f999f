// Inserting a vertex in the middle of each selected edge: the step
// "insert vertex".
#include "quib/insert_vertex.h"

#include <unordered_set>
#include <vector>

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
  // The new vertices are found by what the objects did not hold before: an
  // insertion that fails on one of an edge's surfaces may still have made
  // its vertex, and it must be taken back on undo too.
  // Owners in the order their surfaces came, so that the new vertices are
  // selected in an order that does not follow the addresses.
  std::vector<QBObject *> owners;
  {
    std::unordered_set<QBObject *> listed;
    for (listitem *l = surfaces; l; l = l->next) {
      QBObject *o = static_cast<Surface *>(l->data)->owner;
      if (listed.insert(o).second) owners.push_back(o);
    }
  }
  std::unordered_set<Vertex *> held;
  for (QBObject *o : owners)
    for (listitem *l = o->geom.vertexlist; l; l = l->next) held.insert(static_cast<Vertex *>(l->data));
  for (listitem *l = edges; l; l = l->next) {
    int created = 0;
    qb_edge_insert_vertex(static_cast<QBEdge_t *>(l->data), &created);
  }
  listitem *made = nullptr;
  for (QBObject *o : owners)
    for (listitem *l = o->geom.vertexlist; l; l = l->next)
      if (!held.count(static_cast<Vertex *>(l->data))) {
        list_add_item_head(&added_vertices, l->data);
        list_add_item_head(&made, l->data);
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
