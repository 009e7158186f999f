// Merging objects (and the strip functions), making holes and optimizing
// vertices and surfaces: small fixtures with exact counts and positions, the
// refusals, and undo back to the scene before.
#include <meshoptimizer.h>

#include <cmath>
#include <random>

#include "edit_fixtures.h"
#include "quib/hierarchy.h"
#include "quib/make_hole.h"
#include "quib/merge.h"
#include "quib/optimize.h"
#include "quib/pref_values.h"
#include "quib/surface_centre.h"
#include "scene_snapshot.h"

namespace {

// Runs the strip, merge, hole and optimize functions on small meshes and checks the counts,
// positions and links that result. The command tests build objects, select them, take a snapshot,
// run the command, then check the undo label and messages and step through undo and redo between
// two snapshots. Other tests call the underlying functions directly, without a selection. The hole
// percentage is a global preference that tests overwrite, so it is saved before a test and
// restored after it. The undo label is emptied at the start, so a refused command can be
// recognised by a label that is still empty.
class MergeHoleOptimizeTest : public EditTest {
 protected:
  // SetUp overwrites the 50 with the global's current value before a test body runs.
  int saved_percent = 50;
  void SetUp() override {
    EditTest::SetUp();
    saved_percent = prefs_hole_percent;
    edit_undo_label.clear();
  }
  void TearDown() override {
    prefs_hole_percent = saved_percent;
    EditTest::TearDown();
  }
  // Half the side is 1, so a hole percentage divided by 100 is also half the side of the opening:
  // 50 gives 0.5.
  QBObject *add_square(const char *name = "square") {
    return add_object(name, {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}}, {{0, 1, 2, 3}});
  }
  // Keeps the surface's corner order, so a comparison also checks the order in which the corners
  // run.
  static std::vector<Position> corner_positions(Surface *s) {
    std::vector<Position> out;
    for (listitem *c = s->svlist; c; c = c->next) {
      Vertex *v = ((SVertex *)c->data)->vertex;
      out.push_back({v->x, v->y, v->z});
    }
    return out;
  }
};

// ---- Strip functions ----

TEST_F(MergeHoleOptimizeTest, StripMovesTheWholeTreeAndDeletesTheSource) {
  QBObject *target = add_triangle();
  QBObject *source = add_cube("source");
  QBObject *child = create_regular_cube();
  object_add_child(source, child);
  // Taken before the strip, because the list has another head afterwards: 8 vertices of the source
  // and 8 of its child go in front, leaving this one at index 16.
  Vertex *first_of_target = (Vertex *)target->geom.vertexlist->data;
  strip_object(source, target);
  EXPECT_EQ(target->geom.numvert, 3 + 8 + 8);  // coincident vertices stay apart
  EXPECT_EQ(target->geom.numsurface, 1 + 6 + 6);
  // The source has left the world together with its child, so neither pointer may be used after
  // the strip.
  EXPECT_EQ(world->numchildren, 1);
  // Moved geometry comes first; the target's own follows.
  EXPECT_EQ(list_index(target->geom.vertexlist, first_of_target), 16);
  EXPECT_EQ(tree_inconsistency(world), "");
}

TEST_F(MergeHoleOptimizeTest, StripRefusesATargetInsideTheSource) {
  QBObject *source = add_cube("source");
  QBObject *child = create_regular_cube();
  object_add_child(source, child);
  // Stripping into the source's own tree would delete the target along with the source. Both strip
  // functions must leave such a call without effect, and so must a source that is its own target.
  strip_object(source, child);
  strip_object_reuse_vertices(source, child);
  strip_object(source, source);
  EXPECT_EQ(source->geom.numvert, 8);
  EXPECT_EQ(child->geom.numvert, 8);
}

