// The solid boolean in the random undo round trip: two closed objects of
// the scene, selected in object mode, combined by a random operation.
#include <cstring>

#include "model/feedback.h"
#include "quib/boolean.h"
#include "quib/edge.h"
#include "quib/selection.h"
#include "roundtrip_ops.h"

namespace {

std::string solid_boolean(roundtrip::Walk &walk) {
  roundtrip::Scene s = roundtrip::scene_items();
  if (s.surfaces.size() > 200) return "";
  std::vector<QBObject *> closed;
  for (QBObject *o : s.objects)
    if (o->type == OBJECT_TYPE_POLY && o->geom.numsurface > 0 && qb_object_is_closed(o))
      closed.push_back(o);
  if (closed.size() < 2) return "";
  QBObject *a = roundtrip::pick(walk.rng, closed), *b = roundtrip::pick(walk.rng, closed);
  if (a == b) return "";
  if (qb_get_select_mode() != SELECT_MODE_OBJECT) {
    set_new_select_mode(SELECT_MODE_OBJECT);
    walk.record("mode 1");
  }
  listitem *items = nullptr;
  list_add_item(&items, b);
  list_add_item(&items, a);  // a first in selection order
  if (selection_alter(items, 0, 0)) walk.record("select");
  list_free(&items);
  static const char *words[] = {"union", "intersect", "subtract", "cut", "knifecut"};
  std::string word = words[walk.rng() % 5];
  char name[] = "boolean";
  char *argv[] = {name, &word[0]};
  void (*dialog)(const char *) = model_feedback.dialog;
  model_feedback.dialog = [](const char *) {};
  int recorded = command_do_boolean(2, argv);
  model_feedback.dialog = dialog;
  return recorded ? "Boolean" : "";
}
ROUNDTRIP_OP(solid_boolean);

}  // namespace
