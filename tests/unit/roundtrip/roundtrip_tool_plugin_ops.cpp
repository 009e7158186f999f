// The knife and divide-loop tools in the random undo round trip.
#include <random>

#include "knife_step.h"
#include "quib/selection.h"
#include "ringsplit_step.h"
#include "roundtrip_ops.h"

namespace {

int any(std::mt19937 &rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

using roundtrip::recorded;

// Both tools multiply surfaces (a divided quad becomes up to four): they
// wait for small scenes, so that the walk and its snapshots stay quick.
bool big_scene(size_t limit) { return roundtrip::scene_items().surfaces.size() > limit; }

// Divides whatever the walk has selected.
std::string divide_loop(roundtrip::Walk &) {
  if (big_scene(100)) return "";
  return recorded("divide loop", wynringsplit_go);
}
ROUNDTRIP_OP(divide_loop);

// Object mode; one polygon object becomes the knife, another is cut.
std::string knife_cut(roundtrip::Walk &walk) {
  if (big_scene(200)) return "";
  std::vector<QBObject *> polygons;
  for (QBObject *o : roundtrip::scene_items().objects)
    if (o->type == OBJECT_TYPE_POLY && !o->children && o->geom.numsurface > 0) polygons.push_back(o);
  if (polygons.size() < 2) return "";
  QBObject *knife = roundtrip::pick(walk.rng, polygons), *target = roundtrip::pick(walk.rng, polygons);
  if (knife == target) return "";
  if (qb_get_select_mode() != SELECT_MODE_OBJECT) {
    set_new_select_mode(SELECT_MODE_OBJECT);
    walk.record("mode 1");
  }
  listitem *items = nullptr;
  list_add_item(&items, knife);
  if (selection_alter(items, 0, 0)) walk.record("alter");
  wynknife_set();
  items->data = target;
  if (selection_alter(items, 0, 0)) walk.record("alter");
  list_free(&items);
  std::string a = any(walk.rng, 2) ? "1" : "0", b = any(walk.rng, 2) ? "1" : "0", c = any(walk.rng, 2) ? "1" : "0";
  char name[] = "wynknife_go";
  char *argv[] = {name, &a[0], &b[0], &c[0]};
  return recorded("knife", [&] { wynknife_go(4, argv); });
}
ROUNDTRIP_OP(knife_cut);

}  // namespace
