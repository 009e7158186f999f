// Scenes for the selection and shared-step tests: a fresh world, selection
// and undo stacks per test, with the two-quad object and a group of two
// cubes, and helpers to find items by index.
#ifndef QUIB_TESTS_SELECTION_FIXTURES_H
#define QUIB_TESTS_SELECTION_FIXTURES_H

#include <gtest/gtest.h>

#include "model/selection/selection_walk.h"
#include "object_fixtures.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/undo.h"
#include "quib/undo_steps.h"
#include "scene_snapshot.h"

class SelectionTest : public SceneTest {
 public:
  QBObject *quads = nullptr, *group = nullptr, *cube_a = nullptr, *cube_b = nullptr;
  Vertex *qv[6] = {};
  int saved_levels = 0;

 protected:
  void SetUp() override {
    SceneTest::SetUp();
    saved_levels = prefs_undo_levels2;
    prefs_undo_levels2 = 1000;
    clear_all_undos();
    clear_all_redos();
    selection_set_mode_raw(SELECT_MODE_GROUP);
    clear_selection();
  }
  void TearDown() override {
    // Steps hold items of this world: they go before the world does.
    clear_all_undos();
    clear_all_redos();
    EXPECT_EQ(selection_count_mismatch(), "");
    selection_set_mode_raw(SELECT_MODE_GROUP);
    clear_selection();
    prefs_undo_levels2 = saved_levels;
    world = qb_get_world();
    SceneTest::TearDown();
  }

 public:
  // "quads" (two quads sharing an edge) and "group" holding cubes "a", "b".
  void build_scene() {
    quads = add_two_quads(qv);
    group = add_group(&cube_a, &cube_b);
  }

  static Surface *surface_at(QBObject *o, int i) { return (Surface *)list_get_item(o->geom.surfacelist, i); }
  static Vertex *vertex_at(QBObject *o, int i) { return (Vertex *)list_get_item(o->geom.vertexlist, i); }

  static void select_mode_raw_and_clear(int mode) {
    selection_set_mode_raw(mode);
    clear_selection();
  }
};

#endif
