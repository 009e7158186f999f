// The selection: marking by select mode, the mode change with its
// conversion and undo, snapshots, callbacks, the box and name patterns.
#include <functional>
#include <string>
#include <vector>

#include "model/feedback.h"
#include "quib/vertex_marks.h"
#include "selection_fixtures.h"

namespace {

listitem *one(void *item) {
  listitem *l = nullptr;
  list_add_item(&l, item);
  return l;
}

bool is_sel(QBObject *o) { return o->flags & OBJECT_SELECTED; }
bool is_sel(Surface *s) { return s->flags & SURFACE_SELECTED; }
bool is_sel(Vertex *v) { return v->flags & VERTEX_SELECTED; }

}  // namespace

TEST_F(SelectionTest, ObjectModeSelectsTheChildlessChildrenOfAGroupInOrder) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  qb_select_object(group);
  EXPECT_FALSE(is_sel(group));
  EXPECT_TRUE(is_sel(cube_a) && is_sel(cube_b));
  EXPECT_EQ(cube_a->selection_order, 0);
  EXPECT_EQ(cube_b->selection_order, 1);
  EXPECT_EQ(selection_get_num_objects(), 2);
  EXPECT_EQ(get_current_object(), nullptr);  // two are selected
}

TEST_F(SelectionTest, GroupModeSelectsTheTopLevelAncestorOfADeepObject) {
  build_scene();
  QBObject *inner = (QBObject *)qb_new_group();
  object_add_child(cube_a, inner);
  QBObject *deep = create_regular_cube();
  object_add_child(inner, deep);
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  qb_select_object(quads);
  ASSERT_EQ(selection_get_num_objects(), 1);
  EXPECT_EQ(get_current_object(), quads);
  select_mode_raw_and_clear(SELECT_MODE_GROUP);
  qb_select_object(quads);
  qb_select_object(deep);
  EXPECT_TRUE(is_sel(group));
  EXPECT_FALSE(is_sel(deep));
  EXPECT_EQ(group->selection_order, 1);
  EXPECT_EQ(selection_get_num_objects(), 2);
}

TEST_F(SelectionTest, HiddenAndLockedObjectsAreSkippedButNotTheirChildren) {
  build_scene();
  object_set_visible(cube_a, 0);
  object_set_locked(quads, 1);
  select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  qb_select_object(qb_get_world());
  EXPECT_EQ(selection_get_num_vertices(), 8);  // cube b only
  object_set_visible(cube_a, 1);
  object_set_locked(quads, 0);
}