TEST_F(MergeHoleOptimizeTest, StripReusingVerticesJoinsExactPlacesOnly) {
  // The target's square shares two corners with the source's triangle
  // (one written as -0), the third lies 1e-6 away from the target's corner.
  QBObject *target = add_object("t", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  QBObject *source = add_object("s", {{-0.0f, 0, 0}, {1, 0, 0}, {1, 1e-6f, 1}}, {{0, 1, 2}});
  strip_object_reuse_vertices(source, target);
  // 4 + 3 - 2: two corners of the triangle take over vertices of the square, and the third brings
  // its own.
  EXPECT_EQ(target->geom.numvert, 5);
  EXPECT_EQ(target->geom.numsurface, 2);
  EXPECT_EQ(world->numchildren, 1);
  Surface *moved = (Surface *)target->geom.surfacelist->data;
  // The one vertex that moved stands first in the list, so the square's corner at the origin is
  // now at index 1. The triangle's corner written with -0 must point to that same vertex.
  EXPECT_EQ(surface_get_vertex(moved, 0), object_get_vertex_at(target, 1));
  EXPECT_EQ(tree_inconsistency(world), "");
}

// ---- The merge command ----

TEST_F(MergeHoleOptimizeTest, MergeJoinsTwoCubesWithChildrenInTheFirstOnesPlace) {
  QBObject *before = add_triangle();
  QBObject *a = add_cube("a");
  QBObject *b = add_cube("b");
  QBObject *kid = create_regular_cube();
  object_add_child(b, kid);
  // The line follows the cubes as the triangle precedes them, so the merged object must land at
  // index 1 between two untouched neighbours.
  add_line();
  // Group mode selects the top objects, whose trees come in whole.
  select_objects({a, b}, SELECT_MODE_GROUP);
  SceneSnapshot start = take_scene_snapshot();
  selected_object_merge();
  ASSERT_EQ(world->numchildren, 3) << scene_tree(world) << " dialogs " << (edit_dialogs.empty() ? "" : edit_dialogs[0]);
  QBObject *merged = object_get_kid_at(world, 1);
  EXPECT_EQ(object_get_kid_at(world, 0), before);
  EXPECT_STREQ(merged->name, "a");
  // 8 vertices from each of a, b and the kid. Coincident ones are not joined, and the kid's
  // geometry ends up in the merged object itself, which has no children.
  EXPECT_EQ(merged->geom.numvert, 24);
  EXPECT_EQ(merged->geom.numsurface, 18);
  EXPECT_EQ(merged->numchildren, 0);
  EXPECT_TRUE(merged->flags & OBJECT_SELECTED);
  EXPECT_EQ(edit_undo_label, "merge");
  EXPECT_TRUE(said(edit_messages, "merging done"));
  SceneSnapshot after = take_scene_snapshot();
  expect_world_undo_redo(start, after);
}

TEST_F(MergeHoleOptimizeTest, MergeWithAnObjectAndItsChildSelectedTakesTheChildOnce) {
  QBObject *a = add_cube("a");
  QBObject *b = add_cube("b");
  select_objects({a, b});
  // A child attached to a selected object, then selected itself: last in
  // the selection order, after its parent.
  QBObject *kid = create_regular_cube();
  qb_object_set_name(kid, "kid");
  object_add_child(a, kid);
  qb_select_object(kid);
  // The flags are combined bit by bit, so the result is nonzero only if both objects carry the
  // selected bit.
  ASSERT_TRUE(a->flags & kid->flags & OBJECT_SELECTED);
  selected_object_merge();
  ASSERT_EQ(world->numchildren, 1);
  QBObject *merged = object_get_kid_at(world, 0);
  // a, its kid and b give 8 each. Taking the kid once through its parent and again through the
  // selection would give 32.
  EXPECT_EQ(merged->geom.numvert, 24);
  EXPECT_EQ(merged->geom.numsurface, 18);
}

TEST_F(MergeHoleOptimizeTest, MergeRefusals) {
  QBObject *a = add_cube("a");
  select_objects({a});
  selected_object_merge();
  EXPECT_TRUE(said(edit_dialogs, "Merge: error - select two or more objects"));
  EXPECT_EQ(world->numchildren, 1);
  EXPECT_EQ(edit_undo_label, "");
  // The status line does not stay on "merging...".
  ASSERT_FALSE(edit_messages.empty());
  EXPECT_EQ(edit_messages.back(), "Merge: select two or more objects; nothing changed");
}

// ---- Holes ----

TEST_F(MergeHoleOptimizeTest, HoleRingsAtHalfAndAtOneAndAHalf) {
  // One percentage and the ring expected from it, for an opening inside the square and one outside
  // it.
  struct Case {
    int percent;
    float inner;     // half the side of the opening
    float normal_z;  // of the ring quads (outside the ring's order is turned round to keep it)
  };
  for (const Case &c : {Case{50, 0.5f, 1}, Case{150, 1.5f, 1}}) {
    SCOPED_TRACE(c.percent);
    // The second round needs an empty world, or the square of the first would still be there.
    clear_world();
    prefs_hole_percent = c.percent;
    QBObject *o = add_square();
    select_surfaces({(Surface *)o->geom.surfacelist->data});
    SceneSnapshot start = take_scene_snapshot();
    selected_surfaces_make_hole();
    EXPECT_EQ(edit_undo_label, "make hole");
    // One quad per edge of the square replaces the surface, and the 8 vertices are its 4 corners
    // plus 4 new ones.
    ASSERT_EQ(o->geom.numsurface, 4);
    EXPECT_EQ(o->geom.numvert, 8);
    EXPECT_EQ(selection_get_num_surfaces(), 4);
    const float i = c.inner;
    std::vector<Position> want = {{-i, -i, 0}, {-i, i, 0}, {-1, -1, 0}, {-1, 1, 0}, {i, -i, 0}, {i, i, 0}, {1, -1, 0}, {1, 1, 0}};
    // The positions are compared as a sorted list, so the order of the vertices in the object does
    // not matter here.
    std::sort(want.begin(), want.end());
    EXPECT_EQ(positions(o), want);
    for (listitem *l = o->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      EXPECT_EQ(s->numvert, 4);
      EXPECT_NEAR(s->normal.z, c.normal_z, 1e-6);
    }
    SceneSnapshot after = take_scene_snapshot();
    expect_undo_redo(start, after);
  }
}

TEST_F(MergeHoleOptimizeTest, HoleInnerTextureCoordinatesAndInnerSurface) {
  QBObject *o = add_square();
  Surface *s = (Surface *)o->geom.surfacelist->data;
  int k = 0;
  // Corners 0 to 3 get (0,0), (1,0), (1,1) and (0,1), so u is (x + 1) / 2 and v is (y + 1) / 2. An
  // inner corner at -0.5 must therefore have 0.25, and one at 0.5 must have 0.75.
  for (listitem *c = s->svlist; c; c = c->next, k++) {
    ((SVertex *)c->data)->u = k == 1 || k == 2 ? 1.0f : 0.0f;
    ((SVertex *)c->data)->v = k >= 2 ? 1.0f : 0.0f;
  }
  listitem *verts = nullptr, *rings = nullptr;
  Surface *inner = surface_make_hole(o, s, 0.5f, 0, &verts, &rings);
  ASSERT_NE(inner, nullptr);
  EXPECT_EQ(list_count(verts), 4);
  EXPECT_EQ(list_count(rings), 4);
  // 1 + 4 ring quads. The command ends with 4, since there the original surface goes.
  EXPECT_EQ(o->geom.numsurface, 5);  // the surface stays, the inner one is the caller's
  std::vector<Position> want = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  EXPECT_EQ(corner_positions(inner), want);
  SVertex *c0 = (SVertex *)inner->svlist->data;
  SVertex *c2 = surface_get_svertex_at(inner, 2);
  EXPECT_FLOAT_EQ(c0->u, 0.25f);
  EXPECT_FLOAT_EQ(c0->v, 0.25f);
  EXPECT_FLOAT_EQ(c2->u, 0.75f);
  EXPECT_FLOAT_EQ(c2->v, 0.75f);
  surface_free(inner);
  list_free(&verts);
  list_free(&rings);
  // A line gets no hole.
  QBObject *line = add_line();
  EXPECT_EQ(surface_make_hole(line, (Surface *)line->geom.surfacelist->data, 0.5f, 0, nullptr, nullptr), nullptr);
  // The refusal comes before any vertex is added.
  EXPECT_EQ(line->geom.numvert, 3);
}

TEST_F(MergeHoleOptimizeTest, HoleRefusals) {
  QBObject *o = add_square();
  // Surface mode with an empty selection reaches the first refusal; the negative percentage is
  // tried afterwards with a surface selected.
  select_mode_raw_and_clear(SELECT_MODE_SURFACE);
  selected_surfaces_make_hole();
  EXPECT_TRUE(said(edit_messages, "surface make hole - no surfaces selected"));
  select_surfaces({(Surface *)o->geom.surfacelist->data});
  prefs_hole_percent = -10;
  selected_surfaces_make_hole();
  EXPECT_TRUE(said(edit_dialogs, "the hole % setting is less than zero - set it to a positive number"));
  EXPECT_EQ(o->geom.numsurface, 1);
  EXPECT_EQ(edit_undo_label, "");
}

// ---- Optimizing vertices ----

TEST_F(MergeHoleOptimizeTest, OptimizeJoinsExactPlacesOnly) {
  // Two triangles side by side, each with its own copy of the shared edge
  // (one copy written with -0, which meets +0); a pair 1e-6 apart stays.
  QBObject *o = add_object("o",
                           {{0, 0, 0}, {1, 0, 0}, {0, 1, 0},          // 0 1 2
                            {1, 0, 0}, {-0.0f, 1, 0}, {1, 1, 0},      // 3 4 5
                            {2, 2, 1e-6f}, {2, 2, 0}},                // 6 7
                           {{0, 1, 2}, {3, 5, 4}, {5, 6, 7}});
  Vertex *kept = object_get_vertex_at(o, 1);
  select_objects({o});
  SceneSnapshot start = take_scene_snapshot();
  optimize_selected();
  EXPECT_EQ(edit_undo_label, "optimize vertices");
  EXPECT_TRUE(said(edit_dialogs, "Vertex optimization finished - vertices removed = 2"));
  EXPECT_EQ(o->geom.numvert, 6);
  // This corner used vertex 3, a copy of vertex 1. The earlier vertex of the pair survives and the
  // surface is pointed to it.
  EXPECT_EQ(surface_get_vertex(object_get_surface_at(o, 1), 0), kept);
  expect_world_undo_redo(start, take_scene_snapshot());
}

TEST_F(MergeHoleOptimizeTest, OptimizeGoesIntoChildrenAndDropsRepeatedCorners) {
  QBObject *o = add_object("o", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  QBObject *kid = create_regular_cube();
  object_add_child(o, kid);
  strip_object(create_regular_cube(), kid);  // a second cube on top of the first
  // One vertex goes from the object itself and 8 from the kid. Joining vertices 1 and 2 makes the
  // quad pass one vertex twice, so it drops to three corners.
  EXPECT_EQ(object_optimize(o), 1 + 8);
  EXPECT_EQ(o->geom.numvert, 3);
  EXPECT_EQ(((Surface *)o->geom.surfacelist->data)->numvert, 3);
  EXPECT_EQ(kid->geom.numvert, 8);
  // Surfaces that coincide after the join are kept: 6 + 6.
  EXPECT_EQ(kid->geom.numsurface, 12);
}

TEST_F(MergeHoleOptimizeTest, OptimizeNothingSelected) {
  add_cube();
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  optimize_selected();
  EXPECT_TRUE(said(edit_messages, "optimize: not objects selected"));
  EXPECT_EQ(edit_undo_label, "");
}

// The outside peer: meshoptimizer's remap of the same positions counts the
// same unique vertices (a grid with duplicates, zeros of both signs).
TEST_F(MergeHoleOptimizeTest, OptimizeCountsTheSameUniqueVerticesAsMeshoptimizer) {
  // The fixed seed gives the same points on each run.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> cell(-20, 20);
  std::vector<float> xyz;
  QBObject *o = qb_new_object();
  for (int i = 0; i < 3000; i++) {
    float p[3];
    // Multiples of 0.125 are exact in a float, so equal cells give equal coordinates. With 41
    // values per axis, 3000 points give about 65 coinciding pairs.
    for (float &c : p) c = (float)cell(rng) * 0.125f;
    if (p[0] == 0 && i % 2) p[0] = -0.0f;
    xyz.insert(xyz.end(), p, p + 3);
    object_add_vertex(o, new_vertex_set(p[0], p[1], p[2]));
  }
  object_add_child(world, o);
  std::vector<unsigned int> remap(3000);
  // The null index list makes it treat the 3000 vertices as an unindexed sequence, so the index
  // count equals the vertex count.
  size_t unique = meshopt_generateVertexRemap(remap.data(), nullptr, 3000, xyz.data(), 3000, 3 * sizeof(float));
  int removed = object_optimize(o);
  EXPECT_EQ((size_t)o->geom.numvert, unique);
  EXPECT_EQ(removed, 3000 - (int)unique);
}

// ---- Optimizing surfaces ----

TEST_F(MergeHoleOptimizeTest, OptimizeSurfacesRemovesDuplicatesAndBadSurfaces) {
  // Triangle 0 1 2 and its reverse; a two-corner polygon on 3 4 (4 used by
  // nothing else, 3 also by the line); a two-corner line 3 5 that stays.
  QBObject *o = add_object("o", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {5, 5, 5}, {6, 6, 6}, {7, 7, 7}},
                           {{0, 1, 2}, {2, 1, 0}, {3, 4}});
  Surface *line = new_surface();
  surface_set_type(line, SURFACE_LINE);
  surface_add_vertex(line, object_get_vertex_at(o, 3), 0, 0);
  surface_add_vertex(line, object_get_vertex_at(o, 5), 0, 0);
  object_add_surface(o, line);
  Surface *first = object_get_surface_at(o, 0);
  // Its single surface has one corner. Once that is removed nothing is left, and the object goes
  // too.
  QBObject *empty = add_object("empty", {{9, 9, 9}}, {{0}});
  select_objects({o, empty});
  SceneSnapshot start = take_scene_snapshot();
  selected_optimize_surfaces();
  EXPECT_EQ(edit_undo_label, "optimize surfaces");
  // The first triangle and the line stay. The three removals are the reversed triangle, the
  // two-corner polygon and the one-corner surface of the other object.
  EXPECT_EQ(o->geom.numsurface, 2);
  EXPECT_EQ(object_get_surface_at(o, 0), first);
  EXPECT_EQ(object_get_surface_at(o, 1), line);
  // Only vertex 4 goes, as vertex 3 is still used by the line.
  EXPECT_EQ(o->geom.numvert, 5);
  EXPECT_EQ(world->numchildren, 1);
  EXPECT_TRUE(said(edit_dialogs,
                   "Surface optimization finished.\n\nSurfaces (duplicates or with one vertex or bad polygon) "
                   "removed :3\nObjects (with no geometry or children) removed: 1"));
  expect_world_undo_redo(start, take_scene_snapshot());
}

TEST_F(MergeHoleOptimizeTest, SurfaceCompareAndCentre) {
  QBObject *o = add_object("o", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}}, {{0, 1, 2, 3}, {3, 2, 1, 0}, {0, 1, 2}});
  Surface *a = object_get_surface_at(o, 0), *b = object_get_surface_at(o, 1), *t = object_get_surface_at(o, 2);
  EXPECT_EQ(surface_compare(a, b), 1);
  // The triangle's corners are all among the quad's, so a test for containment would wrongly match
  // one way round; hence both orders.
  EXPECT_EQ(surface_compare(a, t), 0);
  EXPECT_EQ(surface_compare(t, a), 0);
  float u = -1, v = -1;
  qb_surface_calc_centre_uv(a, &u, &v);
  EXPECT_FLOAT_EQ(a->centre.x, 1);
  EXPECT_FLOAT_EQ(a->centre.y, 1);
  // The mean of 0, 0.25, 0.5 and 0.75, which is 0.375.
  EXPECT_FLOAT_EQ(u, 0.25f * (0 + 1 + 2 + 3) / 4);
  EXPECT_FLOAT_EQ(v, 0.5f);
  Surface *none = new_surface();
  // Starts away from zero, so the check shows that the centre is written even for a surface
  // without corners.
  none->centre = Point3{5, 5, 5};
  qb_surface_calc_centre(none);
  EXPECT_EQ(none->centre.x, 0);
  surface_free(none);
  // Corners 0 and 3 meet across the wrap from the last corner to the first, while 0 and 2 lie on a
  // diagonal.
  EXPECT_EQ(qb_surface_vertices_are_adjacent(a, object_get_vertex_at(o, 0), object_get_vertex_at(o, 3)), 1);
  EXPECT_EQ(qb_surface_vertices_are_adjacent(a, object_get_vertex_at(o, 0), object_get_vertex_at(o, 2)), 0);
}

}  // namespace
