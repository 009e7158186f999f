// Seam marks on vertices for unwrapping (`vertices_set_uv_seam`) and their
// undo step.
#include "model/feedback.h"
#include "quib/lscm.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

// Keeps each vertex's seam mark as one bit of its flags and makes changes to it undoable. The step
// reads the marks when it is constructed, so the command builds it before touching a bit and sets
// the marks itself, leaving execute empty. Undo notes the current marks before it puts the old
// ones back, and redo replays what undo noted.
void set_seam(Vertex *v, int flag) {
  if (flag)
    v->flags |= VERTEX_SEAM;
  else
    v->flags &= ~VERTEX_SEAM;
}

}  // namespace

UndoableVertexSeams::UndoableVertexSeams(listitem *vertices) {
  for (listitem *l = vertices; l; l = l->next) {
    Vertex *v = static_cast<Vertex *>(l->data);
    before[v] = (v->flags & VERTEX_SEAM) ? 1 : 0;
  }
}

UndoableVertexSeams::~UndoableVertexSeams() = default;

void UndoableVertexSeams::execute() {}

void UndoableVertexSeams::undo() {
  after.clear();
  for (auto &[v, flag] : before) {
    after[v] = (v->flags & VERTEX_SEAM) ? 1 : 0;
    set_seam(v, flag);
  }
  model_feedback.redraw_all();
}

void UndoableVertexSeams::redo() {
  for (auto &[v, flag] : after) set_seam(v, flag);
  model_feedback.redraw_all();
}

void selected_vertices_set_uv_seam(int flag) {
  listitem *vertices = qb_selection_get_vertices_all();
  int n = list_count(vertices);
  // Only the low bit of flag counts, so 2 clears the marks just as 0 does.
  if (vertices && add_undoable("set seams", new UndoableVertexSeams(vertices)))
    for (listitem *l = vertices; l; l = l->next) set_seam(static_cast<Vertex *>(l->data), flag & 1);
  list_free(&vertices);
  model_message("seams set on %d vertices", n);
  model_feedback.redraw_all();
}
