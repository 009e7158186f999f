// Splitting surfaces between two selected corners: the step "slice surface".
#include "quib/slice.h"

#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/surface_centre.h"

namespace {

// Cuts surfaces in two along the line between a pair of selected corners. execute() works in two
// passes: the first checks the touched surfaces and collects the cuts, the second replaces each
// cut surface with two new ones built by part(). Keeping the passes apart means that one
// unsuitable surface refuses the whole step before any surface has been changed. The old and new
// surfaces go into removed_surfaces and added_surfaces, and normals are recalculated once the
// cutting is done.
const char *const refusal =
    "slice-surface: ensure that two vertices are selected in each surface.  Each pair of vertices must not be "
    "adjacent in each surface.";

// Corners from index `from` forward (wrapping) to index `to`, both included.
Surface *part(Surface *s, const std::vector<SVertex *> &corners, size_t from, size_t to) {
  Surface *n = new_surface();
  surface_copy_properties(s, n);
  // The end test comes after the corner is added, so `to` is included even when the walk wraps.
  // With 5 corners, 1 to 3 gives 1, 2, 3 and 3 to 1 gives 3, 4, 0, 1: both halves hold the two cut
  // corners.
  for (size_t i = from;; i = (i + 1) % corners.size()) {
    surface_add_vertex(n, corners[i]->vertex, corners[i]->u, corners[i]->v);
    if (i == to) break;
  }
  return n;
}

}  // namespace

UndoableSliceSurfaces::UndoableSliceSurfaces() {}
UndoableSliceSurfaces::~UndoableSliceSurfaces() {}

void UndoableSliceSurfaces::execute() {
  record_selection();
  listitem *touched = qb_selection_get_part_selected_surfaces();
  if (!touched) {
    model_dialog("slice-surface: select two vertices in each surface to define where the surface will be split");
    abort();
    return;
  }
  listitem *selected = qb_selection_get_vertices();
  std::unordered_map<Vertex *, int> rank;
  int r = 0;
  // emplace keeps the first rank if a vertex is listed again.
  for (listitem *l = selected; l; l = l->next) rank.emplace(static_cast<Vertex *>(l->data), r++);
  list_free(&selected);

  struct Split {
    Surface *surface;
    size_t p, q;  // corner indexes of the two selected vertices, p first in the selection list
  };
  std::vector<Split> splits;
  std::vector<SVertex *> corners;
  bool refused = false;
  for (listitem *l = touched; l && !refused; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    if (s->numvert < 3) {
      refused = true;
      break;
    }
    std::vector<size_t> at;  // corners at selected vertices, each vertex once
    std::vector<Vertex *> seen;
    size_t i = 0;
    // i advances on skipped corners too, so at[k] is the true corner index of seen[k].
    for (listitem *c = s->svlist; c; c = c->next, i++) {
      Vertex *v = static_cast<SVertex *>(c->data)->vertex;
      if (!rank.count(v)) continue;
      bool again = false;
      for (Vertex *w : seen) again = again || w == v;
      if (again) continue;
      seen.push_back(v);
      at.push_back(i);
    }
    // Three or more selected corners leave the cut ambiguous. The flag ends the loop through its
    // condition; surfaces with none or one are merely passed over.
    if (at.size() >= 3) refused = true;
    if (at.size() != 2) continue;
    // A cut between neighbours would leave one half with only two corners.
    if (qb_surface_vertices_are_adjacent(s, seen[0], seen[1])) {
      refused = true;
      break;
    }
    if (rank[seen[0]] <= rank[seen[1]])
      splits.push_back({s, at[0], at[1]});
    else
      splits.push_back({s, at[1], at[0]});
  }
  list_free(&touched);
  if (refused || splits.empty()) {
    model_dialog("%s", refusal);
    abort();
    return;
  }
  std::unordered_set<QBObject *> owners;
  for (const Split &sp : splits) {
    Surface *s = sp.surface;
    QBObject *o = s->owner;
    corners.clear();
    for (listitem *c = s->svlist; c; c = c->next) corners.push_back(static_cast<SVertex *>(c->data));
    // Both halves are copied while s still has its corners and its place in the object.
    Surface *a = part(s, corners, sp.p, sp.q), *b = part(s, corners, sp.q, sp.p);
    edit_forget_selected(s);
    object_remove_surface(o, s);
    list_add_item_head(&removed_surfaces, s);
    object_add_surface_head(o, b);
    object_add_surface_head(o, a);
    list_add_item_head(&added_surfaces, a);
    list_add_item_head(&added_surfaces, b);
    o->flags |= OBJECT_CHANGED | OBJECT_EDGES_DIRTY | OBJECT_SUBDIV_DIRTY;
    owners.insert(o);
  }
  // The set gives each object one recalculation, however many of its surfaces were cut.
  for (QBObject *o : owners) object_calc_normals_force(o);
  selected_calc_normals();
  model_feedback.redraw_all();
  model_feedback.status();
}

void selected_slice_surface_across_vertices(void) { add_undoable("slice surface", new UndoableSliceSurfaces()); }
