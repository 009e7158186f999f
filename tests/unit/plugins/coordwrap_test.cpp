// The coordwrap tool: its projections on small fixtures, subdivided
// positions, flat objects, its refusals, and its one undoable step.
#include <cstdio>
#include <filesystem>

#include "coordwrap_command.h"
#include "coordwrap_styles.h"
#include "quib/hierarchy.h"
#include "quib/model_file.h"
#include "quib/subdivision.h"
#include "uv_tool_fixtures.h"

namespace {

class Coordwrap : public UVToolTest {
 protected:
  CoordwrapFeedback saved;
  void SetUp() override {
    UVToolTest::SetUp();
    saved = coordwrap_feedback;
    coordwrap_feedback = {record_dialog, record_script};
  }
  void TearDown() override {
    coordwrap_feedback = saved;
    UVToolTest::TearDown();
  }
  // wyncoordwrap_go with the style, the global settings and the flags.
  static void go(const std::string &style, const std::string &subdiv = "0", const std::string &align = "1",
                 const std::string &pole = "0", std::vector<std::string> global = {"100", "100", "0", "0", "0"}) {
    std::vector<std::string> w = {"wyncoordwrap_go", style};
    w.insert(w.end(), global.begin(), global.end());
    w.insert(w.end(), {subdiv, align, pole});
    run(wyncoordwrap_go, w);
  }
  // The unit cube centred at the origin, with normals.
  QBObject *cube() {
    const float h = 0.5f;
    return add_faces("cube", {{{-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}},        // +Z
                              {{h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}},    // -Z
                              {{h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}},        // +X
                              {{-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}},    // -X
                              {{-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}},        // +Y
                              {{-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}}});  // -Y
  }
  // The octahedron of the six unit axis points: four triangles meet at
  // each pole on Y.
  QBObject *octahedron() {
    const Point3 top{0, 1, 0}, bottom{0, -1, 0}, px{1, 0, 0}, nx{-1, 0, 0}, pz{0, 0, 1}, nz{0, 0, -1};
    return add_faces("octa", {{top, pz, px}, {top, px, nz}, {top, nz, nx}, {top, nx, pz},
                              {bottom, px, pz}, {bottom, nz, px}, {bottom, nx, nz}, {bottom, pz, nx}});
  }
  static Surface *face(QBObject *o, int i) { return surface_at(o, i); }
};

TEST_F(Coordwrap, PlanarStylesOnTheUnitSquare) {
  QBObject *sq = add_faces("square", {square_xy()});
  select_faces({sq});
  const struct {
    const char *style;
    float (*u)(const CornerUV &);
    float (*v)(const CornerUV &);
  } cases[] = {
      {"1", [](const CornerUV &c) { return c.x; }, [](const CornerUV &c) { return c.y; }},
      {"2", [](const CornerUV &c) { return 1 - c.x; }, [](const CornerUV &c) { return c.y; }},
      // Along Z the square has no depth: u is 0 (1 mirrored), never NaN.
      {"3", [](const CornerUV &) { return 0.f; }, [](const CornerUV &c) { return c.y; }},
      {"4", [](const CornerUV &) { return 1.f; }, [](const CornerUV &c) { return c.y; }},
      {"5", [](const CornerUV &c) { return c.x; }, [](const CornerUV &) { return 0.f; }},
      // Global coordinates at 100 % without a texture: the positions themselves.
      {"11", [](const CornerUV &c) { return c.x; }, [](const CornerUV &c) { return c.y; }},
  };
  for (const auto &c : cases) {
    go(c.style);
    for (const CornerUV &k : corners(sq)) {
      EXPECT_FLOAT_EQ(k.u, c.u(k)) << "style " << c.style << " at " << k.x << "," << k.y;
      EXPECT_FLOAT_EQ(k.v, c.v(k)) << "style " << c.style << " at " << k.x << "," << k.y;
    }
  }
  EXPECT_TRUE(dialogs().empty());
}

// Each face is mapped flat by its own normal; +X, -Y and -Z come out mirrored.
TEST_F(Coordwrap, BoxByNormalMirrorsThreeFaces) {
  QBObject *c = cube();
  select_faces({c});
  const struct {
    int face;
    float (*u)(const CornerUV &);
    float (*v)(const CornerUV &);
  } faces[] = {
      {0, [](const CornerUV &k) { return k.x + 0.5f; }, [](const CornerUV &k) { return k.y + 0.5f; }},
      {1, [](const CornerUV &k) { return 0.5f - k.x; }, [](const CornerUV &k) { return k.y + 0.5f; }},
      {2, [](const CornerUV &k) { return 0.5f - k.z; }, [](const CornerUV &k) { return k.y + 0.5f; }},
      {3, [](const CornerUV &k) { return k.z + 0.5f; }, [](const CornerUV &k) { return k.y + 0.5f; }},
      {4, [](const CornerUV &k) { return k.x + 0.5f; }, [](const CornerUV &k) { return -(k.z + 0.5f); }},
      {5, [](const CornerUV &k) { return 0.5f - k.x; }, [](const CornerUV &k) { return -(k.z + 0.5f); }},
  };
  for (const char *style : {"0", "9", "12", "-3"}) {
    go(style);
    for (const auto &f : faces)
      for (const CornerUV &k : corners(face(c, f.face))) {
        EXPECT_NEAR(k.u, f.u(k), 1e-6) << "style " << style << " face " << f.face;
        EXPECT_NEAR(k.v, f.v(k), 1e-6) << "style " << style << " face " << f.face;
      }
  }
}

TEST_F(Coordwrap, SphericalPolesSeamAndPoleFix) {
  QBObject *o = octahedron();
  select_faces({o});
  go("7", "0", "1", "0");
  for (const CornerUV &k : corners(o)) EXPECT_FLOAT_EQ(k.v, (k.y + 1) / 2) << "v 1 at the top pole, 0 at the bottom";
  // The triangle from +X to -Z lies across the seam behind: its -Z corner
  // continues past 0.75 to 1 instead of dropping to 0.
  std::vector<CornerUV> seam = corners(face(o, 1));
  EXPECT_FLOAT_EQ(seam[0].u, 0.5f);  // the pole
  EXPECT_FLOAT_EQ(seam[1].u, 0.75f);
  EXPECT_FLOAT_EQ(seam[2].u, 1.0f);
  // With the pole fix the pole takes the middle of the other two.
  go("7", "0", "1", "1");
  seam = corners(face(o, 1));
  EXPECT_FLOAT_EQ(seam[0].u, 0.875f);
  std::vector<CornerUV> front = corners(face(o, 0));  // +Z (0.5) to +X (0.75)
  EXPECT_FLOAT_EQ(front[0].u, 0.625f);
}

TEST_F(Coordwrap, CylindricalAndCappedAlongY) {
  QBObject *c = cube();
  select_faces({c});
  go("8", "0", "1", "0");
  // Height runs along the axis.
  for (const CornerUV &k : corners(face(c, 0))) EXPECT_FLOAT_EQ(k.v, k.y + 0.5f);
  go("10", "0", "1", "0");
  // The top and bottom are caps, mapped flat in X/-Z; the bottom's v flips.
  for (const CornerUV &k : corners(face(c, 4))) {
    EXPECT_FLOAT_EQ(k.u, k.x + 0.5f);
    EXPECT_FLOAT_EQ(k.v, -(k.z + 0.5f));
  }
  for (const CornerUV &k : corners(face(c, 5))) EXPECT_FLOAT_EQ(k.v, 1 + (k.z + 0.5f));
  // The sides stay cylindrical.
  for (const CornerUV &k : corners(face(c, 0))) EXPECT_FLOAT_EQ(k.v, k.y + 0.5f);
}

TEST_F(Coordwrap, GlobalFacesBeyondOneComeBackByWholeNumbers) {
  QBObject *far = add_faces("far", {square_xy(2, 0), square_xy(-4.5f, 3)});
  select_faces({far});
  go("11");
  std::vector<CornerUV> a = corners(face(far, 0)), b = corners(face(far, 1));
  for (const CornerUV &k : a) {
    EXPECT_FLOAT_EQ(k.u, k.x - 2);  // 2 .. 3 becomes 0 .. 1
    EXPECT_FLOAT_EQ(k.v, k.y);
  }
  for (const CornerUV &k : b) {
    EXPECT_FLOAT_EQ(k.u, k.x + 3);  // -4.5 .. -3.5: ceil(-4.5) = -4, then -3
    EXPECT_FLOAT_EQ(k.v, k.y - 3);
  }
  // Stretch 200 %, shift 50 %, a quarter turn: a = -y, b = x before the scale.
  QBObject *sq = add_faces("sq", {square_xy(0, 0, 1)});
  select_faces({sq});
  go("11", "0", "1", "0", {"200", "100", "50", "0", "90"});
  for (const CornerUV &k : corners(sq)) {
    EXPECT_NEAR(k.u, -k.y / 2 - 0.5f, 1e-6);
    EXPECT_NEAR(k.v, k.x, 1e-6);
  }
}

TEST_F(Coordwrap, SubdividedPositionsOnlyWhenAsked) {
  QBObject *c = cube();
  // One corner pulled far out: the smoothed mesh is no scaled copy.
  Vertex *pulled = vertex_at(c, 0);
  for (listitem *l = c->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (v->x > 0 && v->y > 0 && v->z > 0) pulled = v;
  }
  pulled->x = 3;
  object_calc_normals_force(c);
  ASSERT_TRUE(qb_object_set_subdivision_level(c, 1));
  QBObject *copy = qb_object_get_subdivision(c);
  ASSERT_NE(copy, nullptr);
  select_faces({c});

  go("1", "0");
  for (const CornerUV &k : corners(c)) EXPECT_FLOAT_EQ(k.u, (k.x + 0.5f) / 3.5f);
  EXPECT_EQ(scripts(), std::vector<std::string>{"quib remake_subdivisions"});

  // From the copy: each base vertex maps through the copy's vertex that
  // stands for it.
  float lo = 1e9, hi = -1e9;
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (!v->proxy) continue;
    lo = std::min(lo, v->x);
    hi = std::max(hi, v->x);
  }
  go("1", "1");
  int checked = 0;
  for (listitem *l = copy->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (!v->proxy) continue;
    for (listitem *s = c->geom.surfacelist; s; s = s->next)
      if (SVertex *k = surface_get_svertex((Surface *)s->data, v->proxy)) {
        EXPECT_FLOAT_EQ(k->u, (v->x - lo) / (hi - lo));
        checked++;
      }
  }
  EXPECT_EQ(checked, 24);
}

