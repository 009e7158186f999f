// Round-trip steps of triangulation and of new surfaces and objects made
// from the selection.
#include "model/feedback.h"
#include "quib/create_surface.h"
#include "quib/selection.h"
#include "quib/triangulate.h"
#include "quib/vertex.h"
#include "roundtrip_ops.h"

namespace {

// Success is read from undo_count: the command counts as a step only if the count moved, and an
// empty string tells the caller that nothing was done.
std::string triangulate_selected(roundtrip::Walk &walk) {
  if (roundtrip::scene_items().surfaces.size() > 400) return "";
  (void)walk;
  const int before = undo_count;
  selected_surface_triangulate();
  return undo_count == before ? "" : "triangulate";
}
ROUNDTRIP_OP(triangulate_selected);

// Three neighbouring corners of a surface picked in vertex mode (steps of
// their own), then a quad across the corner.
std::string create_quad_at_corner(roundtrip::Walk &walk) {
  roundtrip::Scene s = roundtrip::scene_items();
  Surface *f = roundtrip::pick(walk.rng, s.surfaces);
  if (!f || f->numvert < 3) return "";
  if (qb_get_select_mode() != SELECT_MODE_VERTEX) {
    // Recorded separately because the mode stays changed even if the quad is then refused.
    set_new_select_mode(SELECT_MODE_VERTEX);
    walk.record("mode 3");
  }
  listitem *items = nullptr;
  listitem *c = f->svlist;
  // The numvert check above guarantees three nodes here; they are the first three of svlist, so
  // the corners are consecutive.
  for (int i = 0; i < 3; i++, c = c->next) list_add_item(&items, ((SVertex *)c->data)->vertex);
  int before = undo_count;
  selection_alter(items, 0, 0);
  list_free(&items);
  if (undo_count != before) walk.record("alter corner");
  // Read again so that the undo step of selection_alter is not mistaken for one made by the quad
  // command.
  before = undo_count;
  selected_create_quad_from_three_vertices();
  return undo_count == before ? "" : "create quad";
}
ROUNDTRIP_OP(create_quad_at_corner);

// Picks nothing itself, so the result depends on the selection that earlier steps left.
std::string create_surface_from_selection(roundtrip::Walk &walk) {
  (void)walk;
  const int before = undo_count;
  selected_create_surface();
  return undo_count == before ? "" : "create surface";
}
ROUNDTRIP_OP(create_surface_from_selection);

std::string cut_surfaces_to_object(roundtrip::Walk &walk) {
  if (roundtrip::scene_items().surfaces.size() > 400) return "";
  const int before = undo_count;
  selected_surfaces_create_object();
  // Leaves before whole_world(), which is called only when the cut made an undo step.
  if (undo_count == before) return "";
  walk.whole_world();
  return "cut away object";
}
ROUNDTRIP_OP(cut_surfaces_to_object);

}  // namespace
