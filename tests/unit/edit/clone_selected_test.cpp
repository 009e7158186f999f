// Copies of the selection in each select mode, their independence from the
// originals, and the commands built on them: clone_selection with its undo,
// save_selection_qb (export_selection is tested with the registries).
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "model/selection/selection_walk.h"
#include "model/feedback.h"
#include "qb_file_fixtures.h"
#include "quib/clipboard.h"
#include "quib/selection.h"
#include "quib/undo.h"

namespace {

// Holds the label last passed to the undo_labels hook, which is set to a lambda without captures
// and so needs a variable outside the test. It keeps its value until the hook runs again.
std::string undo_label;

// Every test starts with two objects under the world, quads and group. The helpers and scene
// pointers are public because the table's lambdas reach them through a CloneSelectedTest
// reference, which protected access would refuse from a derived test class.
class CloneSelectedTest : public QbFileTest {
 public:
  QBObject *quads = nullptr, *group = nullptr, *cube_a = nullptr, *cube_b = nullptr;
  // Six vertices serve two quads because two are shared along the common edge. The first four are
  // the corners of one quad.
  Vertex *qv[6] = {};
  int saved_levels = 0;

 protected:
  void SetUp() override {
    QbFileTest::SetUp();
    saved_levels = prefs_undo_levels2;
    // Raised before the lists are cleared and put back in TearDown, so the user setting does not
    // limit the steps a test can undo.
    prefs_undo_levels2 = 1000;
    clear_all_undos();
    clear_all_redos();
    quads = add_two_quads(qv);
    group = add_group(&cube_a, &cube_b);
    mode(SELECT_MODE_GROUP);
  }
  void TearDown() override {
    clear_all_undos();
    clear_all_redos();
    // Checked before mode() below, which clears the selection and would hide a count left wrong by
    // the test.
    EXPECT_EQ(selection_count_mismatch(), "");
    mode(SELECT_MODE_GROUP);
    prefs_undo_levels2 = saved_levels;
    world = qb_get_world();
    QbFileTest::TearDown();
  }

