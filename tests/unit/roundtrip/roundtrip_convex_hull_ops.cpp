// The convex hull in the random undo round trip: a few vertices of the
// scene picked in vertex mode (steps of their own), then their hull.
#include "model/feedback.h"
#include "quib/convex_hull.h"
#include "quib/selection.h"
#include "roundtrip_ops.h"

namespace {

std::string convex_hull_of_some_vertices(roundtrip::Walk &walk) {
  roundtrip::Scene s = roundtrip::scene_items();
  if (s.vertices.size() < 3 || s.vertices.size() > 2000) return "";
  if (qb_get_select_mode() != SELECT_MODE_VERTEX) {
    set_new_select_mode(SELECT_MODE_VERTEX);
    walk.record("mode 3");
  }
  listitem *items = nullptr;
  const int count = std::uniform_int_distribution<int>(3, 12)(walk.rng);
  for (int k = 0; k < count; k++) list_add_item_unique(&items, roundtrip::pick(walk.rng, s.vertices));
  int before = undo_count;
  selection_alter(items, 0, 0);
  list_free(&items);
  if (undo_count != before) walk.record("pick vertices");
  before = undo_count;
  selected_make_convex_hull();
  return undo_count == before ? "" : "convex hull";
}
ROUNDTRIP_OP(convex_hull_of_some_vertices);

}  // namespace
