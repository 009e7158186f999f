// Scenes and checks for the editing-operation tests: the selection fixture
// with the status line and message boxes recorded, the small objects the
// tables use (a cube, a two-quad strip, a triangle, an open line) and the
// sorted vertex positions of an object.
#ifndef QUIB_TESTS_EDIT_FIXTURES_H
#define QUIB_TESTS_EDIT_FIXTURES_H

#include <algorithm>
#include <array>
#include <initializer_list>
#include <functional>
#include <string>
#include <vector>

#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/pref_values.h"
#include "selection_fixtures.h"

using Position = std::array<float, 3>;

inline std::vector<std::string> edit_messages, edit_dialogs;
inline std::string edit_undo_label;  // the name of the newest undo step

// Preferences the subdivision reads, restored when this goes.
struct SubdivPrefs {
  int hard = prefs_subdiv_hard_boundaries, max_level = prefs_subdiv_max_level,
      max_polys = prefs_subdivision_max_polys;
  ~SubdivPrefs() {
    prefs_subdiv_hard_boundaries = hard;
    prefs_subdiv_max_level = max_level;
    prefs_subdivision_max_polys = max_polys;
  }
};

// The first child of the parent with the name, or null.
inline QBObject *child_named(QBObject *parent, const std::string &name) {
  for (listitem *k = parent->children; k; k = k->next) {
    QBObject *o = (QBObject *)k->data;
    if (o->name && name == o->name) return o;
  }
  return nullptr;
}

class EditTest : public SelectionTest {
 protected:
  void (*saved_message)(const char *) = nullptr;
  void (*saved_dialog)(const char *) = nullptr;
  void (*saved_labels)(const char *, const char *) = nullptr;

  void SetUp() override {
    SelectionTest::SetUp();
    edit_messages.clear();
    edit_dialogs.clear();
    saved_message = model_feedback.message;
    saved_dialog = model_feedback.dialog;
    model_feedback.message = [](const char *t) { edit_messages.push_back(t); };
    model_feedback.dialog = [](const char *t) { edit_dialogs.push_back(t); };
    saved_labels = model_feedback.undo_labels;
    model_feedback.undo_labels = [](const char *undo, const char *) { edit_undo_label = undo ? undo : ""; };
  }
  void TearDown() override {
    model_feedback.message = saved_message;
    model_feedback.dialog = saved_dialog;
    model_feedback.undo_labels = saved_labels;
    SelectionTest::TearDown();
  }

 public:
  using SceneTest::add_cube;
  using SceneTest::add_group;
  using SceneTest::add_two_quads;

  // An empty world, no steps recorded, nothing selected.
  void clear_world() {
    clear_all_undos();
    clear_all_redos();
    for (listitem *k; (k = world->children);) object_delete((QBObject *)k->data);
    clear_selection();
  }

  static bool said(const std::vector<std::string> &texts, const std::string &text) {
    return std::find(texts.begin(), texts.end(), text) != texts.end();
  }