// In group mode the subdivided children of a selected group are found too.
TEST_F(Coordwrap, GroupModeReachesSubdividedChildren) {
  QBObject *c = cube();
  for (listitem *l = c->geom.vertexlist; l; l = l->next)
    if (((Vertex *)l->data)->x > 0) ((Vertex *)l->data)->x += 2;  // a long box: smoothing bends it
  ((Vertex *)c->geom.vertexlist->data)->y += 1;
  object_calc_normals_force(c);
  ASSERT_TRUE(qb_object_set_subdivision_level(c, 1));
  select_faces({c});
  go("1", "1");
  const std::vector<CornerUV> by_surfaces = corners(c);
  go("1", "0");
  ASSERT_NE(corners(c)[0].u, by_surfaces[0].u);

  object_remove_child(world, c);
  QBObject *g = (QBObject *)qb_new_group();
  object_add_child(world, g);
  object_add_child(g, c);
  select_mode_raw_and_clear(SELECT_MODE_GROUP);
  listitem *top = nullptr;
  list_add_item(&top, g);
  selection_select_toplevel_objects(top);
  list_free(&top);
  scripts().clear();
  go("1", "1");
  const std::vector<CornerUV> by_group = corners(c);
  for (size_t i = 0; i < by_group.size(); i++) EXPECT_FLOAT_EQ(by_group[i].u, by_surfaces[i].u) << i;
  EXPECT_EQ(scripts(), std::vector<std::string>{"quib remake_subdivisions"});
}

