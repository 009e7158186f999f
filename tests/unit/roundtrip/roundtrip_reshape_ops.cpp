// The reshaping operations in the random undo round trip: each runs on
// whatever the walk has selected and reports its step when it recorded one.
#include <random>

#include "model/feedback.h"
#include "quib/insert_vertex.h"
#include "quib/make_hole.h"
#include "quib/merge.h"
#include "quib/mirror.h"
#include "quib/optimize.h"
#include "quib/pref_values.h"
#include "quib/quadrangulate.h"
#include "quib/remove_surfaces.h"
#include "quib/revolve.h"
#include "quib/slice.h"
#include "quib/spike.h"
#include "quib/spline.h"
#include "quib/vertex_moves.h"
#include "roundtrip_ops.h"

namespace {

// Commands get their parameters from the walk's generator and run through recorded() or
// recorded_world(), which are handed the name of the step. Where a command reads a preference
// instead of an argument, the step writes the global, runs the command and then sets a fixed value
// again. Steps that can enlarge the scene a lot return an empty string early, above 400 surfaces
// or 400 vertices.
int any(std::mt19937 &rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }

using roundtrip::recorded;
using roundtrip::recorded_world;

// Steps that add geometry wait for small scenes, so that the walk stays quick.
bool big_scene() { return roundtrip::scene_items().surfaces.size() > 400; }

std::string insert_vertices(roundtrip::Walk &) {
  if (big_scene()) return "";
  return recorded("insert vertex", selected_insert_vertex);
}
ROUNDTRIP_OP(insert_vertices);

std::string make_holes(roundtrip::Walk &walk) {
  if (big_scene()) return "";
  const int percents[] = {0, 50, 150};
  // The draws cover zero, the usual 50 and a value above 100 percent.
  prefs_hole_percent = percents[any(walk.rng, 3)];
  std::string r = recorded("make hole", selected_surfaces_make_hole);
  // The setting is global, so without this line the drawn percentage would stay in force for
  // whatever reads it next. It is a fixed 50, not the value found on entry.
  prefs_hole_percent = 50;
  return r;
}
ROUNDTRIP_OP(make_holes);

std::string merge_objects(roundtrip::Walk &walk) { return recorded_world(walk, "merge", selected_object_merge); }
ROUNDTRIP_OP(merge_objects);

std::string mirror_selection(roundtrip::Walk &walk) {
  // One index picks both the name and the argument, so the two can't disagree: 1 mirrors with axis
  // 1 and reports "flip Y".
  int axis = any(walk.rng, 3);
  const char *const names[] = {"flip X", "flip Y", "flip Z"};
  return recorded(names[axis], [axis] { selected_mirror(axis); });
}
ROUNDTRIP_OP(mirror_selection);

std::string mirror_objects(roundtrip::Walk &walk) {
  if (big_scene()) return "";
  // Sides run from 0 to 8, and all nine report the same name.
  int side = any(walk.rng, 9);
  return recorded("Mirror geometry", [side] { selected_object_mirror(side); });
}
ROUNDTRIP_OP(mirror_objects);

std::string optimize_objects(roundtrip::Walk &walk) {
  if (any(walk.rng, 2)) return recorded_world(walk, "optimize vertices", optimize_selected);
  return recorded_world(walk, "optimize surfaces", selected_optimize_surfaces);
}
ROUNDTRIP_OP(optimize_objects);

std::string quadrangulate(roundtrip::Walk &) { return recorded("quadrangulate", selected_quad_from_triangle_pair); }
ROUNDTRIP_OP(quadrangulate);

std::string remove_surfaces(roundtrip::Walk &) { return recorded("remove surfaces", selected_remove_surfaces); }
ROUNDTRIP_OP(remove_surfaces);

std::string revolve(roundtrip::Walk &walk) {
  // Counts vertices, not surfaces as big_scene() does, so a scene with many points and few
  // surfaces is held back too.
  if (roundtrip::scene_items().vertices.size() > 400) return "";
  // A quarter turn, a full turn and two turns. With 1 to 4 segments, the coarsest draw is 720
  // degrees in a single segment.
  const float degrees[] = {90, 360, 720};
  float d = degrees[any(walk.rng, 3)];
  int segments = 1 + any(walk.rng, 4);
  // Half of the draws use no offset, and only the other half take a further value from the
  // generator.
  float offset = any(walk.rng, 2) ? 0 : roundtrip::coord(walk.rng);
  int axis = any(walk.rng, 3);
  return recorded_world(walk, "revolve", [=] { rotate_form_selected_objects_param(axis, d, segments, offset); });
}
ROUNDTRIP_OP(revolve);

std::string slice(roundtrip::Walk &) { return recorded("slice surface", selected_slice_surface_across_vertices); }
ROUNDTRIP_OP(slice);

std::string move_vertices(roundtrip::Walk &walk) {
  switch (any(walk.rng, 7)) {
    case 0: return recorded("smooth vertices", selected_smooth_vertices);
    case 1: return recorded("snap vertices to first", selected_snap_to_first);
    case 2: return recorded("snap vertices together", selected_snap_together);
    case 3: {
      // The distance is 0, 0.5 or 1, so a zero distance is tried as well.
      float d = (float)any(walk.rng, 3) * 0.5f;
      return recorded("snap together by distance", [d] { selected_snap_together_distance(d); });
    }
    case 4: {
      // Both grids are exact in binary floating point, unlike the 0.1 that is set again
      // afterwards.
      prefs_grid = any(walk.rng, 2) ? 0.5 : 0.25;
      std::string r = recorded("snap to grid", selected_snap_to_grid);
      prefs_grid = 0.1;
      return r;
    }
    case 5: return recorded("spherize", selected_vertices_spherize);
    // Reached for the draw 6, the last of seven equally likely moves.
    default: return recorded("snap object by vertices", allign_objects_using_2_vert);
  }
}
ROUNDTRIP_OP(move_vertices);

std::string spike(roundtrip::Walk &walk) {
  if (big_scene()) return "";
  // Half of the draws use a factor of zero, the limiting case; 0.2 is set again after the command.
  prefs_spike_factor = any(walk.rng, 2) ? 0.2 : 0;
  std::string r = recorded("spike surfaces", selected_spike_surfaces);
  prefs_spike_factor = 0.2;
  return r;
}
ROUNDTRIP_OP(spike);

std::string spline(roundtrip::Walk &walk) {
  if (roundtrip::scene_items().vertices.size() > 400) return "";
  // Gives 1 to 3 steps, fewer than the 4 that is set again below.
  prefs_spline_steps = 1 + any(walk.rng, 3);
  std::string r = recorded_world(walk, "spline", spline_selected);
  prefs_spline_steps = 4;
  return r;
}
ROUNDTRIP_OP(spline);

}  // namespace
