// The flat mapper's tools: fitting into the unit square, the shrink for
// bilinear filtering, the planar layout by material, and their undo steps.
#include "flatmapper_tools.h"
#include "uv_tool_fixtures.h"

namespace {

class Flatmapper : public UVToolTest {
 protected:
  void (*saved)(const char *) = nullptr;
  void SetUp() override {
    UVToolTest::SetUp();
    saved = flatmapper_script;
    flatmapper_script = record_script;
  }
  void TearDown() override {
    flatmapper_script = saved;
    UVToolTest::TearDown();
  }
  // Sets the corners' coordinates in winding order.
  static void set_uvs(Surface *s, std::vector<std::pair<float, float>> uvs) {
    size_t i = 0;
    for (listitem *c = s->svlist; c; c = c->next, i++) {
      ((SVertex *)c->data)->u = uvs[i].first;
      ((SVertex *)c->data)->v = uvs[i].second;
    }
  }
  static void range(QBObject *o, float *lo_u, float *hi_u, float *lo_v, float *hi_v) {
    *lo_u = *lo_v = 1e9f, *hi_u = *hi_v = -1e9f;
    for (const CornerUV &c : corners(o)) {
      *lo_u = std::min(*lo_u, c.u), *hi_u = std::max(*hi_u, c.u);
      *lo_v = std::min(*lo_v, c.v), *hi_v = std::max(*hi_v, c.v);
    }
  }
  // A floor of side 2 at height y facing +Y (or -Y when `down`).
  static std::vector<Point3> floor(float y, bool down = false, float x0 = 0) {
    std::vector<Point3> f = {{x0, y, 2}, {x0 + 2, y, 2}, {x0 + 2, y, 0}, {x0, y, 0}};
    if (down) std::reverse(f.begin(), f.end());
    return f;
  }
};

TEST_F(Flatmapper, FitKeepsProportionsAndCentres) {
  QBObject *o = add_faces("sq", {square_xy()});
  set_uvs(surface_at(o, 0), {{0, 0}, {2, 0}, {2, 1}, {0, 1}});
  select_faces({o});
  const int undos = undo_count;
  zalflatmapper_fituvtomap();
  float lo_u, hi_u, lo_v, hi_v;
  range(o, &lo_u, &hi_u, &lo_v, &hi_v);
  EXPECT_FLOAT_EQ(lo_u, 0);
  EXPECT_FLOAT_EQ(hi_u, 1);
  EXPECT_FLOAT_EQ(lo_v, 0.25f);
  EXPECT_FLOAT_EQ(hi_v, 0.75f);
  EXPECT_EQ(undo_count, undos + 1);
  EXPECT_EQ(scripts(), std::vector<std::string>{"quib uv_move_relative 0 0 "});
}

// Fresh surfaces have every corner at 0, 0: no size to scale by.
TEST_F(Flatmapper, FitOfOnePointCentresIt) {
  QBObject *o = add_faces("sq", {square_xy(), square_xy(2, 0)});
  select_faces({o});
  zalflatmapper_fituvtomap();
  for (const CornerUV &c : corners(o)) {
    EXPECT_FLOAT_EQ(c.u, 0.5f);
    EXPECT_FLOAT_EQ(c.v, 0.5f);
  }
}

TEST_F(Flatmapper, AdjustShrinksEachTime) {
  QBObject *o = add_faces("sq", {square_xy()});
  set_uvs(surface_at(o, 0), {{0, 0}, {1, 0}, {1, 1}, {0, 1}});
  select_faces({o});
  zalflatmapper_adjustuv();
  std::vector<CornerUV> c = corners(o);
  EXPECT_FLOAT_EQ(c[0].u, 0.03125f);
  EXPECT_FLOAT_EQ(c[2].v, 0.96875f);
  zalflatmapper_adjustuv();
  c = corners(o);
  EXPECT_NEAR(c[0].u, 0.0605469, 1e-6);
  EXPECT_NEAR(c[2].v, 0.9394531, 1e-6);
  EXPECT_EQ(scripts().size(), 2u);
  UNDO();
  EXPECT_FLOAT_EQ(corners(o)[0].u, 0.03125f);
}

TEST_F(Flatmapper, NothingSelectedDoesNothing) {
  add_faces("sq", {square_xy()});
  clear_selection();
  const int undos = undo_count;
  zalflatmapper_planarmapbymaterial();
  zalflatmapper_fituvtomap();
  zalflatmapper_adjustuv();
  EXPECT_EQ(undo_count, undos);
  EXPECT_TRUE(scripts().empty());
}

// A floor seen from below is mirrored in u against one seen from above.
TEST_F(Flatmapper, PlanarMapFollowsTheFacing) {
  for (bool down : {false, true}) {
    QBObject *o = add_faces(down ? "under" : "over", {floor(0, down)});
    select_faces({o});
    zalflatmapper_planarmapbymaterial();
    for (const CornerUV &c : corners(o)) {
      EXPECT_NEAR(c.u, down ? 1 - c.x / 2 : c.x / 2, 1e-6) << (down ? "down" : "up");
      EXPECT_NEAR(c.v, 1 - c.z / 2, 1e-6);
    }
  }
}

// Two materials lie in two cells of a two-column grid with a gap between,
// and the final fit brings the grid back into the unit square.
TEST_F(Flatmapper, MaterialsLieSideBySide) {
  QBObject *o = add_faces("two", {floor(0), floor(0, false, 3)});
  surface_set_col(surface_at(o, 1), 5);
  select_faces({o});
  const SceneSnapshot before = take_scene_snapshot();
  const int undos = undo_count;
  zalflatmapper_planarmapbymaterial();
  const SceneSnapshot after = take_scene_snapshot();
  EXPECT_EQ(undo_count, undos + 2);
  EXPECT_EQ(scripts(), (std::vector<std::string>{"quib uv_move_relative 0 0 ", "quib uv_redisplay"}));
  std::vector<CornerUV> a = corners(surface_at(o, 0)), b = corners(surface_at(o, 1));
  if (a[0].u > b[0].u) std::swap(a, b);  // a: the left cell
  float a_hi = -1, b_lo = 2;
  for (const CornerUV &c : a) a_hi = std::max(a_hi, c.u);
  for (const CornerUV &c : b) b_lo = std::min(b_lo, c.u);
  // Each floor is 0.4 of the cube wide; the second cell starts at 1.0625;
  // the fit scales the 1.4625 wide layout to 1.
  EXPECT_NEAR(b_lo - a_hi, (1.0625 - 0.4) / 1.4625, 1e-6);
  float lo_u, hi_u, lo_v, hi_v;
  range(o, &lo_u, &hi_u, &lo_v, &hi_v);
  EXPECT_NEAR(lo_u, 0, 1e-6);
  EXPECT_NEAR(hi_u, 1, 1e-6);
  EXPECT_NEAR(lo_v + hi_v, 1, 1e-6);  // centred
  // Undoing the fit gives the layout before it; undoing both, the start.
  UNDO();
  a = corners(surface_at(o, 0)), b = corners(surface_at(o, 1));
  EXPECT_NEAR(std::fabs(b[0].u - a[0].u), 1.0625, 1e-6);
  UNDO();
  EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "");
  REDO();
  REDO();
  EXPECT_EQ(scene_difference(after, take_scene_snapshot()), "");
}

TEST_F(Flatmapper, SurfacesOnOnePointStayFinite) {
  QBObject *o = add_faces("dot", {{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}});
  select_faces({o});
  zalflatmapper_planarmapbymaterial();
  EXPECT_TRUE(all_finite(o));
  EXPECT_DOUBLE_EQ(zalflatmapper_surface_area(surface_at(o, 0)), 0);
  QBObject *t = add_faces("tri", {{{0, 0, 0}, {3, 0, 0}, {0, 4, 0}}, square_xy(5, 5)});
  EXPECT_NEAR(zalflatmapper_surface_area(surface_at(t, 0)), 6, 1e-9);
  EXPECT_NEAR(zalflatmapper_surface_area(surface_at(t, 1)), 1, 1e-6);
}

TEST_F(Flatmapper, InsideARunningStepNothingChanges) {
  QBObject *o = add_faces("floor", {floor(0)});
  select_faces({o});
  const SceneSnapshot before = take_scene_snapshot();
  run_inside_a_step([] {
    zalflatmapper_planarmapbymaterial();
    zalflatmapper_fituvtomap();
    zalflatmapper_adjustuv();
  });
  EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "");
}

}  // namespace