// A flat object has no extent on one axis: every style gives finite
// coordinates, and they survive a save and a read.
TEST_F(Coordwrap, FlatObjectsGiveFiniteCoordinates) {
  QBObject *flat = add_faces("flat", {{{0, 0, 0}, {1, 0, 0}, {1, 0, -1}, {0, 0, -1}},
                                      {{1, 0, 0}, {2, 0, 0}, {2, 0, -1}, {1, 0, -1}}});
  QBObject *dot = add_faces("dot", {{{5, 5, 5}, {5, 5, 5}, {5, 5, 5}}});
  select_faces({flat, dot});
  for (int style = 0; style <= 12; style++)
    for (const char *align : {"0", "1", "2"}) {
      go(std::to_string(style), "0", align, "1");
      ASSERT_TRUE(all_finite(flat) && all_finite(dot)) << "style " << style << " align " << align;
    }
  std::string path = (std::filesystem::temp_directory_path() / "coordwrap_flat.qb").string();
  ASSERT_TRUE(write_qb(path.c_str()));
  QBObject *back = readfile_qb2(path.c_str());
  ASSERT_NE(back, nullptr);
  std::vector<QBObject *> stack = {back};
  int objects = 0;
  while (!stack.empty()) {
    QBObject *o = stack.back();
    stack.pop_back();
    if (o->geom.surfacelist) {
      EXPECT_TRUE(all_finite(o)) << qb_object_get_name(o);
      objects++;
    }
    for (listitem *l = o->children; l; l = l->next) stack.push_back((QBObject *)l->data);
  }
  EXPECT_EQ(objects, 2);
  object_delete(back);
  std::remove(path.c_str());
}

