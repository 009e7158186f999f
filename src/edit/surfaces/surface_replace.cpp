// Swapping a set of surfaces for another in one object: the step shared by
// the edge flip and the joining of two surfaces across their shared edge.
#include <vector>

#include "edit/operation.h"
#include "model/feedback.h"
#include "quib/surface_arrange.h"
#include "quib/vertex.h"

// ---- UndoableReplaceSurfaces ----

UndoableReplaceSurfaces::UndoableReplaceSurfaces(QBObject *o, listitem *old_list, listitem *new_list)
    : old_surfaces(list_clone(old_list)), new_surfaces(list_clone(new_list)), object(o), applied(0) {}

UndoableReplaceSurfaces::~UndoableReplaceSurfaces() {
  qb_surfacelist_free(applied ? &old_surfaces : &new_surfaces);
  list_free(&old_surfaces);
  list_free(&new_surfaces);
}

// Takes one set out of the object, puts the other first in it (in list
// order, so the last listed ends up first) and selects it.
static void swap_sets(QBObject *object, listitem *out, listitem *in) {
  clear_selection();
  object_remove_surfaces(object, out);
  for (listitem *l = in; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    object_add_surface_head(object, s);
    s->flags |= SURFACE_NORMAL_DIRTY;
    surface_set_vertices_dirty(s, 1);
  }
  object->flags |= OBJECT_CHANGED | OBJECT_EDGES_DIRTY;
  qb_selection_select_by_surfaces(in);
  edit_refresh_surface_owners(in);
  edit_refresh_views();
}

void UndoableReplaceSurfaces::execute() {
  swap_sets(object, old_surfaces, new_surfaces);
  applied = 1;
}

void UndoableReplaceSurfaces::undo() {
  swap_sets(object, new_surfaces, old_surfaces);
  applied = 0;
}

// ---- The two selected surfaces both operations start from ----

namespace {

struct SurfacePair {
  Surface *first = nullptr, *second = nullptr;
  std::vector<SVertex *> a, b;  // their corners
};

std::vector<SVertex *> corners_of(Surface *s) {
  std::vector<SVertex *> out;
  for (listitem *c = s->svlist; c; c = c->next) out.push_back(static_cast<SVertex *>(c->data));
  return out;
}

// The whole surfaces of the selection when they are exactly two of one
// object; otherwise the message box with the text for that case.
bool selected_pair(SurfacePair &pair, const char *not_two, const char *two_objects) {
  listitem *whole = qb_selection_get_whole_surfaces_all();
  const bool two = list_count(whole) == 2;
  if (two) {
    pair.first = static_cast<Surface *>(whole->data);
    pair.second = static_cast<Surface *>(whole->next->data);
  }
  list_free(&whole);
  if (!two) {
    model_dialog("%s", not_two);
    return false;
  }
  if (pair.first->owner != pair.second->owner) {
    model_dialog("%s", two_objects);
    return false;
  }
  pair.a = corners_of(pair.first);
  pair.b = corners_of(pair.second);
  return true;
}

bool uses(const std::vector<SVertex *> &corners, Vertex *v) {
  for (SVertex *c : corners)
    if (c->vertex == v) return true;
  return false;
}

Surface *surface_like(Surface *model) {
  Surface *s = new_surface();
  if (model) surface_copy_properties(model, s);
  return s;
}

void add_corner(Surface *s, const SVertex *c) { surface_add_vertex(s, c->vertex, c->u, c->v); }

void record_replacement(QBObject *object, std::initializer_list<Surface *> olds,
                        std::initializer_list<Surface *> news, const char *name) {
  listitem *old_list = nullptr, *new_list = nullptr;
  for (Surface *s : olds) list_add_item(&old_list, s);
  for (Surface *s : news) list_add_item(&new_list, s);
  clear_selection();
  add_undoable(name, new UndoableReplaceSurfaces(object, old_list, new_list));
  list_free(&old_list);
  list_free(&new_list);
}

}  // namespace

// ---- Edge flip ----

void selected_flip_edge(void) {
  SurfacePair p;
  if (!selected_pair(p, "Flip edge - select two triangles that share a single edge (two vertices).",
                     "Flip edge - both triangles must be in the same object.\n"))
    return;
  if (p.a.size() != 3 || p.b.size() != 3) {
    model_dialog("Flip edge - both surfaces must be triangles");
    return;
  }
  int shared = 0;
  int lone_a = -1, lone_b = -1;
  for (int i = 0; i < 3; i++) {
    if (uses(p.b, p.a[(size_t)i]->vertex))
      shared++;
    else
      lone_a = i;
    if (!uses(p.a, p.b[(size_t)i]->vertex)) lone_b = i;
  }
  if (shared != 2 || lone_b < 0) {
    model_message("Flip edge - two of the vertices must be shared by both surfaces.\nNumber of vertices shared: %d",
                  shared);
    return;
  }
  const SVertex *P = p.a[(size_t)lone_a], *X = p.a[(size_t)(lone_a + 1) % 3];
  const SVertex *Q = p.b[(size_t)lone_b], *Y = p.b[(size_t)(lone_b + 1) % 3];
  Surface *one = surface_like(p.first), *two = surface_like(p.second);
  for (const SVertex *c : {P, X, Q}) add_corner(one, c);
  for (const SVertex *c : {Q, Y, P}) add_corner(two, c);
  record_replacement(p.first->owner, {p.first, p.second}, {one, two}, "flip edge");
  model_message("edge flipped");
}

// ---- Joining two surfaces across their shared edge ----

// The corners of the surface strictly after the corner at `from` and before
// the one at `to`, going round.
static void add_corners_between(Surface *s, const std::vector<SVertex *> &corners, Vertex *from, Vertex *to) {
  const size_t n = corners.size();
  size_t start = 0;
  while (start < n && corners[start]->vertex != from) start++;
  for (size_t k = 1; k < n; k++) {
    const SVertex *c = corners[(start + k) % n];
    if (c->vertex == to) break;
    surface_add_vertex(s, c->vertex, 0, 0);
  }
}

void test_working_but_only_works_with_one_shared_edge(void) {
  SurfacePair p;
  if (!selected_pair(p, "remove edge - select two surfaces that share a single edge (two vertices).",
                     "remove edge - both surfaces must be in the same object.\n"))
    return;
  std::vector<size_t> shared;
  for (size_t i = 0; i < p.a.size(); i++)
    if (uses(p.b, p.a[i]->vertex)) shared.push_back(i);
  if (shared.size() != 2) {
    model_message("remove edge - two of the vertices must be shared by both surfaces.\nNumber of vertices shared: %d",
                  (int)shared.size());
    return;
  }
  Vertex *A = p.a[shared[0]]->vertex, *B = p.a[shared[1]]->vertex;
  const bool b_follows_a = shared[1] == (shared[0] + 1) % p.a.size();
  // Named so that the first surface's shared edge runs from A to B: the
  // polygon goes B, round the first surface to A, then round the second
  // surface back to B.
  if (!b_follows_a) std::swap(A, B);
  Surface *joined = surface_like(nullptr);
  surface_add_vertex(joined, B, 0, 0);
  add_corners_between(joined, p.a, B, A);
  surface_add_vertex(joined, A, 0, 0);
  add_corners_between(joined, p.b, A, B);
  record_replacement(p.first->owner, {p.first, p.second}, {joined}, "quadrangulate");
  model_message("Quad created");
}
