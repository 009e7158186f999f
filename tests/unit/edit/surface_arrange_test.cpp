// Edge flip, reversing and orienting surfaces, fragment and explode.
#include <cstdlib>

#include "edit_fixtures.h"
#include "quib/edge.h"
#include "quib/messages.h"
#include "quib/surface_arrange.h"

namespace {

// The helpers judge a result by geometry alone: corner positions in list order, and the side that
// a freshly computed normal points to. The tests build small meshes, select parts of them, run a
// command and then compare the mesh, the status text and the undo steps.
class SurfaceArrangeTest : public EditTest {
 protected:
  // Two triangles a(0,0) b(1,0) c(1,1) and a c d(0,1) forming a square.
  QBObject *square() {
    return add_object("square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}});
  }
  // The order is that of the corner list, so the result shows the winding and also which corner
  // comes first. The same triangle started at another corner compares as different.
  static std::vector<Position> corners(Surface *s) {
    std::vector<Position> out;
    for (listitem *c = s->svlist; c; c = c->next) {
      Vertex *v = ((SVertex *)c->data)->vertex;
      out.push_back({v->x, v->y, v->z});
    }
    return out;
  }
  // 1 when the surface's normal points away from the point.
  static bool faces_away(Surface *s, Point3 centre) {
    // The normal is recalculated because a test may just have turned the surface. The sign of
    // normal times (surface centre - point) then decides: a cube face at x = 0.5 with normal (1,
    // 0, 0) gives 0.5 for the origin, and the reversed face gives -0.5. A face whose plane holds
    // the point gives 0 and counts as not facing away.
    surface_calc_normal(s);
    return s->normal.x * (s->centre.x - centre.x) + s->normal.y * (s->centre.y - centre.y) +
               s->normal.z * (s->centre.z - centre.z) >
           0;
  }
  // Measured from the origin, so it makes sense for objects that surround the origin, like the
  // fixture's cube. An intact cube gives 6, and each reversed face takes one off.
  static int outward_faces(QBObject *o) {
    int n = 0;
    for (listitem *l = o->geom.surfacelist; l; l = l->next) n += faces_away((Surface *)l->data, {0, 0, 0});
    return n;
  }
};

TEST_F(SurfaceArrangeTest, FlipEdgeTurnsTheDiagonalAndUndoes) {
  QBObject *o = square();
  select_surfaces({surface_at(o, 0), surface_at(o, 1)});
  // Taken after selecting, so that undo has to bring back the selection together with the old
  // diagonal.
  SceneSnapshot before = take_scene_snapshot();
  selected_flip_edge();
  EXPECT_TRUE(said(edit_messages, "edge flipped"));
  EXPECT_EQ(edit_undo_label, "flip edge");
  ASSERT_EQ(o->geom.numsurface, 2);
  // Both new triangles hold the diagonal (1,0)-(0,1), wound as before.
  std::vector<std::vector<Position>> got = {corners(surface_at(o, 0)), corners(surface_at(o, 1))};
  // Sorting makes the check independent of which triangle comes first in the object. The corner
  // order inside each triangle is left as it is, so a changed winding still fails.
  std::sort(got.begin(), got.end());
  std::vector<std::vector<Position>> want = {{{0, 1, 0}, {0, 0, 0}, {1, 0, 0}}, {{1, 0, 0}, {1, 1, 0}, {0, 1, 0}}};
  EXPECT_EQ(got, want);
  EXPECT_EQ(selection_get_num_surfaces(), 2);
  // The stored normals are read as the command left them, with no recalculation here.
  for (listitem *l = o->geom.surfacelist; l; l = l->next) EXPECT_GT(((Surface *)l->data)->normal.z, 0.99f);
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(SurfaceArrangeTest, FlipEdgeRefusesWithoutRecording) {
  QBObject *o = square();
  // The fan's triangles touch in vertex 0 alone, which gives the count of 1 in the last message.
  // In the second object the surfaces do share the whole edge 1-2, so the four corners of the
  // first one are what rules them out.
  QBObject *fan = add_object("fan", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0}, {0, -1, 0}}, {{0, 1, 2}, {0, 3, 4}});
  QBObject *quad = add_object("quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}},
                              {{0, 1, 2, 3}, {1, 4, 2}});
  struct Case {
    std::vector<Surface *> selected;
    const char *dialog, *message;
  } cases[] = {
      {{surface_at(o, 0)}, "Flip edge - select two triangles that share a single edge (two vertices).", nullptr},
      {{surface_at(o, 0), surface_at(fan, 0)}, "Flip edge - both triangles must be in the same object.\n", nullptr},
      {{surface_at(quad, 0), surface_at(quad, 1)}, "Flip edge - both surfaces must be triangles", nullptr},
      {{surface_at(fan, 0), surface_at(fan, 1)}, nullptr,
       "Flip edge - two of the vertices must be shared by both surfaces.\nNumber of vertices shared: 1"},
  };
  for (const Case &c : cases) {
    select_mode_raw_and_clear(SELECT_MODE_SURFACE);
    // The list just carries the pointers to the selection call. The same surfaces return in later
    // cases, so list_free has to release the links and leave the surfaces alive.
    listitem *list = nullptr;
    for (Surface *s : c.selected) list_add_item(&list, s);
    qb_selection_select_surfacelist(list);
    list_free(&list);
    edit_dialogs.clear();
    edit_messages.clear();
    selected_flip_edge();
    // Comparing the whole vector also proves that exactly one dialog came up.
    if (c.dialog) EXPECT_EQ(edit_dialogs, std::vector<std::string>{c.dialog});
    if (c.message) EXPECT_TRUE(said(edit_messages, c.message));
    // No case may record a step, so the count stays at 0 through the whole loop.
    EXPECT_EQ(undo_count, 0);
  }
}

TEST_F(SurfaceArrangeTest, JoiningAcrossTheSharedEdgeMakesOneQuad) {
  QBObject *o = square();
  select_surfaces({surface_at(o, 0), surface_at(o, 1)});
  SceneSnapshot before = take_scene_snapshot();
  test_working_but_only_works_with_one_shared_edge();
  EXPECT_EQ(edit_undo_label, "quadrangulate");
  ASSERT_EQ(o->geom.numsurface, 1);
  // The corners run counterclockwise seen from +z, as in both triangles, so the quad keeps facing
  // the same side. The expected list also fixes (1, 1) as the first corner.
  EXPECT_EQ(corners(surface_at(o, 0)), (std::vector<Position>{{1, 1, 0}, {0, 1, 0}, {0, 0, 0}, {1, 0, 0}}));
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(SurfaceArrangeTest, FlipNormalsUndoTurnsBackExactlyTheFlippedSurfaces) {
  QBObject *cube = add_cube();
  Surface *a = surface_at(cube, 0), *b = surface_at(cube, 1), *c = surface_at(cube, 2);
  select_surfaces({a, b});
  // The result is 1 although two surfaces turn, so it tells success and is no count. With nothing
  // selected it is 0, as tested below.
  EXPECT_EQ(selected_flip_surface_normals(), 1);
  EXPECT_EQ(outward_faces(cube), 4);
  EXPECT_FALSE(faces_away(a, {0, 0, 0}));
  // Another selection at the time of the undo changes nothing.
  select_surfaces({c});
  UNDO();
  EXPECT_EQ(outward_faces(cube), 6);
  REDO();
  EXPECT_EQ(outward_faces(cube), 4);
  EXPECT_TRUE(faces_away(c, {0, 0, 0}));

  clear_selection();
  const int steps = undo_count;
  EXPECT_EQ(selected_flip_surface_normals(), 0);
  EXPECT_TRUE(said(edit_messages, "flip normals: no whole surfaces selected"));
  EXPECT_EQ(undo_count, steps);
}

TEST_F(SurfaceArrangeTest, RandomizeFlipsTheSurfacesRandDraws) {
  QBObject *cube = add_cube();
  select_objects({cube});
  select_surfaces({surface_at(cube, 0), surface_at(cube, 1), surface_at(cube, 2), surface_at(cube, 3),
                   surface_at(cube, 4), surface_at(cube, 5)});
  std::srand(7);
  int expected = 0;
  // Predicts the command's choice by replaying its draws: one per selected surface, which flips
  // when the draw modulo 100 is below 50. The seed is set again afterwards so that the command
  // sees the same numbers, and any further rand() call in between would break the match.
  for (int i = 0; i < 6; i++) expected += std::rand() % 100 < 50;
  std::srand(7);
  SceneSnapshot before = take_scene_snapshot();
  selected_randomize_surface_normals();
  EXPECT_EQ(outward_faces(cube), 6 - expected);
  // When no surface is drawn the command aborts without a step, so there would be nothing to undo.
  if (expected > 0) expect_undo_redo(before, take_scene_snapshot());

  // A draw that chooses nothing aborts.
  unsigned seed = 1;
  for (;; seed++) {
    std::srand(seed);
    // With a single surface selected the first draw decides alone, and 50 or more leaves the
    // surface as it is.
    if (std::rand() % 100 >= 50) break;
  }
  select_surfaces({surface_at(cube, 0)});
  const int steps = undo_count;
  // The search has used up the draw it found, so the generator must be started again from that
  // seed.
  std::srand(seed);
  edit_messages.clear();
  selected_randomize_surface_normals();
  EXPECT_TRUE(said(edit_messages, "flip normals: no whole surfaces selected"));
  EXPECT_EQ(undo_count, steps);
}

TEST_F(SurfaceArrangeTest, OrientAdjacentMakesACubeWithTwoFlippedFacesOutward) {
  QBObject *cube = add_cube();
  surface_reverse_normal(surface_at(cube, 1));
  surface_reverse_normal(surface_at(cube, 4));
  object_calc_normals_force(cube);
  ASSERT_EQ(outward_faces(cube), 4);
  // Face 0 was not reversed. It is the seed whose side spreads over the cube, so exactly faces 1
  // and 4 have to turn.
  select_surfaces({surface_at(cube, 0)});
  SceneSnapshot before = take_scene_snapshot();
  selected_surface_orient_adjacent();
  EXPECT_EQ(edit_undo_label, "Unify Normals");
  EXPECT_TRUE(said(edit_messages, "surfaces flipped: 2"));
  EXPECT_EQ(outward_faces(cube), 6);
  expect_undo_redo(before, take_scene_snapshot());

  // A second run reverses nothing and is still recorded.
  const int steps = undo_count;
  selected_surface_orient_adjacent();
  EXPECT_TRUE(said(edit_messages, "surfaces flipped: 0"));
  EXPECT_EQ(undo_count, steps + 1);
  EXPECT_EQ(outward_faces(cube), 6);

  // Seeded on an inward face, every other face turns inward.
  surface_reverse_normal(surface_at(cube, 3));
  select_surfaces({surface_at(cube, 3)});
  selected_surface_orient_adjacent();
  EXPECT_EQ(outward_faces(cube), 0);
}

TEST_F(SurfaceArrangeTest, OrientAdjacentNeedsExactlyOneSurface) {
  QBObject *cube = add_cube();
  select_surfaces({surface_at(cube, 0), surface_at(cube, 1)});
  selected_surface_orient_adjacent();
  ASSERT_EQ(edit_dialogs.size(), 1u);
  // rfind with position 0 tests for a prefix, so the dialog may go on after this sentence.
  EXPECT_EQ(edit_dialogs[0].rfind("orient normals: select only one surface.", 0), 0u);
  EXPECT_EQ(undo_count, 0);
}

TEST_F(SurfaceArrangeTest, ReversingKeepsEachCornersEdgeStartingThere) {
  QBObject *cube = add_cube();
  // Gives the corners edges to carry along. With corners a b c d holding ab, bc, cd, da, the
  // reversed order d c b a needs cd, bc, ab, da: each corner takes over the edge of the one that
  // used to precede it.
  QBArray *edges = qb_object_get_edge_array(cube);
  Surface *s = surface_at(cube, 2);
  surface_reverse_normal_and_edges(s);
  for (listitem *c = s->svlist; c; c = c->next) {
    SVertex *corner = (SVertex *)c->data;
    Vertex *next = ((SVertex *)(c->next ? c->next : s->svlist)->data)->vertex;
    ASSERT_NE(corner->edge, nullptr);
    // Neighbouring faces share an edge and run along it in opposite directions, so either order of
    // its two vertices is right.
    EXPECT_TRUE((corner->edge->v1 == corner->vertex && corner->edge->v2 == next) ||
                (corner->edge->v2 == corner->vertex && corner->edge->v1 == next));
  }
  // Freed after the checks, because the corners point at edges of this table.
  qb_edgearray_free(edges);
}

TEST_F(SurfaceArrangeTest, ExplodeMovesEachFaceAlongItsNormal) {
  QBObject *cube = add_cube("box");
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  SceneSnapshot before = take_scene_snapshot();  // whole-world undo leaves nothing selected
  select_objects({cube});
  selected_object_explode(0.5f);
  EXPECT_TRUE(said(edit_messages, "Explode: 6 objects containing one surface created"));
  EXPECT_EQ(edit_undo_label, "explode");
  EXPECT_FALSE(progress_bar_is_visible());
  // Six and not seven: the pieces replace the box, which leaves the world.
  ASSERT_EQ(world->numchildren, 6);
  EXPECT_EQ(selection_get_num_objects(), 6);
  for (listitem *k = world->children; k; k = k->next) {
    QBObject *piece = (QBObject *)k->data;
    ASSERT_EQ(piece->geom.numsurface, 1);
    EXPECT_EQ(piece->geom.numvert, 4);
    Surface *s = surface_at(piece, 0);
    surface_calc_normal(s);
    // A face of the unit cube lies 0.5 from the centre: now 1.0.
    EXPECT_NEAR(s->normal.x * s->centre.x + s->normal.y * s->centre.y + s->normal.z * s->centre.z, 1.0f, 1e-5f);
  }
  UNDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
}

TEST_F(SurfaceArrangeTest, FragmentOfAGroupPutsEveryFaceUnderTheWorld) {
  build_scene();
  select_objects({group}, SELECT_MODE_GROUP);
  selected_object_fragment();
  EXPECT_TRUE(said(edit_messages, "Fragment: 12 objects containing one surface created"));
  // Twelve pieces and the untouched quads object make 13. The group itself is gone, as the search
  // by name below confirms.
  EXPECT_EQ(world->numchildren, 13);  // the quads object stays
  for (listitem *k = world->children; k; k = k->next) EXPECT_EQ(((QBObject *)k->data)->children, nullptr);
  EXPECT_EQ(find_named_object("group", nullptr), nullptr);
}

TEST_F(SurfaceArrangeTest, ExplodeRefusesLightsBeforeRecording) {
  QBObject *cube = add_cube();
  QBObject *light = new_object(OBJECT_TYPE_LIGHT);
  object_add_child(world, light);
  // The cube alone could be exploded, so this shows that one light stops the command for the whole
  // selection.
  select_objects({cube, light});
  selected_object_explode(1);
  EXPECT_EQ(edit_dialogs, std::vector<std::string>{"Explode: error - one or more of the selected objects is a light.\n"
                                                   "Select only objects with geometry."});
  EXPECT_EQ(undo_count, 0);
  EXPECT_FALSE(progress_bar_is_visible());
  EXPECT_EQ(world->numchildren, 2);
  // The status line does not stay on "explode..." as if the work went on.
  ASSERT_FALSE(edit_messages.empty());
  EXPECT_EQ(edit_messages.back(), "Explode: a selected object is a light; nothing changed");
  // Emptied so that the last message read below must come from the fragment command.
  edit_messages.clear();
  selected_object_fragment();
  ASSERT_FALSE(edit_messages.empty());
  EXPECT_EQ(edit_messages.back(), "Fragment: a selected object is a light; nothing changed");
}

}  // namespace

// An open line's last corner starts no edge. A table built earlier (and
// freed since) must not leave its edge there: orienting from a triangle
// that shares a corner with the line once walked into that freed edge.
TEST_F(SurfaceArrangeTest, OrientAdjacentPastAnOpenLineOfTheSameObject) {
  QBObject *o = add_object("mixed", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}}, {{0, 1, 2}});
  Surface *line = new_surface();
  surface_set_type(line, SURFACE_LINE);
  surface_add_vertex(line, vertex_at(o, 1), 0, 0);
  surface_add_vertex(line, vertex_at(o, 3), 0, 0);
  // The line ends on vertex 0, which is also a corner of the triangle, so a walk from the
  // triangle's corners can reach this last corner.
  surface_add_vertex(line, vertex_at(o, 0), 0, 0);
  object_add_surface(o, line);
  QBArray *older = qb_object_get_edge_array(o);
  SVertex *last = (SVertex *)line->svlist->next->next->data;
  // Planted while the older table is still alive. Building the second table must reset this corner
  // to null even though no edge of the line starts there.
  last->edge = (QBEdge_t *)*older->begin;  // left over from an older table
  QBArray *edges = qb_object_get_edge_array(o);
  EXPECT_EQ(last->edge, nullptr);
  qb_edgearray_free(edges);
  qb_edgearray_free(older);

  select_surfaces({surface_at(o, 0)});
  // Both tables are freed by now, so an edge pointer kept from either of them would be dangling.
  // The undo label shows that the walk came through to the end.
  selected_surface_orient_adjacent();
  EXPECT_EQ(edit_undo_label, "Unify Normals");
}
