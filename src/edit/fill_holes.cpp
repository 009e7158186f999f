// Filling holes: each chain of boundary edges (edges of one surface) of an
// object becomes a new surface, and the step "fill holes" holds them.
#include "quib/fill_holes.h"

#include <unordered_map>
#include <vector>

#include "model/feedback.h"
#include "quib/edge.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

UndoableNewSurfaces::UndoableNewSurfaces() {}
UndoableNewSurfaces::~UndoableNewSurfaces() {}
void UndoableNewSurfaces::execute() {}

namespace {

// The boundary edges of one object in edge-list order, with the edges at
// each vertex, so that a chain finds its next edge without a search.
class Boundary {
 public:
  explicit Boundary(listitem *edges) {
    for (listitem *l = edges; l; l = l->next) {
      QBEdge_t *e = static_cast<QBEdge_t *>(l->data);
      if (e->num_surfaces != 1) continue;
      int i = (int)edges_.size();
      edges_.push_back(e);
      at_[e->v1].push_back(i);
      if (e->v2 != e->v1) at_[e->v2].push_back(i);
    }
    taken_.assign(edges_.size(), 0);
  }
  int count() const { return (int)edges_.size(); }
  QBEdge_t *edge(int i) const { return edges_[(size_t)i]; }
  void take(int i) { taken_[(size_t)i] = 1; }
  // The first edge not taken yet, or -1.
  int first_left() {
    while (next_ < (int)edges_.size() && taken_[(size_t)next_]) next_++;
    return next_ < (int)edges_.size() ? next_ : -1;
  }
  // The first edge not taken yet with the vertex as an end, or -1.
  int first_left_at(Vertex *v) {
    auto it = at_.find(v);
    if (it == at_.end()) return -1;
    std::vector<int> &list = it->second;
    size_t &start = start_[v];
    while (start < list.size() && taken_[(size_t)list[start]]) start++;
    return start < list.size() ? list[start] : -1;
  }

 private:
  std::vector<QBEdge_t *> edges_;
  std::vector<char> taken_;
  std::unordered_map<Vertex *, std::vector<int>> at_;
  std::unordered_map<Vertex *, size_t> start_;  // edges before it are all taken
  int next_ = 0;
};

}  // namespace

listitem *object_fill_holes(QBObject *object) {
  if (!object) return nullptr;
  listitem *edges = qb_object_get_edges(object);
  Boundary boundary(edges);
  listitem *made = nullptr;
  if (boundary.count() < 3) {
    model_message("%d boundary edges found.  Not enough to make a surface.", boundary.count());
  } else {
    // A chain starts at the first edge left, from its second vertex, and
    // walks from end to end: the new surface runs against the winding of
    // the surfaces around the hole.
    for (int i; (i = boundary.first_left()) >= 0;) {
      Surface *s = new_surface();
      Vertex *at = boundary.edge(i)->v2;
      while (i >= 0) {
        QBEdge_t *e = boundary.edge(i);
        Vertex *a = e->v1 == at ? e->v2 : e->v1;
        surface_add_vertex(s, a, 0.0f, 0.0f);
        boundary.take(i);
        at = a;
        i = boundary.first_left_at(a);
      }
      // A chain of one or two edges (a loose end of the mesh) encloses no
      // area: no polygon is made of it.
      if (s->numvert < 3) {
        surface_free(s);
        continue;
      }
      object_add_surface(object, s);
      list_add_item_head(&made, s);
    }
  }
  qb_edgelist_free(&edges);
  if (made) {
    object_calc_normals_force(object);
    model_feedback.redraw_all();
  }
  return made;
}

void command_fill_holes(void) {
  int mode = qb_get_select_mode();
  listitem *objects = mode == SELECT_MODE_SURFACE || mode == SELECT_MODE_VERTEX
                          ? qb_selection_get_part_selected_objects()
                          : qb_selection_get_poly_objects();
  listitem *made = nullptr;
  for (listitem *l = objects; l; l = l->next) list_append_list(&made, object_fill_holes(static_cast<QBObject *>(l->data)));
  list_free(&objects);
  int n = list_count(made);
  model_message("Holes filled: %d", n);
  if (n == 0) return;
  UndoableNewSurfaces *step = new UndoableNewSurfaces();
  step->added_surfaces = made;
  step->record_selection();
  add_undoable("fill holes", step);
}