// What stays selected when the select mode changes, and undo of the change.
TEST_F(SelectionTest, ModeConversionTable) {
  struct Case {
    const char *name;
    int from, to;
    std::function<void(SelectionTest &)> select;
    int vertices, surfaces, objects;
    std::function<bool(SelectionTest &)> check;
  };
  const std::vector<Case> cases = {
      {"vertex to surface keeps only whole surfaces", SELECT_MODE_VERTEX, SELECT_MODE_SURFACE,
       [](SelectionTest &t) {
         listitem *l = nullptr;
         for (int i : {0, 1, 2, 3, 4}) list_add_item(&l, t.qv[i]);
         qb_selection_select_vertexlist(l);
         list_free(&l);
       },
       0, 1, 0, [](SelectionTest &t) { return is_sel(surface_at(t.quads, 0)) && !is_sel(surface_at(t.quads, 1)); }},
      {"surface to vertex selects the surface's vertices", SELECT_MODE_SURFACE, SELECT_MODE_VERTEX,
       [](SelectionTest &t) {
         listitem *l = one(surface_at(t.quads, 1));
         qb_selection_select_surfacelist(l);
         list_free(&l);
       },
       4, 0, 0, [](SelectionTest &t) { return is_sel(t.qv[1]) && is_sel(t.qv[4]) && !is_sel(t.qv[0]); }},
      {"vertex to object selects the owner", SELECT_MODE_VERTEX, SELECT_MODE_OBJECT,
       [](SelectionTest &t) {
         listitem *l = one(t.qv[5]);
         qb_selection_select_vertexlist(l);
         list_free(&l);
       },
       0, 0, 1, [](SelectionTest &t) { return is_sel(t.quads); }},
      {"vertex to group selects the top-level object", SELECT_MODE_VERTEX, SELECT_MODE_GROUP,
       [](SelectionTest &t) {
         listitem *l = one(vertex_at(t.cube_a, 2));
         qb_selection_select_vertexlist(l);
         list_free(&l);
       },
       0, 0, 1, [](SelectionTest &t) { return is_sel(t.group) && !is_sel(t.cube_a); }},
      {"surface to object selects the owner", SELECT_MODE_SURFACE, SELECT_MODE_OBJECT,
       [](SelectionTest &t) {
         listitem *l = one(surface_at(t.cube_b, 3));
         qb_selection_select_surfacelist(l);
         list_free(&l);
       },
       0, 0, 1, [](SelectionTest &t) { return is_sel(t.cube_b) && !is_sel(t.cube_a); }},
      {"surface to group selects the group", SELECT_MODE_SURFACE, SELECT_MODE_GROUP,
       [](SelectionTest &t) {
         listitem *l = one(surface_at(t.cube_b, 3));
         qb_selection_select_surfacelist(l);
         list_free(&l);
       },
       0, 0, 1, [](SelectionTest &t) { return is_sel(t.group); }},
      {"group to object selects its childless children", SELECT_MODE_GROUP, SELECT_MODE_OBJECT,
       [](SelectionTest &t) { qb_select_object(t.cube_a); }, 0, 0, 2,
       [](SelectionTest &t) { return is_sel(t.cube_a) && is_sel(t.cube_b) && !is_sel(t.group); }},
      {"group to surface selects every surface of the tree", SELECT_MODE_GROUP, SELECT_MODE_SURFACE,
       [](SelectionTest &t) { qb_select_object(t.cube_a); }, 0, 12, 0, nullptr},
      {"group to vertex selects every vertex of the tree", SELECT_MODE_GROUP, SELECT_MODE_VERTEX,
       [](SelectionTest &t) { qb_select_object(t.group); }, 16, 0, 0, nullptr},
      {"object to surface selects the object's surfaces", SELECT_MODE_OBJECT, SELECT_MODE_SURFACE,
       [](SelectionTest &t) { qb_select_object(t.quads); }, 0, 2, 0, nullptr},
      {"object to vertex selects the object's vertices", SELECT_MODE_OBJECT, SELECT_MODE_VERTEX,
       [](SelectionTest &t) { qb_select_object(t.quads); }, 6, 0, 0, nullptr},
      {"object to group selects the top-level object", SELECT_MODE_OBJECT, SELECT_MODE_GROUP,
       [](SelectionTest &t) { qb_select_object(t.cube_b); }, 0, 0, 1,
       [](SelectionTest &t) { return is_sel(t.group) && !is_sel(t.cube_b); }},
      {"empty vertex selection to surface stays empty", SELECT_MODE_VERTEX, SELECT_MODE_SURFACE,
       [](SelectionTest &) {}, 0, 0, 0, nullptr},
      {"to the unused light mode clears the selection", SELECT_MODE_OBJECT, SELECT_MODE_LIGHT,
       [](SelectionTest &t) { qb_select_object(t.quads); }, 0, 0, 0, nullptr},
  };
  build_scene();
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    select_mode_raw_and_clear(c.from);
    c.select(*this);
    SceneSnapshot before = take_scene_snapshot();
    int steps = undo_count;
    set_new_select_mode(c.to);
    EXPECT_EQ(qb_get_select_mode(), c.to);
    EXPECT_EQ(undo_count, steps + 1);
    EXPECT_EQ(selection_get_num_vertices(), c.vertices);
    EXPECT_EQ(selection_get_num_surfaces(), c.surfaces);
    EXPECT_EQ(selection_get_num_objects(), c.objects);
    EXPECT_EQ(selection_count_mismatch(), "");
    if (c.check) EXPECT_TRUE(c.check(*this));
    SceneSnapshot after = take_scene_snapshot();
    UNDO();
    EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
    REDO();
    EXPECT_EQ(scene_difference(take_scene_snapshot(), after), "");
  }
}

TEST_F(SelectionTest, SettingTheCurrentModeAgainRecordsNothingAndTellsTheInterface) {
  std::vector<std::string> calls;
  static std::vector<std::string> *seen;
  seen = &calls;
  auto saved = model_feedback.call_ui;
  model_feedback.call_ui = [](const char *proc, const char *const *words, int n) {
    seen->push_back(std::string(proc) + (n ? std::string(" ") + words[0] : ""));
  };
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  int steps = undo_count;
  set_new_select_mode(SELECT_MODE_SURFACE);
  EXPECT_EQ(undo_count, steps);
  set_new_select_mode(SELECT_MODE_VERTEX);
  set_new_select_mode(9);  // no such mode: refused
  model_feedback.call_ui = saved;
  EXPECT_EQ(qb_get_select_mode(), SELECT_MODE_VERTEX);
  EXPECT_EQ(calls, (std::vector<std::string>{"set_select_mode_ui surface", "set_select_mode_ui vertex"}));
}

