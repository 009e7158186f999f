// The divide-loop tool: cross edges found by the two rules, midpoints
// inserted, triangles and quads rebuilt, and the step that swaps copies of
// the objects in and out.
#include <chrono>
#include <cmath>
#include <thread>

#include "polygon_fixtures.h"
#include "ringsplit_step.h"

namespace {

// Builds small meshes with known loops, selects them, runs wynringsplit_go and reads the result
// back from the scene. The tool replaces each affected object by a divided copy in the same place,
// so a test finds its result as the world's first child and has to add the mesh under test before
// other objects. Successful runs go through expect_round_trip, after which the copy is expected in
// the scene; the refused and escaped runs compare snapshots and the undo count instead. Faces are
// judged by their corner counts, compared as one list per object.
class RingSplitTest : public PolygonToolTest {
 protected:
  // A row of `n` unit quads along x, one unit high, in the z = 0 plane.
  QBObject *strip(int n, const char *name = "strip", QBObject *parent = nullptr) {
    std::vector<Point3> p;
    std::vector<std::vector<int>> f;
    // Point 2i is the bottom and 2i + 1 the top of column i, so n quads need 2(n + 1) points. Quad
    // 0 is 0, 2, 3, 1, which goes round the square in order; neighbours share the two points of
    // their common edge.
    for (int i = 0; i <= n; i++) {
      p.push_back({(float)i, 0, 0});
      p.push_back({(float)i, 1, 0});
    }
    for (int i = 0; i < n; i++) f.push_back({2 * i, 2 * i + 2, 2 * i + 3, 2 * i + 1});
    return add_mesh(name, p, f, parent);
  }
  static void select_surfaces(std::vector<Surface *> surfaces) {
    // Setting the mode also clears the old selection, so a second call replaces the first one's
    // surfaces and does not add to them.
    select_mode_raw_and_clear(SELECT_MODE_SURFACE);
    listitem *l = nullptr;
    for (Surface *s : surfaces) list_add_item(&l, s);
    qb_selection_select_surfacelist(l);
    list_free(&l);
  }
  static void select_all_surfaces(QBObject *o) { select_surfaces(surfaces_of(o)); }
  QBObject *first_child() { return (QBObject *)world->children->data; }
  // The vertices of the object that are not in the list.
  static std::vector<Point3> new_points(QBObject *o, const std::vector<Point3> &old) {
    // Exact comparison is enough because the copy keeps the old coordinates unchanged. With an
    // empty list every vertex counts as new, which the strip test uses to get them all.
    std::vector<Point3> out;
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      bool known = false;
      for (const Point3 &p : old) known = known || (p.x == v->x && p.y == v->y && p.z == v->z);
      if (!known) out.push_back(*v);
    }
    return out;
  }
};

TEST_F(RingSplitTest, StripOfThreeQuadsIsSplitLengthwiseInEveryMode) {
  for (int mode : {SELECT_MODE_SURFACE, SELECT_MODE_VERTEX, SELECT_MODE_OBJECT, SELECT_MODE_GROUP}) {
    SCOPED_TRACE(mode);
    QBObject *o = strip(3);
    if (mode == SELECT_MODE_SURFACE) {
      select_all_surfaces(o);
    } else if (mode == SELECT_MODE_VERTEX) {
      select_mode_raw_and_clear(SELECT_MODE_VERTEX);
      // The object's own vertex list is passed, so all eight vertices are selected.
      qb_selection_select_vertexlist(o->geom.vertexlist);
    } else {
      select_objects({o}, mode);
    }
    expect_round_trip([] { wynringsplit_go(); });
    QBObject *copy = first_child();
    EXPECT_NE(copy, o);
    // Each of the three quads is cut into two, and the eight old vertices gain one midpoint on
    // each of the four upright edges: 8 + 4 = 12.
    EXPECT_EQ(corner_counts(copy), std::vector<int>(6, 4));
    EXPECT_EQ(copy->geom.numvert, 12);
    // The four cross edges are divided exactly at their midpoints.
    const std::vector<Point3> mids = new_points(copy, {});
    int on_middle_line = 0;
    // A whole x together with y 0.5 means the middle of an upright edge; a midpoint on a
    // lengthwise edge would have x 0.5 and y 0 or 1.
    for (const Point3 &p : mids) on_middle_line += p.y == 0.5f && p.x == std::floor(p.x);
    EXPECT_EQ(on_middle_line, 4);
    EXPECT_EQ(qb_get_select_mode(), mode);
    // The undo step refers to the swapped objects, so the history goes before the copy is deleted.
    // Without the deletion the next mode would find this copy as the first child and not its own
    // strip.
    clear_all_undos();
    clear_all_redos();
    select_mode_raw_and_clear(SELECT_MODE_GROUP);
    object_delete(copy);
  }
}

