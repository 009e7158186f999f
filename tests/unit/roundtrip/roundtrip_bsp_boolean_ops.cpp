// The BSP subtraction in the random undo round trip: two polygon objects of
// the scene picked in object mode (steps of their own), then subtracted.
#include "model/feedback.h"
#include "quib/bsp_boolean.h"
#include "quib/selection.h"
#include "quib/undo.h"
#include "roundtrip_ops.h"

namespace {

std::string bsp_subtract_two_objects(roundtrip::Walk &walk) {
  roundtrip::Scene s = roundtrip::scene_items();
  // Trees of many polygons in general position split each other into very
  // many pieces: small operands only.
  std::vector<QBObject *> solids;
  for (QBObject *o : s.objects)
    if (o->type == OBJECT_TYPE_POLY && o->geom.surfacelist && o->geom.numsurface <= 24 &&
        qb_object_contains_polygons_only(o))
      solids.push_back(o);
  if (solids.size() < 2) return "";
  QBObject *a = roundtrip::pick(walk.rng, solids), *b = roundtrip::pick(walk.rng, solids);
  if (a == b) return "";
  if (qb_get_select_mode() != SELECT_MODE_OBJECT) {
    set_new_select_mode(SELECT_MODE_OBJECT);
    walk.record("mode 1");
  }
  listitem *items = nullptr;
  list_add_item(&items, a);
  list_add_item(&items, b);
  int before = undo_count;
  selection_alter(items, 0, 0);
  list_free(&items);
  if (undo_count != before) walk.record("pick two objects");
  before = undo_count;
  command_do_boolean3();
  return undo_count == before ? "" : "Boolean";
}
ROUNDTRIP_OP(bsp_subtract_two_objects);

}  // namespace
