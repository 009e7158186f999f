// Long runs of moves, turns, scales and flips on four cubes, then undo to
// the start: the transforms undo by their inverses, so what comes back
// differs from the start by float rounding only (an object placed at 0 may
// come back at 6e-8), within a small share of the scene's size.
#include <random>
#include <string>
#include <vector>

#include "model/feedback.h"
#include "quib/mirror.h"
#include "quib/primitives.h"
#include "quib/rotate.h"
#include "quib/scale.h"
#include "quib/translate.h"
#include "scene_snapshot.h"
#include "selection_fixtures.h"
#include "shell/selection_commands.h"

namespace {

int any(std::mt19937 &rng, int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); }
float between(std::mt19937 &rng, float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(rng); }

// One command on whatever is selected; true when it recorded a step.
bool transform(std::mt19937 &rng, const std::vector<QBObject *> &cubes) {
  const int before = undo_count;
  switch (any(rng, 9)) {
    case 0: {  // the selection: one cube or two, or all
      if (any(rng, 3) == 0) {
        select_all();
        break;
      }
      command_object_select(cubes[(size_t)any(rng, 4)]);
      break;
    }
    case 1: rotate_selection_f(between(rng, -180, 180), between(rng, -180, 180), between(rng, -180, 180)); break;
    case 2:
      rotate_selection_about_f(between(rng, -90, 90), between(rng, -90, 90), between(rng, -90, 90),
                               between(rng, -5, 5), between(rng, -5, 5), between(rng, -5, 5));
      break;
    case 3: {
      std::vector<std::string> words = {"rotate_full_axis_angle"};
      for (int i = 0; i < 6; i++) words.push_back(std::to_string(between(rng, -3, 3)));
      words.push_back(std::to_string(between(rng, -170, 170)));
      std::vector<char *> argv;
      for (std::string &w : words) argv.push_back(&w[0]);
      com_selection_rotate_full_axis_angle((int)argv.size(), argv.data());
      break;
    }
    case 4: selection_rotate_axis_angle((float)any(rng, 3), between(rng, -180, 180)); break;
    case 5: {
      Point3 d{between(rng, -3, 3), between(rng, -3, 3), between(rng, -3, 3)};
      selected_translate(&d);
      break;
    }
    case 6: selected_scale(between(rng, 0.6f, 1.6f), between(rng, 0.6f, 1.6f), between(rng, 0.6f, 1.6f)); break;
    case 7: selected_mirror(any(rng, 3)); break;
    default:
      if (any(rng, 2))
        selection_size_to_f(between(rng, 0.5f, 4), between(rng, 0.5f, 4), between(rng, 0.5f, 4));
      else
        selection_move_to_f(between(rng, -4, 4), between(rng, -4, 4), between(rng, -4, 4));
      break;
  }
  return undo_count != before;
}

}  // namespace

TEST_F(SelectionTest, TwoThousandTransformsOnFourCubesUndoWithinRounding) {
  void (*dialog)(const char *) = model_feedback.dialog;
  model_feedback.dialog = [](const char *) {};
  prefs_undo_levels2 = 3000;  // every step kept (the fixture puts the depth back)
  std::vector<QBObject *> cubes;
  for (int i = 0; i < 4; i++) {
    QBObject *c = add_cube(("cube" + std::to_string(i)).c_str());
    Point3 d{(float)(2 * i), (float)(i % 2), 0};
    for (listitem *l = c->geom.vertexlist; l; l = l->next) qb_vertex_translate((Vertex *)l->data, &d);
    cubes.push_back(c);
  }
  selection_set_mode_raw(SELECT_MODE_OBJECT);
  clear_selection();
  const SceneSnapshot start = take_scene_snapshot();
  std::mt19937 rng(2000);
  int recorded = 0;
  // Each command undone at once gives back the scene within a few units of
  // float rounding (a turn's matrix is a rotation to within half a unit per
  // element, its transpose the turn back).
  for (int i = 0; i < 2000 && !HasFailure(); i++) {
    const SceneSnapshot before = take_scene_snapshot();
    if (!transform(rng, cubes)) continue;
    recorded++;
    const SceneSnapshot after = take_scene_snapshot();
    UNDO();
    EXPECT_EQ(scene_difference_in_scene(take_scene_snapshot(), before, 1e-6f), "") << "command " << i;
    REDO();
    EXPECT_EQ(scene_difference_in_scene(take_scene_snapshot(), after, 1e-6f), "") << "command " << i;
  }
  ASSERT_EQ(undo_count, recorded);
  // Undoing all of them adds those units up over some 6,000 turns, scales
  // and moves (the scene grows and shrinks meanwhile): the start comes back
  // within a hundredth of its size, nothing lost or swapped on the way.
  const SceneSnapshot end = take_scene_snapshot();
  while (undo_count > 0) UNDO();
  EXPECT_EQ(scene_difference_in_scene(take_scene_snapshot(), start, 1e-2f), "");
  while (redo_count > 0) REDO();
  EXPECT_EQ(scene_difference_in_scene(take_scene_snapshot(), end, 1e-2f), "");
  model_feedback.dialog = dialog;
}