TEST_F(RingSplitTest, CylinderRingBecomesTwoRings) {
  const int n = 8;
  std::vector<Point3> p;
  std::vector<std::vector<int>> f;
  for (int i = 0; i < n; i++) {
    const float a = 2 * (float)M_PI * i / n;
    p.push_back({std::cos(a), std::sin(a), 0});
    p.push_back({std::cos(a), std::sin(a), 2});
  }
  // The modulo joins the last quad to the first column, so the ring has no open ends and every
  // upright edge is shared by two quads.
  for (int i = 0; i < n; i++) f.push_back({2 * i, 2 * ((i + 1) % n), 2 * ((i + 1) % n) + 1, 2 * i + 1});
  QBObject *ring = add_mesh("ring", p, f);
  select_all_surfaces(ring);
  expect_round_trip([] { wynringsplit_go(); });
  QBObject *copy = first_child();
  EXPECT_EQ(corner_counts(copy), std::vector<int>(2 * n, 4));
  for (const Point3 &q : new_points(copy, p)) EXPECT_EQ(q.z, 1);
  // 16 old vertices and 8 midpoints at z 1, halfway between 0 and 2. This count also guards the
  // loop above, which would pass if there were no new points at all.
  EXPECT_EQ(copy->geom.numvert, 3 * n);
  EXPECT_EQ(selection_get_num_surfaces(), 2 * n);  // the new surfaces are selected
}

TEST_F(RingSplitTest, CornerOfAnLBecomesFourQuadsAroundItsMean) {
  const std::vector<Point3> p = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {0, 2, 0}, {1, 2, 0}};
  // The first quad is the corner, with one neighbour to its right and one above. It is divided
  // both ways into four, and each arm is cut into two: 4 + 2 + 2 = 8 quads.
  QBObject *l = add_mesh("ell", p, {{0, 1, 4, 3}, {1, 2, 5, 4}, {3, 4, 7, 6}});
  select_all_surfaces(l);
  expect_round_trip([] { wynringsplit_go(); });
  QBObject *copy = first_child();
  EXPECT_EQ(corner_counts(copy), std::vector<int>(8, 4));
  // The middle vertex of the corner quad, used by its four quads.
  int at_middle = 0;
  for (Surface *s : surfaces_of(copy))
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *k = (SVertex *)c->data;
      if (k->vertex->x == 0.5f && k->vertex->y == 0.5f) {
        at_middle++;
        EXPECT_FLOAT_EQ(k->u, 0.5f);
        EXPECT_FLOAT_EQ(k->v, 0.5f);
      }
    }
  EXPECT_EQ(at_middle, 4);
}

TEST_F(RingSplitTest, TriangleStripGivesTrianglesAtTheEndsAndTriangleQuadPairsInside) {
  const std::vector<Point3> p = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}};
  QBObject *t = add_mesh("tris", p, {{0, 1, 3}, {1, 4, 3}, {1, 2, 4}, {2, 5, 4}});
  select_all_surfaces(t);
  expect_round_trip([] { wynringsplit_go(); });
  // The shared edges 1-3, 1-4 and 2-4 are divided. Each end triangle has one of them and becomes
  // two triangles; each inner one has two and becomes a triangle and a quad. That makes 4 + 2
  // triangles and 2 quads.
  EXPECT_EQ(corner_counts(first_child()), (std::vector<int>{3, 3, 3, 3, 3, 3, 4, 4}));
}

TEST_F(RingSplitTest, LoneQuadIsNotDividedButStillReplacedByAnUnnamedCopy) {
  // A single quad shares no edge with another selected surface, so there is nothing to divide, but
  // the swap and its undo step still take place.
  QBObject *o = strip(1, "lone");
  select_all_surfaces(o);
  expect_round_trip([] { wynringsplit_go(); });
  QBObject *copy = first_child();
  EXPECT_NE(copy, o);
  EXPECT_EQ(corner_counts(copy), std::vector<int>{4});
  EXPECT_TRUE(copy->name == nullptr || copy->name[0] == 0);
}

TEST_F(RingSplitTest, UnselectedNeighbourKeepsTheNewCornerAsAFifth) {
  QBObject *o = strip(3);
  std::vector<Surface *> s = surfaces_of(o);
  select_surfaces({s[0], s[1]});
  expect_round_trip([] { wynringsplit_go(); });
  // The two selected quads become four. Their loop ends on the edge at x 2, which the third quad
  // also uses, so that quad takes in the midpoint and stays joined to them along the edge.
  EXPECT_EQ(corner_counts(first_child()), (std::vector<int>{4, 4, 4, 4, 5}));
}