TEST_F(Coordwrap, RefusalsChangeNothing) {
  QBObject *sq = add_faces("square", {square_xy()});
  select_faces({sq});
  go("1");
  const SceneSnapshot before = take_scene_snapshot();
  const int undos = undo_count;
  const struct {
    std::vector<std::string> words;
    const char *message;
  } cases[] = {
      {{"wyncoordwrap_go", "1", "100", "100", "0", "0", "0", "0", "1"},
       "Insufficient parameters passed to coordwrap plugin"},
      {{"wyncoordwrap_go", "planar", "100", "100", "0", "0", "0", "0", "1", "0"}, "Error parsing UV map type (planar)"},
      {{"wyncoordwrap_go", "7", "100", "100", "0", "0", "0", "0", "y", "0"},
       "Error parsing Sphere/Cylinder alignment: (y)"},
      {{"wyncoordwrap_go", "7", "100", "100", "0", "0", "0", "0", "3", "0"},
       "Error parsing Sphere/Cylinder alignment: (3)"},
      {{"wyncoordwrap_go", "11", "wide", "100", "0", "0", "0", "0", "1", "0"},
       "Error parsing UV map global coordinates: stretch (x) (wide)"},
      {{"wyncoordwrap_go", "11", "100", "", "0", "0", "0", "0", "1", "0"},
       "Error parsing UV map global coordinates: stretch (y) ()"},
      {{"wyncoordwrap_go", "11", "100", "100", "x", "0", "0", "0", "1", "0"},
       "Error parsing UV map global coordinates: shift (x) (x)"},
      {{"wyncoordwrap_go", "11", "100", "100", "0", "inf", "0", "0", "1", "0"},
       "Error parsing UV map global coordinates: shift (y) (inf)"},
      {{"wyncoordwrap_go", "11", "100", "100", "0", "0", "nan", "0", "1", "0"},
       "Error parsing UV map global coordinates: rotate (nan)"},
      // A stretch of 0 would divide by zero.
      {{"wyncoordwrap_go", "11", "0", "100", "0", "0", "0", "0", "1", "0"},
       "Error parsing UV map global coordinates: stretch (x) (0)"},
  };
  for (const auto &c : cases) {
    dialogs().clear();
    run(wyncoordwrap_go, c.words);
    EXPECT_EQ(dialogs(), std::vector<std::string>{c.message});
    EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "") << c.message;
    EXPECT_EQ(undo_count, undos) << c.message;
  }
  // The global words are read only for style 11; the alignment only around an axis.
  dialogs().clear();
  run(wyncoordwrap_go, {"wyncoordwrap_go", "2", "-", "-", "-", "-", "-", "0", "7", "0"});
  EXPECT_TRUE(dialogs().empty());
  EXPECT_EQ(undo_count, undos + 1);
}

TEST_F(Coordwrap, OneUndoableStep) {
  QBObject *c = cube();
  QBObject *sq = add_faces("square", {square_xy(3, 3)});
  select_faces({c, sq});
  const SceneSnapshot before = take_scene_snapshot();
  const int undos = undo_count;
  go("7", "0", "2", "1");
  EXPECT_EQ(undo_count, undos + 1);
  const SceneSnapshot after = take_scene_snapshot();
  ASSERT_NE(scene_difference(before, after), "");
  UNDO();
  EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "");
  EXPECT_EQ(surface_at(c, 0)->owner, c);
  REDO();
  EXPECT_EQ(scene_difference(after, take_scene_snapshot()), "");
  // Nothing selected: no coordinates change, no step.
  clear_selection();
  go("1");
  EXPECT_EQ(undo_count, undos + 1);
}

TEST_F(Coordwrap, InsideARunningStepNothingChanges) {
  QBObject *c = cube();
  select_faces({c});
  const SceneSnapshot before = take_scene_snapshot();
  run_inside_a_step([this] { go("7", "0", "2", "1"); });
  EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "");
}

}  // namespace