TEST_F(SelectionTest, UndoOfASelectionKeepsTheOrderOfSelection) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  for (int i : {4, 1, 3}) {
    listitem *l = one(qv[i]);
    qb_selection_select_vertexlist(l);
    list_free(&l);
  }
  SceneSnapshot before = take_scene_snapshot();
  clear_selection_refresh();
  EXPECT_EQ(selection_get_num_vertices(), 0);
  UNDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  listitem *ordered = qb_selection_get_vertices_ordered();
  std::vector<Vertex *> got;
  for (listitem *l = ordered; l; l = l->next) got.push_back((Vertex *)l->data);
  list_free(&ordered);
  EXPECT_EQ(got, (std::vector<Vertex *>{qv[4], qv[1], qv[3]}));
}

TEST_F(SelectionTest, VertexOrderNumbersWrapAtSixteenBits) {
  QBObject *o = qb_new_object();
  object_add_child(world, o);
  const int n = 65537;
  std::vector<float> xyz(3 * n, 0.0f);
  for (int i = 0; i < n; i++) xyz[3 * i] = (float)i;
  qb_object_add_vertices_from_float_array(o, xyz.data(), n);
  select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  qb_select_object(o);
  Vertex *last = (Vertex *)list_last_item(o->geom.vertexlist);
  EXPECT_EQ(last->selection_order, 0);
  listitem *ordered = qb_selection_get_vertices_ordered();
  EXPECT_TRUE(ordered->data == last || ordered->next->data == last);
  list_free(&ordered);
}

TEST_F(SelectionTest, BoundingBox) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  Point3 p = {1, 2, 3};
  vertex_set_point(qv[0], &p);
  listitem *l = one(qv[0]);
  qb_selection_select_vertexlist(l);
  list_free(&l);
  QBSelection *s = qb_get_selection();
  EXPECT_EQ(s->valid, 1);
  for (Point3 q : {s->max, s->min, s->centre}) EXPECT_TRUE(q.x == 1 && q.y == 2 && q.z == 3);
  EXPECT_TRUE(s->size.x == 0 && s->size.y == 0 && s->size.z == 0);

  // A selected group whose tree has no points: the box collapses to the origin.
  QBObject *empty = (QBObject *)qb_new_group();
  object_add_child(world, empty);
  select_mode_raw_and_clear(SELECT_MODE_GROUP);
  qb_select_object(empty);
  EXPECT_EQ(s->valid, 1);
  EXPECT_TRUE(s->max.x == 0 && s->min.y == 0 && s->centre.z == 0);
  clear_selection();
  EXPECT_EQ(s->valid, 0);
}

TEST_F(SelectionTest, ResizeBoundingBoxFromHandles) {
  struct Case {
    int face, handle, from_centre;
    Point3 drag;
    float max_x, min_x, max_y, min_y;
  };
  // Box x from 1 to 5, y from 0 to 2, z from 0 to 2.
  const Case cases[] = {
      {0, 8, 0, {2, 0, 0}, 7, 1, 2, 0},     // right handle: 1.5 about min.x
      {0, 8, 1, {2, 0, 0}, 7, -1, 2, 0},    // from centre: 2 about the centre
      {0, 4, 0, {2, 0, 0}, 5, 3, 2, 0},     // left handle: shrinks towards max.x
      {0, 1, 0, {0, 1, 0}, 5, 1, 3, 0},     // top handle grows upwards
      {3, 8, 0, {2, 0, 0}, 5, 3, 2, 0},     // back view: right is the low side
      {0, 8, 0, {-9, 0, 0}, 1, 1, 2, 0},    // past the far side: size 0, not negative
      {7, 8, 0, {2, 0, 0}, 5, 1, 2, 0},     // unknown face: unchanged
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "face " << c.face << " handle " << c.handle << " centre " << c.from_centre);
    QBSelection *s = qb_get_selection();
    Point3 max = {5, 2, 2}, min = {1, 0, 0}, press = {0, 0, 0};
    s->max = max;
    s->min = min;
    Point3 drag = c.drag;
    resize_bounding_box(&drag, &press, &max, &min, c.face, c.from_centre, c.handle);
    EXPECT_FLOAT_EQ(s->max.x, c.max_x);
    EXPECT_FLOAT_EQ(s->min.x, c.min_x);
    EXPECT_FLOAT_EQ(s->max.y, c.max_y);
    EXPECT_FLOAT_EQ(s->min.y, c.min_y);
  }
  clear_selection();
}