TEST_F(RingSplitTest, ChildrenMoveToTheCopyAndBack) {
  QBObject *o = strip(3, "holder");
  add_box("kid", {5, 5, 5}, {6, 6, 6}, o);
  // A sibling behind the strip shows that the copy goes into the strip's own place and not to the
  // end of the list.
  QBObject *after = add_box("after", {8, 8, 8}, {9, 9, 9});
  select_all_surfaces(o);
  expect_round_trip([] { wynringsplit_go(); });
  QBObject *copy = first_child();
  EXPECT_EQ(scene_tree(world), "(kid) after");  // the copy has no name
  EXPECT_EQ(children_of(world)[1], after);
  UNDO();
  EXPECT_EQ(scene_tree(world), "holder(kid) after");
  REDO();
  // Redo brings back the very same copy, not a newly made one, so pointers to it stay valid across
  // undo and redo.
  EXPECT_EQ(first_child(), copy);
}

TEST_F(RingSplitTest, NestedOwnersAreBothReplaced) {
  QBObject *outer = strip(2, "outer");
  QBObject *inner = strip(2, "inner", outer);
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  // Both objects' surfaces go into one list, because a second call of select_surfaces would clear
  // the first object's selection.
  listitem *l = nullptr;
  for (Surface *s : surfaces_of(outer)) list_add_item(&l, s);
  for (Surface *s : surfaces_of(inner)) list_add_item(&l, s);
  qb_selection_select_surfacelist(l);
  list_free(&l);
  expect_round_trip([] { wynringsplit_go(); });
  QBObject *copy = first_child();
  // Exactly one child: the inner copy has taken the inner original's place under the outer copy,
  // and the original does not hang there beside it.
  ASSERT_EQ(copy->numchildren, 1);
  EXPECT_EQ(corner_counts(copy), std::vector<int>(4, 4));
  EXPECT_EQ(corner_counts((QBObject *)copy->children->data), std::vector<int>(4, 4));
}

TEST_F(RingSplitTest, NothingSelectedIsRefused) {
  strip(3);
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  const SceneSnapshot before = take_scene_snapshot();
  // A refused call must not leave an empty undo step behind, so the count is compared as well as
  // the scene.
  const int steps = undo_count;
  EXPECT_EQ(boxes_of([] { wynringsplit_go(); }), "ringsplit : no surfaces selected\n");
  EXPECT_EQ(undo_count, steps);
  EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "");
}

// Escape while the copies are made (first case) and while the swapped-in
// copies are divided (second case): the scene, its tree and its selection
// are as they were, and no step is recorded.
TEST_F(RingSplitTest, EscapeLeavesTheSceneAsItWasAndRecordsNothing) {
  const int side = 50;  // enough surfaces for the tool to ask for Escape
  std::vector<Point3> p;
  std::vector<std::vector<int>> f;
  for (int j = 0; j <= side; j++)
    for (int i = 0; i <= side; i++) p.push_back({(float)i, (float)j, 0});
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) {
      // Lower left corner of the cell in rows of side + 1 = 51 points. For i 0 and j 1, a is 51
      // and the quad is 51, 52, 103, 102.
      const int a = j * (side + 1) + i;
      f.push_back({a, a + 1, a + side + 2, a + side + 1});
    }
  // Static because the escape hook is a plain function pointer: the lambdas below cannot capture,
  // but they can read static variables.
  static QBObject *grid;
  static QBWorld *scene;
  grid = add_mesh("grid", p, f);
  scene = world;
  struct Case {
    const char *name;
    int (*escape)(void);
  };
  const Case cases[] = {
      {"while copying", [] { return 1; }},
      {"while dividing",
       [] {
         // Once the first child is no longer the grid, the copies are in the scene, so Escape is
         // reported from the dividing stage on and not before.
         if (scene->children->data != grid) return 1;
         // The next ask comes only after a pause: make one.
         std::this_thread::sleep_for(std::chrono::milliseconds(30));
         return 0;
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Both cases use the same grid, so the second one also depends on the first having put it
    // back.
    select_all_surfaces(grid);
    const SceneSnapshot before = take_scene_snapshot();
    const std::vector<QBObject *> objects_before = all_objects();
    const int steps = undo_count;
    int (*saved)(void) = model_feedback.escape_pressed;
    model_feedback.escape_pressed = c.escape;
    wynringsplit_go();
    // The hook is put back before the checks, so a failing one cannot leave it set for later
    // tests.
    model_feedback.escape_pressed = saved;
    EXPECT_EQ(undo_count, steps);
    // The list of objects is compared too, since a copy left over outside the world's tree would
    // not show in the tree itself.
    EXPECT_EQ(all_objects(), objects_before);
    EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
    EXPECT_EQ(selection_count_mismatch(), "");
    EXPECT_EQ(first_child(), grid);
  }
}

}  // namespace