 public:
  // Changing the mode also drops the selection, so a test must call this first and select
  // afterwards.
  static void mode(int m) {
    selection_set_mode_raw(m);
    clear_selection();
  }
  static Surface *surface_at(QBObject *o, int i) { return (Surface *)list_get_item(o->geom.surfacelist, i); }
  static void select_surfaces(std::vector<Surface *> surfaces) {
    // The list is only a carrier for the call. Freeing it releases the links, while the surfaces
    // stay with their objects.
    listitem *l = nullptr;
    for (Surface *s : surfaces) list_add_item(&l, s);
    qb_selection_select_surfacelist(l);
    list_free(&l);
  }
  static void select_vertices(std::vector<Vertex *> vertices) {
    listitem *l = nullptr;
    for (Vertex *v : vertices) list_add_item(&l, v);
    qb_selection_select_vertexlist(l);
    list_free(&l);
  }
};

// The tree as names with vertex and surface counts: "name[v/s](kids)".
std::string shape(QBObject *o) {
  // A null name is written as an empty string. Children follow in list order, so a group of two
  // cubes reads "group[0/0](a[8/6] b[8/6])".
  std::string s = std::string(o->name ? o->name : "") + "[" + std::to_string(o->geom.numvert) + "/" +
                  std::to_string(o->geom.numsurface) + "]";
  if (o->children) {
    s += "(";
    for (listitem *k = o->children; k; k = k->next) s += (k == o->children ? "" : " ") + shape((QBObject *)k->data);
    s += ")";
  }
  return s;
}

// Joins the shapes of a list of roots with spaces. An empty list gives "", which is what the case
// with nothing selected expects.
std::string shapes(listitem *list) {
  std::string s;
  for (listitem *l = list; l; l = l->next) s += (s.empty() ? "" : " ") + shape((QBObject *)l->data);
  return s;
}

// Selection marks are stripped because a copy need not carry those of its original.
SnapshotObject bare(QBObject *o) { return without_selection(take_scene_snapshot(o)).world; }

TEST_F(CloneSelectedTest, CopiesFollowTheSelectModeAndOmitWhatIsEmpty) {
  struct Case {
    const char *name;
    std::function<void(CloneSelectedTest &)> select;
    std::string want;
  };
  const std::vector<Case> cases = {
      {"group mode: the selected group whole",
       [](CloneSelectedTest &t) { mode(SELECT_MODE_GROUP), qb_select_object(t.group); },
       "group[0/0](a[8/6] b[8/6])"},
      {"object mode: two objects", [](CloneSelectedTest &t) {
         // The expected text has the copies in the reverse of this picking order: b first, then
         // quads.
         mode(SELECT_MODE_OBJECT);
         qb_select_object(t.quads);
         qb_select_object(t.cube_b);
       },
       "b[8/6] quads[6/2]"},
      {"surface mode: two faces of a cube sharing an edge",
       [](CloneSelectedTest &t) {
         // Two faces of four corners sharing an edge give 4 + 4 - 2 = 6 vertices. The group is
         // kept as the parent of a, while b, with nothing selected, is left out.
         mode(SELECT_MODE_SURFACE);
         select_surfaces({surface_at(t.cube_a, 0), surface_at(t.cube_a, 2)});
       },
       "group[0/0](a[6/2])"},
      {"surface mode: one quad of two",
       [](CloneSelectedTest &t) {
         mode(SELECT_MODE_SURFACE);
         select_surfaces({surface_at(t.quads, 1)});
       },
       "quads[4/1]"},
      {"vertex mode: three corners of a quad give no surface",
       [](CloneSelectedTest &t) {
         // A surface is copied only when all its corners are selected, so these three vertices
         // arrive without one.
         mode(SELECT_MODE_VERTEX);
         select_vertices({t.qv[0], t.qv[1], t.qv[2]});
       },
       "quads[3/0]"},
      {"vertex mode: every corner of one quad",
       [](CloneSelectedTest &t) {
         // All four corners bring their quad along. The other quad has just the two shared corners
         // selected and is left out.
         mode(SELECT_MODE_VERTEX);
         select_vertices({t.qv[0], t.qv[1], t.qv[2], t.qv[3]});
       },
       "quads[4/1]"},
      {"nothing selected", [](CloneSelectedTest &) { mode(SELECT_MODE_SURFACE); }, ""},
  };
  for (const Case &c : cases) {
    c.select(*this);
    // The caller owns the returned list and the objects in it, hence objectlist_free at the end of
    // each round.
    listitem *copies = clone_selected(0);
    std::string got = shapes(copies);
    EXPECT_EQ(got, c.want) << c.name;
    for (listitem *l = copies; l; l = l->next) {
      QBObject *copy = (QBObject *)l->data;
      EXPECT_EQ(copy->parent, nullptr) << c.name;
      EXPECT_FALSE(object_exists(copy)) << c.name;
      EXPECT_EQ(tree_inconsistency(copy), "") << c.name;
    }
    objectlist_free(&copies);
  }
}

TEST_F(CloneSelectedTest, PartialCopiesKeepSelectedSurfacesWithCornersAndProperties) {
  mode(SELECT_MODE_SURFACE);
  Surface *s = surface_at(quads, 1);
  // Material 5 marks the selected quad, so the filter below can tell it from the other one.
  surface_set_col(s, 5);
  SVertex *corner = (SVertex *)s->svlist->data;
  corner->u = 0.75f;
  select_surfaces({s});
  listitem *copies = clone_selected(0);
  ASSERT_EQ(list_count(copies), 1);
  QBObject *copy = (QBObject *)copies->data;
  // The copy equals the original with its other quad and that quad's own
  // vertices taken away.
  SnapshotObject want = bare(quads);
  want.surfaces.erase(std::remove_if(want.surfaces.begin(), want.surfaces.end(),
                                     [](const SnapshotSurface &f) { return f.material != 5; }),
                      want.surfaces.end());
  // The vertices at x == 0 belong to the unselected quad alone. Removing them leaves 6 - 2 = 4,
  // including the shared edge that the copied quad still needs.
  want.vertices.erase(std::remove_if(want.vertices.begin(), want.vertices.end(),
                                     [](const SnapshotVertex &v) { return v.x == 0; }),
                      want.vertices.end());
  SnapshotObject got = bare(copy);
  EXPECT_TRUE(got == want);
  // Copies are computed: their normal is a unit vector.
  Surface *cs = surface_at(copy, 0);
  // Squaring accepts a normal along either direction of the z axis.
  EXPECT_FLOAT_EQ(cs->normal.z * cs->normal.z, 1.0f);
  objectlist_free(&copies);
}

// The child is expected twice, once as a root of its own and once inside the copy of its parent.
// The names are sorted so that the order of the copies does not matter.
TEST_F(CloneSelectedTest, ObjectModeCopiesAnObjectSelectedWithItsAncestorTwice) {
  // A polygon object "parent" holding "child". Picking in object mode selects
  // leaves; a restored selection can hold the parent too, so it is marked
  // directly here (and cleared before the counts are checked).
  QBObject *parent = create_regular_cube();
  qb_object_set_name(parent, "parent");
  object_add_child(world, parent);
  QBObject *child = add_two_quads_into(parent);
  qb_object_set_name(child, "child");
  mode(SELECT_MODE_OBJECT);
  qb_select_object(child);
  parent->flags |= OBJECT_SELECTED;
  listitem *copies = clone_selected(0);
  std::vector<std::string> got;
  for (listitem *l = copies; l; l = l->next) got.push_back(shape((QBObject *)l->data));
  std::sort(got.begin(), got.end());
  EXPECT_EQ(got, (std::vector<std::string>{"child[6/2]", "parent[8/6](child[6/2])"}));
  objectlist_free(&copies);

  // The parent alone: its unselected child has no geometry and is dropped.
  mode(SELECT_MODE_OBJECT);
  parent->flags |= OBJECT_SELECTED;
  copies = clone_selected(0);
  EXPECT_EQ(shapes(copies), "parent[8/6]");
  objectlist_free(&copies);
  // This cannot be left to TearDown, which compares the selection counts before it clears the
  // selection.
  parent->flags &= ~OBJECT_SELECTED;
}

TEST_F(CloneSelectedTest, CopiesAreIndependentOfTheOriginals) {
  mode(SELECT_MODE_GROUP);
  qb_select_object(group);
  qb_select_object(quads);
  // Taken after selecting, so the last comparison is made against the scene with its selection in
  // place.
  const SceneSnapshot before = take_scene_snapshot();
  listitem *copies = clone_selected(0);
  ASSERT_EQ(list_count(copies), 2);
  // Each copy equals its original (but for the selection) and shares nothing.
  for (listitem *l = copies; l; l = l->next) {
    QBObject *copy = (QBObject *)l->data;
    // Matched by name, so the test does not depend on the order of the copies.
    QBObject *original = std::string(copy->name) == "group" ? group : quads;
    EXPECT_TRUE(bare(copy) == bare(original)) << copy->name;
  }
  for (listitem *l = copies; l; l = l->next) {
    QBObject *copy = (QBObject *)l->data;
    // For the group this visits the empty group and its first child. The copy of quads has no
    // children and is visited twice, so it moves by 200, which does no harm since any shift would
    // expose a shared vertex.
    for (QBObject *o : {copy, copy->children ? (QBObject *)copy->children->data : copy})
      for (listitem *v = o->geom.vertexlist; v; v = v->next) {
        EXPECT_EQ(((Vertex *)v->data)->owner, o);
        ((Vertex *)v->data)->x += 100;
      }
  }
  // The originals' copy links are idle again.
  for (QBObject *o : {quads, cube_a, cube_b})
    for (listitem *v = o->geom.vertexlist; v; v = v->next) EXPECT_EQ(((Vertex *)v->data)->scratch, nullptr);
  // Freed before the comparison, so the originals must survive both the moved vertices and the
  // deletion of the copies.
  objectlist_free(&copies);
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
}

TEST_F(CloneSelectedTest, CloneSelectionIsOneUndoableStep) {
  mode(SELECT_MODE_SURFACE);
  select_surfaces({surface_at(cube_b, 2)});
  const SceneSnapshot before = take_scene_snapshot();
  auto saved_labels = model_feedback.undo_labels;
  // A null label is stored as "", which the end of the test reads as no step to undo.
  model_feedback.undo_labels = [](const char *u, const char *) { undo_label = u ? u : ""; };
  EXPECT_EQ(run_command({"clone_selection"}), "");
  ASSERT_EQ(world->numchildren, 3);
  QBObject *copy = (QBObject *)world->children->data;
  // One face of b gives four vertices and one surface. The unselected cube a is dropped, and the
  // group remains as parent.
  EXPECT_EQ(shape(copy), "group[0/0](b[4/1])");
  EXPECT_EQ(undo_label, "duplicate selection");
  UNDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  REDO();
  EXPECT_EQ(world->numchildren, 3);
  // Nothing selected: no step.
  mode(SELECT_MODE_SURFACE);
  // Emptying the undo list resets the label, so a step recorded by the next command would show up
  // as a label that is not empty. The redone copy stays in the world, which is why the count is
  // still 3.
  clear_all_undos();
  run_command({"clone_selection"});
  EXPECT_EQ(world->numchildren, 3);
  EXPECT_EQ(undo_label, "");
  model_feedback.undo_labels = saved_labels;
}

TEST_F(CloneSelectedTest, SaveSelectionWritesOnlyTheSelectionAndReadsBack) {
  mode(SELECT_MODE_GROUP);
  qb_select_object(group);
  const SceneSnapshot before = take_scene_snapshot();
  EXPECT_EQ(run_command({"save_selection_qb", path("sel.qb")}), "1");
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  // The file is read into a top object separate from the world, which the test must delete itself.
  // Its single child shows that the unselected quads were not written.
  QBObject *top = readfile_qb2(path("sel.qb").c_str());
  ASSERT_NE(top, nullptr);
  ASSERT_EQ(top->numchildren, 1);
  EXPECT_TRUE(bare((QBObject *)top->children->data) == bare(group)) << shape(top);
  object_delete(top);

  // A file that cannot be written: the command says so, the scene stays.
  testing::internal::CaptureStderr();
  EXPECT_EQ(run_command({"save_selection_qb", path("missing/folder/sel.qb")}), "0");
  // The captured text is thrown away. Capturing only keeps the expected error message out of the
  // test output.
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
}

}  // namespace