// ---- Callbacks ----

namespace {

std::vector<std::string> callback_log;
void cb_log(const char *reason, void *data) { callback_log.push_back(std::string((const char *)data) + ":" + reason); }
void cb_other(const char *reason, void *) { callback_log.push_back(std::string("other:") + reason); }
void cb_late(const char *reason, void *) { callback_log.push_back(std::string("late:") + reason); }
// Removes itself and the other, and adds a third, while the walk runs.
void cb_meddler(const char *reason, void *) {
  callback_log.push_back(std::string("meddler:") + reason);
  qb_remove_selection_changed_callback(cb_meddler);
  qb_remove_selection_changed_callback(cb_other);
  qb_add_selection_changed_callback(cb_late, nullptr);
}

}  // namespace

TEST_F(SelectionTest, CallbacksRunInOrderAndMayChangeTheListWhileRunning) {
  callback_log.clear();
  qb_add_selection_changed_callback(cb_log, (void *)"log");
  qb_add_selection_changed_callback(cb_log, (void *)"again");  // refused
  qb_add_selection_changed_callback(cb_meddler, nullptr);
  qb_add_selection_changed_callback(cb_other, nullptr);
  selection_changed("one");
  selection_changed("two");
  EXPECT_EQ(callback_log, (std::vector<std::string>{"log:one", "meddler:one", "log:two", "late:two"}));
  EXPECT_EQ(qb_remove_selection_changed_callback(cb_meddler), 0);
  EXPECT_EQ(qb_remove_selection_changed_callback(cb_log), 1);
  EXPECT_EQ(qb_remove_selection_changed_callback(cb_late), 1);
}

TEST_F(SelectionTest, SelectBySurfaceCallsTheCallbacksTwice) {
  build_scene();
  callback_log.clear();
  qb_add_selection_changed_callback(cb_log, (void *)"log");
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  callback_log.clear();
  qb_selection_select_by_surface(surface_at(cube_a, 0));
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  qb_selection_select_by_surface(surface_at(cube_a, 0));
  qb_remove_selection_changed_callback(cb_log);
  EXPECT_EQ(callback_log, (std::vector<std::string>{"log:select_by_surfaces", "log:select_by_surface",
                                                    "log:clear_selection", "log:select_surfacelist",
                                                    "log:select_by_surface"}));
}

// ---- Marking in the wrong mode, queries ----

TEST_F(SelectionTest, MarkingInTheWrongModeChangesNothing) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  listitem *l = one(qv[0]);
  EXPECT_EQ(selection_select_vertices(l), 0);
  list_free(&l);
  l = one(surface_at(quads, 0));
  EXPECT_EQ(selection_select_surfaces(l), 0);
  list_free(&l);
  EXPECT_TRUE(nothing_is_selected());
  EXPECT_EQ(find_selected_whole_surfaces(), nullptr);
  EXPECT_EQ(find_vertices_of_selected_surfaces(), nullptr);
}

TEST_F(SelectionTest, PartSelectedAndWholeSurfaceQueries) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  listitem *l = one(qv[0]);  // a corner of the first quad only
  qb_selection_select_vertexlist(l);
  list_free(&l);
  listitem *part = qb_selection_get_part_selected_surfaces();
  EXPECT_EQ(list_count(part), 1);
  list_free(&part);
  EXPECT_EQ(qb_selection_get_whole_surfaces_all(), nullptr);
  l = nullptr;
  for (int i : {1, 2}) list_add_item(&l, qv[i]);
  qb_selection_select_vertexlist(l);  // edge b-c: both quads touch it
  list_free(&l);
  part = qb_selection_get_part_selected_surfaces();
  EXPECT_EQ(list_count(part), 2);
  list_free(&part);
  listitem *tops = qb_selection_get_part_selected_toplevel_objects();
  ASSERT_EQ(list_count(tops), 1);
  EXPECT_EQ(tops->data, quads);
  list_free(&tops);

  select_mode_raw_and_clear(SELECT_MODE_GROUP);
  qb_select_object(group);
  listitem *all = qb_selection_get_vertices_all();
  EXPECT_EQ(list_count(all), 16);
  list_free(&all);
  all = qb_selection_get_whole_surfaces_all();
  EXPECT_EQ(list_count(all), 12);
  list_free(&all);
  listitem *polys = qb_selection_get_poly_objects();
  EXPECT_EQ(list_count(polys), 2);
  list_free(&polys);
}

