// Two triangles sharing an edge become one quad: the step "quadrangulate".
#include "quib/quadrangulate.h"

#include <utility>
#include <vector>

#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"

namespace {

std::vector<SVertex *> corners_of(Surface *s) {
  std::vector<SVertex *> out;
  for (listitem *c = s->svlist; c; c = c->next) out.push_back(static_cast<SVertex *>(c->data));
  return out;
}

// The corner of t whose vertex u does not use; -1 unless exactly one.
int lone_corner(const std::vector<SVertex *> &t, Surface *u) {
  // Stays -1 when `u` uses all the corners. A second unshared corner also gives -1, because the
  // triangles then have fewer than two vertices in common.
  int lone = -1;
  for (int i = 0; i < (int)t.size(); i++)
    if (!surface_contains_vertex(u, t[(size_t)i]->vertex)) {
      if (lone >= 0) return -1;
      lone = i;
    }
  return lone;
}

}  // namespace

Surface *quad_from_triangle_pair(Surface *first, Surface *second) {
  if (!first || !second || first == second || first->numvert != 3 || second->numvert != 3) return nullptr;
  std::vector<SVertex *> a = corners_of(first), b = corners_of(second);
  int i = lone_corner(a, second), j = lone_corner(b, first);
  if (i < 0 || j < 0) return nullptr;
  Surface *quad = new_surface();
  surface_copy_properties(first, quad);
  // Each triangle gives its lone corner and the one after it. With both wound the same way, A B C
  // and C B D have lone corners A (i = 0) and D (j = 2), so the quad is A B, then D C. Of the
  // shared corners, B keeps the texture coordinates of the first triangle and C those of the
  // second.
  for (SVertex *c : {a[(size_t)i], a[(size_t)(i + 1) % 3], b[(size_t)j], b[(size_t)(j + 1) % 3]})
    surface_add_vertex(quad, c->vertex, c->u, c->v);
  return quad;
}

UndoableQuadrangulate::UndoableQuadrangulate(Surface *a, Surface *b, Surface *q) : first(a), second(b), quad(q) {}
UndoableQuadrangulate::~UndoableQuadrangulate() {}

void UndoableQuadrangulate::execute() {
  // The selection has to be recorded before the next call empties it.
  record_selection();
  clear_selection();
  QBObject *o = first->owner;
  object_remove_surface(o, first);
  object_remove_surface(o, second);
  // The triangles are unlinked from the object but not freed here; removed_surfaces holds them, as
  // added_surfaces does the quad.
  list_add_item_head(&removed_surfaces, first);
  list_add_item_head(&removed_surfaces, second);
  object_add_surface_head(o, quad);
  list_add_item_head(&added_surfaces, quad);
  o->flags |= OBJECT_CHANGED | OBJECT_EDGES_DIRTY | OBJECT_SUBDIV_DIRTY;
  object_calc_normals_force(o);
  find_bounding_box();
  model_feedback.redraw_all();
  model_message("Quad created");
  model_feedback.status();
}

void selected_quad_from_triangle_pair(void) {
  listitem *whole = qb_selection_get_whole_surfaces_all();
  std::vector<Surface *> s;
  for (listitem *l = whole; l; l = l->next) s.push_back(static_cast<Surface *>(l->data));
  // Only the list is freed; the surfaces it pointed to stay in use through `s`.
  list_free(&whole);
  if (s.size() != 2) {
    model_dialog("Quadrangulate - select two triangles that share a single edge (two vertices).");
    return;
  }
  Surface *first = s[0], *second = s[1];
  if (first->owner != second->owner) {
    model_dialog("Quadrangulate - both triangles must be in the same object.\n");
    return;
  }
  if (first->numvert != 3 || second->numvert != 3) {
    model_dialog("Quadrangulate - both surfaces must be triangles");
    return;
  }
  // The properties come from the one first in the object's list.
  if (list_index(first->owner->geom.surfacelist, second) < list_index(first->owner->geom.surfacelist, first))
    std::swap(first, second);
  // The corner counts were checked above, so null here means the pair does not share exactly two
  // vertices. Nothing in the object has changed yet.
  Surface *quad = quad_from_triangle_pair(first, second);
  if (!quad) return;
  // Up to here the quad belongs to no object's list; execute() puts it there when it takes the
  // triangles out.
  add_undoable("quadrangulate", new UndoableQuadrangulate(first, second, quad));
}