  // An object of the world with vertices at the points and surfaces of the
  // given corner indexes (type per surface: 0 polygon, 2 open line).
  QBObject *add_object(const char *name, std::initializer_list<Position> points,
                       std::initializer_list<std::vector<int>> surfaces, int type = SURFACE_POLYGON) {
    QBObject *o = qb_new_object();
    qb_object_set_name(o, name);
    std::vector<Vertex *> v;
    for (const Position &p : points) {
      v.push_back(new_vertex_set(p[0], p[1], p[2]));
      object_add_vertex(o, v.back());
    }
    for (const std::vector<int> &corners : surfaces) {
      Surface *s = new_surface();
      surface_set_type(s, type);
      for (int c : corners) surface_add_vertex(s, v[(size_t)c], 0.25f * c, 0.5f);
      object_add_surface(o, s);
    }
    object_add_child(world, o);
    object_calc_normals_force(o);
    return o;
  }
  QBObject *add_triangle() { return add_object("triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}); }
  QBObject *add_line() {
    return add_object("line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}}, SURFACE_LINE);
  }

  // A grid of side x side quads sharing their corners, in the plane z = 0.
  static QBObject *add_quad_grid(QBObject *world, const char *name, int side) {
    QBObject *o = qb_new_object();
    qb_object_set_name(o, name);
    std::vector<Vertex *> v;
    for (int j = 0; j <= side; j++)
      for (int i = 0; i <= side; i++) {
        v.push_back(new_vertex_set((float)i, (float)j, 0));
        object_add_vertex(o, v.back());
      }
    for (int j = 0; j < side; j++)
      for (int i = 0; i < side; i++) {
        Surface *s = new_surface();
        const int a = j * (side + 1) + i;
        surface_add_quad_refs(s, v[a], v[a + 1], v[a + side + 2], v[a + side + 1]);
        object_add_surface(o, s);
      }
    object_add_child(world, o);
    object_calc_normals_force(o);
    return o;
  }
  // Surface mode, with every surface of `o` selected.
  static void select_every_surface(QBObject *o) {
    select_mode_raw_and_clear(SELECT_MODE_SURFACE);
    listitem *all = nullptr;
    for (listitem *l = o->geom.surfacelist; l; l = l->next) list_add_item(&all, l->data);
    qb_selection_select_surfacelist(all);
    list_free(&all);
  }
  // Runs `work` as if the user held Escape down all along.
  static void with_escape_pressed(const std::function<void()> &work) {
    int (*saved)(void) = model_feedback.escape_pressed;
    model_feedback.escape_pressed = [] { return 1; };
    work();
    model_feedback.escape_pressed = saved;
  }
  // The object's vertex positions, sorted.
  static std::vector<Position> positions(QBObject *o) {
    std::vector<Position> out;
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      out.push_back({v->x, v->y, v->z});
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // The positions within the tolerance of the expected ones (same order).
  static void expect_near(const std::vector<Position> &got, const std::vector<Position> &want, float tolerance) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++)
      for (int k = 0; k < 3; k++) EXPECT_NEAR(got[i][k], want[i][k], tolerance) << "point " << i << " axis " << k;
  }

  // The positions of the corners of the selected surfaces, sorted.
  static std::vector<Position> selected_corner_positions() {
    std::vector<Position> out;
    listitem *surfaces = qb_selection_get_surfaces();
    for (listitem *l = surfaces; l; l = l->next)
      for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
        Vertex *v = ((SVertex *)c->data)->vertex;
        out.push_back({v->x, v->y, v->z});
      }
    list_free(&surfaces);
    std::sort(out.begin(), out.end());
    return out;
  }

  // Surface mode with exactly these surfaces selected (no undo step).
  static void select_surfaces(std::initializer_list<Surface *> surfaces) {
    select_mode_raw_and_clear(SELECT_MODE_SURFACE);
    listitem *list = nullptr;
    for (Surface *s : surfaces) list_add_item(&list, s);
    qb_selection_select_surfacelist(list);
    list_free(&list);
  }
  // Vertex mode with exactly these vertices selected (no undo step).
  static void select_vertices(std::initializer_list<Vertex *> vertices) {
    select_mode_raw_and_clear(SELECT_MODE_VERTEX);
    listitem *list = nullptr;
    for (Vertex *v : vertices) list_add_item(&list, v);
    qb_selection_select_vertexlist(list);
    list_free(&list);
  }
  // Object mode (or group mode) with these objects selected (no undo step).
  static void select_objects(std::initializer_list<QBObject *> objects, int mode = SELECT_MODE_OBJECT) {
    select_mode_raw_and_clear(mode);
    listitem *list = nullptr;
    for (QBObject *o : objects) list_add_item(&list, o);
    qb_selection_select_objectlist(list);
    list_free(&list);
  }

  // Undo then redo of the newest step, checked against the snapshots before
  // and after it.
  void expect_undo_redo(const SceneSnapshot &before, const SceneSnapshot &after) {
    UNDO();
    EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "") << "after undo";
    EXPECT_EQ(selection_count_mismatch(), "");
    REDO();
    EXPECT_EQ(scene_difference(take_scene_snapshot(), after), "") << "after redo";
    EXPECT_EQ(selection_count_mismatch(), "");
  }
  // The same for a whole-world step, whose undo clears the selection.
  void expect_world_undo_redo(const SceneSnapshot &before, const SceneSnapshot &after) {
    UNDO();
    EXPECT_EQ(scene_difference(without_selection(take_scene_snapshot()), without_selection(before)), "")
        << "after undo";
    EXPECT_EQ(selection_count_mismatch(), "");
    REDO();
    EXPECT_EQ(scene_difference(take_scene_snapshot(), after), "") << "after redo";
    EXPECT_EQ(selection_count_mismatch(), "");
  }
};

#endif