// ---- Names ----

TEST(NamePattern, Matches) {
  struct Case {
    const char *pattern, *name;
    int match;
  } cases[] = {
      {"cube*", "Cube", 1},   {"cube*", "CUBE.001", 1}, {"cube*", "cube", 1},  {"cube*", "acube", 0},
      {"?ube", "tube", 1},    {"?ube", "ube", 0},       {"", "", 1},           {"", "a", 0},
      {"*", "", 1},           {"*", "anything", 1},     {"a*b", "ab", 1},      {"a*b", "axxb", 1},
      {"a*b", "axxbc", 0},    {"*b*", "abc", 1},        {"a**", "a", 1},       {"?", "", 0},
      {"*a*a*a*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", 0},
  };
  for (const Case &c : cases)
    EXPECT_EQ(name_matches_pattern(c.name, c.pattern), c.match) << c.pattern << " / " << c.name;
}

TEST_F(SelectionTest, SelectByNameSelectsVisibleUnlockedMatchesWithoutAStep) {
  build_scene();
  QBObject *hidden = add_cube("box_hidden");
  object_set_visible(hidden, 0);
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  int steps = undo_count;
  select_by_name("?");  // cubes "a" and "b"
  EXPECT_EQ(selection_get_num_objects(), 2);
  select_by_name("BOX*");
  EXPECT_EQ(selection_get_num_objects(), 2);  // the hidden one is skipped
  unselect_by_name("a");
  EXPECT_FALSE(is_sel(cube_a));
  EXPECT_TRUE(is_sel(cube_b));
  EXPECT_EQ(undo_count, steps);
  object_set_visible(hidden, 1);
}

// ---- Picking ----

TEST_F(SelectionTest, SelectionAlterAddsRemovesAndReplacesAsOneStep) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  int steps = undo_count;
  listitem *l = one(surface_at(quads, 0));
  EXPECT_EQ(selection_alter(l, 1, 0), 1);
  list_free(&l);
  QBSelection *s = qb_get_selection();
  EXPECT_EQ(s->valid, 1);
  EXPECT_FLOAT_EQ(s->max.x, 1);
  l = one(surface_at(quads, 1));
  EXPECT_EQ(selection_alter(l, 1, 0), 1);  // the box grows by the added surface
  EXPECT_FLOAT_EQ(s->max.x, 2);
  EXPECT_EQ(selection_alter(l, 0, 1), 1);
  EXPECT_EQ(selection_alter(l, 0, 1), 0);  // nothing left to remove
  list_free(&l);
  EXPECT_EQ(selection_get_num_surfaces(), 1);
  EXPECT_EQ(undo_count, steps + 4);
  l = one(surface_at(cube_a, 0));
  selection_alter(l, 0, 0);  // replace
  list_free(&l);
  EXPECT_EQ(selection_get_num_surfaces(), 1);
  EXPECT_TRUE(is_sel(surface_at(cube_a, 0)));
}

TEST_F(SelectionTest, SelectAllAndClearAreStepsThatUndo) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  select_all();
  EXPECT_EQ(selection_get_num_vertices(), 22);
  clear_selection_refresh();
  EXPECT_TRUE(nothing_is_selected());
  UNDO();
  EXPECT_EQ(selection_get_num_vertices(), 22);
  UNDO();
  EXPECT_TRUE(nothing_is_selected());
  REDO();
  EXPECT_EQ(selection_get_num_vertices(), 22);
}

TEST_F(SelectionTest, SelectPartSelectedSurfacesAddsTheTouchedSurfaces) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  listitem *l = one(qv[4]);
  qb_selection_select_vertexlist(l);
  list_free(&l);
  select_part_selected_surfaces();  // vertex mode: the surface's vertices join
  EXPECT_EQ(selection_get_num_vertices(), 4);
}
