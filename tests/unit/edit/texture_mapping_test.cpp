// Texture coordinates by projection: the planar table, boxes of no extent,
// per-child boxes, the wrap repair, the spherical mapping with its pole
// repair, and the remap command with its undo step.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shapes/texture_mapping.h"
#include "shapes/texture_remap.h"
#include "geometry_fixtures.h"
#include "model/feedback.h"
#include "object_fixtures.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"
#include "quib/selection.h"
#include "quib/undo.h"

namespace {

// The corners in list order, so index 2 is the third vertex given to the surface. The pointers
// lead to the real corners: writing u or v through them changes the object.
std::vector<SVertex *> corners(Surface *s) {
  std::vector<SVertex *> out;
  for (listitem *c = s->svlist; c; c = c->next) out.push_back((SVertex *)c->data);
  return out;
}

listitem *surface_list(QBObject *o) { return o->geom.surfacelist; }

// One table checks both entry points: the one that works from the object and the one that is
// handed the box. Types 7 and -1 have no projection here and must yield 0, 0.
TEST(TextureMapping, PlanarTypesProjectAlongTheirViewAxis) {
  struct Case {
    int type;
    float u, v;
  } cases[] = {{0, 0.5f, 0.25f}, {1, 0.25f, 0.25f}, {2, 0.5f, 0.75f}, {3, 0.5f, 0.25f},
               {4, 0.75f, 0.25f}, {5, 0.5f, 0.75f}, {7, 0, 0}, {-1, 0, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.type);
    Geometry g;
    // The first two vertices span a box of 2 by 4 by 8. The third lies at the fractions 1/2, 1/4
    // and 2/8 of it, which give the table's values, some of them as 1 minus the fraction.
    g.vertex(0, 0, 0), g.vertex(2, 4, 8), g.vertex(1, 1, 2);
    Surface *s = g.surface({0, 1, 2});
    // 9 is not a result of any case, so a coordinate that was never written shows up.
    for (SVertex *c : corners(s)) c->u = c->v = 9;
    calc_texture_coors(g.o, k.type);
    EXPECT_FLOAT_EQ(corners(s)[2]->u, k.u);
    EXPECT_FLOAT_EQ(corners(s)[2]->v, k.v);

    for (SVertex *c : corners(s)) c->u = c->v = 9;
    Point3 lo = {0, 0, 0}, hi = {2, 4, 8}, one = {1, 1, 1};
    surfaces_calc_texture_coors_bound(surface_list(g.o), k.type, &lo, &hi, &one);
    EXPECT_FLOAT_EQ(corners(s)[2]->u, k.u);
    EXPECT_FLOAT_EQ(corners(s)[2]->v, k.v);
  }
}

TEST(TextureMapping, BoundMappingScalesAndTakesTheCornersInAnyOrder) {
  Geometry g;
  g.vertex(0, 0, 0), g.vertex(2, 4, 8), g.vertex(1, 1, 2);
  Surface *s = g.surface({0, 1, 2});
  Point3 lo = {0, 0, 0}, hi = {2, 4, 8}, scale = {2, 3, 1};
  // The scale multiplies the fraction: at the third corner u = 0.5 * 2 = 1 and v = 0.25 * 3 =
  // 0.75, and at the far corner u = 1 * 2 = 2.
  surfaces_calc_texture_coors_bound(surface_list(g.o), 0, &lo, &hi, &scale);
  EXPECT_FLOAT_EQ(corners(s)[2]->u, 1.0f);
  EXPECT_FLOAT_EQ(corners(s)[2]->v, 0.75f);
  EXPECT_FLOAT_EQ(corners(s)[1]->u, 2.0f);
  EXPECT_EQ(corners(s)[0]->u, 0);
}

// All three vertices have x = 1, so the box has no width and the fraction along x would be 0 / 0.
// It counts as 0, while y still maps normally, 2 of 2 giving 1.
TEST(TextureMapping, NoExtentOnAnAxisGivesZeroNotADivisionByZero) {
  Geometry g;
  g.vertex(1, 0, 0), g.vertex(1, 2, 0), g.vertex(1, 2, 3);
  Surface *s = g.surface({0, 1, 2});
  calc_texture_coors(g.o, 0);
  for (SVertex *c : corners(s)) EXPECT_EQ(c->u, 0);
  EXPECT_EQ(corners(s)[1]->v, 1);
  Point3 lo = {1, 0, 0}, hi = {1, 2, 3}, one = {1, 1, 1};
  surfaces_calc_texture_coors_bound(surface_list(g.o), 3, &lo, &hi, &one);
  for (SVertex *c : corners(s)) EXPECT_EQ(c->u, 1);  // 1 - fx, fx = 0
}

// Fitted to a common box from 0 to 14, the far corner of the small rectangle would get u = 1/14.
// With its own box it gets 1, just as the large one does.
TEST(TextureMapping, EachChildIsFittedToItsOwnBox) {
  init_classes();
  QBObject *group = (QBObject *)qb_new_group();
  Point3 a1 = {0, 0, 0}, b1 = {1, 1, 0}, a2 = {10, 0, 0}, b2 = {14, 2, 0};
  QBObject *small = add_rect(0, &a1, &b1), *large = add_rect(0, &a2, &b2);
  object_add_child(group, small);
  object_add_child(group, large);
  for (QBObject *o : {small, large})
    for (SVertex *c : corners((Surface *)o->geom.surfacelist->data)) c->u = c->v = 5;
  calc_texture_coors(group, 0);
  for (QBObject *o : {small, large}) {
    std::vector<SVertex *> c = corners((Surface *)o->geom.surfacelist->data);
    EXPECT_EQ(c[0]->u, 0);
    EXPECT_EQ(c[0]->v, 0);
    EXPECT_EQ(c[2]->u, 1);
    EXPECT_EQ(c[2]->v, 1);
  }
  object_free(group);
}

// A spread in u of 0.5 or more counts as crossing the seam, and the low corners are then moved up
// by 1 against the high ones. In the second row this shows as the high corners going down instead.
// In the last row 0.25 moves along with 0, though it is close to 0.5.
TEST(TextureMapping, FixUVWrapLiftsTheLowSideOfASeam) {
  struct Case {
    std::vector<float> in, out;
  } cases[] = {
      {{0.8f, 0.9f, 0.05f, 0.1f}, {0.8f, 0.9f, 1.05f, 1.1f}},
      {{0.7f, 0.9f, 0.2f, 0.45f}, {-0.3f, -0.1f, 0.2f, 0.45f}},
      {{0.1f, 0.2f, 0.3f, 0.59f}, {0.1f, 0.2f, 0.3f, 0.59f}},  // no wrap: untouched
      {{0.0f, 0.5f, 0.25f}, {1.0f, 0.5f, 1.25f}},                // a difference of exactly 0.5 wraps
  };
  for (const Case &k : cases) {
    Geometry g;
    std::vector<int> idx;
    for (size_t i = 0; i < k.in.size(); i++) g.vertex((float)i, 0, 0), idx.push_back((int)i);
    // Created without corners, so that each one can be added below with its own u.
    Surface *s = g.surface({});
    for (size_t i = 0; i < k.in.size(); i++) surface_add_vertex(s, g.v[i], k.in[i], 0);
    FixUVWrap(s);
    std::vector<SVertex *> c = corners(s);
    for (size_t i = 0; i < k.out.size(); i++) EXPECT_NEAR(c[i]->u, k.out[i], 1e-6) << i;
  }
}

// The sphere of radius 1 about the origin with a spherical mapping about
// its centre.
struct MappedSphere {
  QBObject *o;
  explicit MappedSphere(int segments) {
    init_classes();
    // The number of segments is a global preference. It is changed only while the sphere is built
    // and then put back, so other tests are not affected.
    const int old = prefs_num_surface_div;
    prefs_num_surface_div = segments;
    o = object_add_sphere_view(qb_new_object(), 1);
    prefs_num_surface_div = old;
    // The middle of this box is the origin, which makes it the centre of the mapping.
    Point3 lo = {-1, -1, -1}, hi = {1, 1, 1}, one = {1, 1, 1};
    surfaces_calc_texture_coors_bound(o->geom.surfacelist, TEXTURE_MAPPING_SPHERE, &lo, &hi, &one);
  }
  ~MappedSphere() { object_free(o); }
};

// A quad across the seam would have corners near both 0 and 1. After the repair the u values in
// each surface must stay within less than half a turn.
TEST(TextureMapping, SphericalMappingHasNoSeamSpanningSurfaces) {
  MappedSphere sphere(12);
  for (listitem *l = sphere.o->geom.surfacelist; l; l = l->next) {
    float lo = INFINITY, hi = -INFINITY;
    for (SVertex *c : corners((Surface *)l->data)) {
      ASSERT_TRUE(std::isfinite(c->u) && std::isfinite(c->v));
      EXPECT_GE(c->v, 0);
      EXPECT_LE(c->v, 1);
      lo = std::fmin(lo, c->u), hi = std::fmax(hi, c->u);
      // v follows the latitude: 0 at the south pole, 1 at the north pole.
      EXPECT_NEAR(c->v, 1 - std::acos(c->vertex->y) / 3.14159265f, 1e-5);
    }
    EXPECT_LT(hi - lo, 0.5f);
  }
}

// Every u is equally right at a pole, so the repair takes the mean of the two ring corners, which
// keeps the texture even across the cap triangle.
TEST(TextureMapping, PolesTakeTheMidpointOfTheirRingNeighbours) {
  MappedSphere sphere(8);
  int caps = 0;
  for (listitem *l = sphere.o->geom.surfacelist; l; l = l->next) {
    std::vector<SVertex *> c = corners((Surface *)l->data);
    // Picks the cap triangles and relies on the pole being their first corner, with y exactly 1 or
    // -1.
    if (c.size() != 3 || std::fabs(c[0]->vertex->y) != 1) continue;
    caps++;
    EXPECT_NEAR(c[0]->u, (c[1]->u + c[2]->u) / 2, 1e-6);
  }
  // 8 segments at each of two poles. The count also shows that the filter above did not skip
  // everything.
  EXPECT_EQ(caps, 16);
}

TEST(TextureMapping, APointNextToTheCentreGetsFiniteCoordinates) {
  // The square of so small an offset is subnormal and its root inexact: the
  // unit vector's y comes out just above 1.
  Geometry g;
  // The square is close to 2^-149, the smallest float above zero, so the computed length falls
  // slightly short of the offset. Dividing by it gives more than 1, where an arc cosine would be
  // NaN.
  g.vertex(0, 0x1.6a0f6ap-75f, 0), g.vertex(1, 1, 0), g.vertex(-1, 1, 0);
  Surface *s = g.surface({0, 1, 2});
  Point3 centre = {0, 0, 0};
  Point3 lo = centre, hi = centre, one = {1, 1, 1};
  surfaces_calc_texture_coors_bound(surface_list(g.o), TEXTURE_MAPPING_SPHERE, &lo, &hi, &one);
  for (SVertex *c : corners(s)) EXPECT_TRUE(std::isfinite(c->u) && std::isfinite(c->v));
  EXPECT_EQ(corners(s)[0]->v, 1);
  surfaces_calc_sphere_coors(surface_list(g.o), 1, &centre);
  for (SVertex *c : corners(s)) EXPECT_TRUE(std::isfinite(c->u) && std::isfinite(c->v));
}

// The second argument picks the polar axis, here 2 for z. The equator lies halfway, at v = -0.5.
TEST(TextureMapping, SphereCoordinatesAboutOtherPolarAxes) {
  // Around the z axis the v runs from -1 (the +z pole) to 0.
  Geometry g;
  g.vertex(0, 0, 2), g.vertex(1, 0, 0), g.vertex(0, 1, 0), g.vertex(0, 0, -2);
  Surface *top = g.surface({0, 1, 2});
  Surface *bottom = g.surface({3, 2, 1});
  Point3 centre = {0, 0, 0};
  surfaces_calc_sphere_coors(surface_list(g.o), 2, &centre);
  EXPECT_FLOAT_EQ(corners(top)[0]->v, -1);
  EXPECT_FLOAT_EQ(corners(bottom)[0]->v, 0);
  EXPECT_NEAR(corners(top)[1]->v, -0.5f, 1e-6);
  // The pole corner sits between its neighbours' u.
  EXPECT_NEAR(corners(top)[0]->u, (corners(top)[1]->u + corners(top)[2]->u) / 2, 1e-6);
}

// The corner lies on the pole and so qualifies for the repair, but it has no neighbours to
// average. Its u must stay as it was.
TEST(TextureMapping, PolarFixLeavesASingleCornerAlone) {
  Geometry g;
  g.vertex(0, 1, 0);
  Surface *s = g.surface({0});
  corners(s)[0]->u = 0.3f;
  Point3 centre = {0, 0, 0};
  sphere_fix_polar_mapping(surface_list(g.o), 1, &centre);
  EXPECT_EQ(corners(s)[0]->u, 0.3f);
}

// u is the angle about the y axis as a fraction of a full turn, starting at +x: +z gives 0.25 and
// -x gives 0.5. v is the height within the box, 2 of 2 giving 1. The values are also printed.
TEST(TextureMapping, CylindricalDiagnosticMapping) {
  Geometry g;
  g.vertex(0, 0, 1), g.vertex(-1, 2, 0), g.vertex(1, 0, 0);
  Surface *s = g.surface({0, 1, 2});
  testing::internal::CaptureStdout();
  crap_calc_texture_coors(g.o, 0);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_FLOAT_EQ(corners(s)[0]->u, 0.25f);
  EXPECT_FLOAT_EQ(corners(s)[1]->u, 0.5f);
  EXPECT_FLOAT_EQ(corners(s)[1]->v, 1);
  EXPECT_NE(out.find("point -1.000000 2.000000 0.000000\n"), std::string::npos);
  EXPECT_NE(out.find("u 0.500000, v 1.000000\n"), std::string::npos);
}

// Starts each test in group mode with no undo steps, and clears selection and history before the
// scene is taken down, while the objects they may refer to still exist.
class RemapTextures : public SceneTest {
 protected:
  void SetUp() override {
    SceneTest::SetUp();
    set_new_select_mode(SELECT_MODE_GROUP);
    clear_all_undos();
  }
  void TearDown() override {
    clear_selection();
    clear_all_undos();
    clear_all_redos();
    SceneTest::TearDown();
  }
};

// Flattens all corners into one list in surface order, so two states of an object, or two objects
// built alike, can be compared in one go.
std::vector<std::pair<float, float>> all_uv(QBObject *o) {
  std::vector<std::pair<float, float>> out;
  for (listitem *l = o->geom.surfacelist; l; l = l->next)
    for (SVertex *c : corners((Surface *)l->data)) out.push_back({c->u, c->v});
  return out;
}

// The cube spans -0.5 to 0.5, so its fractions are x + 0.5 and z + 0.5, and v is 1 minus the
// latter.
TEST_F(RemapTextures, MapsTheSelectedSurfacesAsOneUndoableStep) {
  QBObject *cube = add_cube();
  QBObject *other = add_cube("other");
  const auto before = all_uv(cube);
  qb_select_object(cube);
  const int undos = undo_count;
  command_remap_textures(2);
  EXPECT_EQ(undo_count, undos + 1);
  // Top view mapping over the selection's box: u = x + 0.5, v = 0.5 - z.
  for (listitem *l = cube->geom.surfacelist; l; l = l->next)
    for (SVertex *c : corners((Surface *)l->data)) {
      EXPECT_FLOAT_EQ(c->u, c->vertex->x + 0.5f);
      EXPECT_FLOAT_EQ(c->v, 0.5f - c->vertex->z);
    }
  // `before` was read from `cube`, but serves for `other` too, because both are built the same
  // way.
  EXPECT_EQ(all_uv(other), before);  // not selected: untouched
  UNDO();
  EXPECT_EQ(all_uv(cube), before);
  REDO();
  EXPECT_NE(all_uv(cube), before);
}

// With no selection the command must return without adding an empty step, which would cost the
// user an undo that does nothing.
TEST_F(RemapTextures, NothingSelectedRecordsNothing) {
  QBObject *cube = add_cube();
  const auto before = all_uv(cube);
  const int undos = undo_count;
  command_remap_textures(0);
  EXPECT_EQ(undo_count, undos);
  EXPECT_EQ(all_uv(cube), before);
}

}  // namespace
