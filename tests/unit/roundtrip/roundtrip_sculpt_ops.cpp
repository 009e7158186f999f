// The sculpt extrude in the random undo round trip: on the surfaces the
// walk has selected, or on one it picks in surface mode.
#include "quib/selection.h"
#include "roundtrip_ops.h"
#include "sculpt_extrude.h"

namespace {

std::string sculpt_extrude(roundtrip::Walk &walk) {
  roundtrip::Scene s = roundtrip::scene_items();
  if (s.surfaces.size() > 400) return "";
  if (qb_get_select_mode() == SELECT_MODE_SURFACE) {
    if (Surface *f = roundtrip::pick(walk.rng, s.surfaces)) {
      listitem *items = nullptr;
      list_add_item(&items, f);
      if (selection_alter(items, 0, 0)) walk.record("select");
      list_free(&items);
    }
  }
  zalsculpties_extrudesurface();
  return "Extrude";
}
ROUNDTRIP_OP(sculpt_extrude);

}  // namespace
