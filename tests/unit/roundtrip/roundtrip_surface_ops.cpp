// Round-trip steps: edge flip, facing, corner order, combine, flatten,
// unweld, fragment and explode; grouping, hiding and locking; lights.
#include <cstdlib>

#include "quib/group.h"
#include "quib/hide_lock.h"
#include "quib/selection.h"
#include "quib/surface_arrange.h"
#include "quib/surface_tools.h"
#include "quib/undo.h"
#include "model/feedback.h"
#include "roundtrip_ops.h"
#include "view/draw_tools.h"

namespace {

// The step's name when the call recorded a step (the undo count moved).
template <typename F>
std::string if_recorded(const char *name, F call) {
  // Any change of the count is enough, not just one more, so a command that records several steps
  // still gives a single name. The count has to be read right before the call, or steps recorded
  // earlier would be taken for this one.
  const int before = undo_count;
  call();
  return undo_count != before ? name : "";
}

// Surface mode with the surfaces selected, as a step of its own when the
// mode or the selection changed.
void select_surfaces(roundtrip::Walk &walk, std::initializer_list<Surface *> surfaces) {
  // The mode is changed before the selection, and the walk is told in that same order, so up to
  // two steps can precede the caller's own. In surface mode already, only the selection can add
  // one.
  if (qb_get_select_mode() != SELECT_MODE_SURFACE) {
    set_new_select_mode(SELECT_MODE_SURFACE);
    walk.record("mode 2");
  }
  listitem *items = nullptr;
  for (Surface *s : surfaces) list_add_item(&items, s);
  // The return value tells whether the selection changed; selecting what is already selected then
  // adds no step to the walk. The list still belongs to this function after the call and is freed
  // in both cases.
  if (selection_alter(items, 0, 0)) walk.record("alter");
  list_free(&items);
}

// Three of the four cases work on whatever is selected already; only unifying replaces the
// selection first.
std::string surface_facing(roundtrip::Walk &walk) {
  roundtrip::Scene s = roundtrip::scene_items();
  if (s.surfaces.size() > 2000) return "";
  switch (std::uniform_int_distribution<int>(0, 3)(walk.rng)) {
    case 0:
      return if_recorded("flip normals", [] { selected_flip_surface_normals(); });
    case 1:
      // Seeds the C library's generator from the walk, so that whatever the command takes from
      // std::rand repeats with the walk's seed.
      std::srand(walk.rng());
      return if_recorded("randomize normals", [] { selected_randomize_surface_normals(); });
    case 2: {
      Surface *seed = roundtrip::pick(walk.rng, s.surfaces);
      if (!seed) return "";
      // Done before if_recorded() reads the count, so that the steps of selecting aren't mistaken
      // for the command's.
      select_surfaces(walk, {seed});
      return if_recorded("Unify Normals", [] { selected_surface_orient_adjacent(); });
    }
    default:
      return if_recorded("change vertex order", [] { selected_surface_change_vertex_order(); });
  }
}
ROUNDTRIP_OP(surface_facing);

// Two triangles of one object sharing an edge, when there are some.
std::string flip_some_edge(roundtrip::Walk &walk) {
  roundtrip::Scene s = roundtrip::scene_items();
  if (s.surfaces.size() > 400) return "";
  std::vector<Surface *> triangles;
  for (Surface *t : s.surfaces)
    if (t->numvert == 3) triangles.push_back(t);
  // The pick is null when the scene has no triangles, which ends the step.
  Surface *a = roundtrip::pick(walk.rng, triangles);
  if (!a) return "";
  for (Surface *b : triangles) {
    if (b == a || b->owner != a->owner) continue;
    // Corners 1 2 3 and 3 2 4 have two vertices in common, and so an edge. One in common is only a
    // touching corner, and three would be the same corners again; both are passed over.
    int shared = 0;
    for (listitem *c = a->svlist; c; c = c->next)
      if (surface_contains_vertex(b, static_cast<SVertex *>(c->data)->vertex)) shared++;
    if (shared != 2) continue;
    select_surfaces(walk, {a, b});
    // Returns with the first neighbour found, even if the flip recorded nothing, so a call tries
    // at most one pair.
    return if_recorded("flip edge", [] { selected_flip_edge(); });
  }
  return "";
}
ROUNDTRIP_OP(flip_some_edge);

std::string combine_or_flatten(roundtrip::Walk &walk) {
  if (roundtrip::scene_items().surfaces.size() > 2000) return "";
  switch (std::uniform_int_distribution<int>(0, 2)(walk.rng)) {
    case 0:
      return if_recorded("combine surfaces", [] { selected_combine_surfaces(); });
    case 1:
      return if_recorded("flatten", [] { selected_flatten_surfaces(); });
    default: {
      // Unweld records the whole world: only when something is covered.
      listitem *covered = qb_selection_get_vertices_all();
      // Only whether the list is empty matters, so it is freed at once and the answer kept.
      const bool any = covered != nullptr;
      list_free(&covered);
      if (!any) return "";
      // The walk is told before the command runs, and the name is returned without looking at
      // undo_count. That is why the empty case has to be ruled out above.
      walk.whole_world();
      selected_unshare_vertices();
      return "unweld vertices";
    }
  }
}
ROUNDTRIP_OP(combine_or_flatten);

// Looks through all objects of the scene list, selected or not, so a single light is enough for
// true.
bool scene_has_light(const roundtrip::Scene &s) {
  for (QBObject *o : s.objects)
    if (o->type == OBJECT_TYPE_LIGHT) return true;
  return false;
}

std::string break_up(roundtrip::Walk &walk) {
  roundtrip::Scene s = roundtrip::scene_items();
  // The limit is lower than the 400 and 2000 of the other steps here, and one light rules the step
  // out.
  if (s.surfaces.size() > 200 || scene_has_light(s)) return "";
  listitem *objects = qb_selection_get_objects();
  const bool any = objects != nullptr;
  list_free(&objects);
  if (!any) return "";
  // Comes after the last early return, so the walk is told only when one of the two commands
  // really follows. Neither is checked against undo_count.
  walk.whole_world();
  if (std::uniform_int_distribution<int>(0, 1)(walk.rng)) {
    selected_object_explode(roundtrip::coord(walk.rng));
    return "explode";
  }
  selected_object_fragment();
  return "fragment";
}
ROUNDTRIP_OP(break_up);

// One of eight commands with equal chance. None of them selects anything first, so whether a step
// is recorded depends on what earlier steps left selected, hidden or locked.
std::string tree_and_flags(roundtrip::Walk &walk) {
  switch (std::uniform_int_distribution<int>(0, 7)(walk.rng)) {
    case 0:
      return if_recorded("group", [] { group_selected_objects(); });
    case 1:
      return if_recorded("Ungroup", [] { ungroup_selected_objects(); });
    case 2:
      return if_recorded("hide selected", [] { hide_selected(); });
    case 3:
      return if_recorded("hide unselected", [] { hide_unselected(); });
    case 4:
      return if_recorded("unhide all", [] { show_all(); });
    case 5:
      return if_recorded("lock selected", [] { lock_selected(); });
    case 6:
      return if_recorded("lock unselected", [] { lock_unselected(); });
    default:
      return if_recorded("unlock all", [] { unlock_all(); });
  }
}
ROUNDTRIP_OP(tree_and_flags);

// A light put in the scene at a point, as the light drawing tool puts it.
std::string add_a_light(roundtrip::Walk &walk) {
  // Inside braces the three draws run from left to right, so x, y and z take the generator's
  // values in a fixed order. As arguments of a plain call their order would be open, and a seed
  // could give different points.
  Point3 at = {roundtrip::coord(walk.rng), roundtrip::coord(walk.rng), roundtrip::coord(walk.rng)};
  // Success is judged by the return value here, not by the undo count.
  return draw_light_at(&at) ? "add light" : "";
}
ROUNDTRIP_OP(add_a_light);

}  // namespace
