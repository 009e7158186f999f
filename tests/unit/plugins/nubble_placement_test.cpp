// The nubble tool's geometry routines, face frames and the placement of one
// nubble, with the random draws fed in so each case is exact.
#include <algorithm>
#include <cmath>

#include "nubble_fixtures.h"
#include "nubble_geometry.h"
#include "nubble_placement.h"

namespace {

class NubblePlacement : public NubbleTest {
 protected:
  // The positions of the vertices the last placement made, in the working
  // copy's order.
  static std::vector<Point3> made(const NubbleRun &run) {
    std::vector<Point3> p;
    for (const wynnubble_template_vertex &v : run.work.vertices) p.push_back(*v.vertex);
    return p;
  }
  static std::vector<Surface *> surfaces_of(QBObject *o) {
    std::vector<Surface *> s;
    for (listitem *l = o->geom.surfacelist; l; l = l->next) s.push_back((Surface *)l->data);
    return s;
  }
};

// The corner collection reads a cube of the scene.
class NubbleGeometry : public NubbleTest {};

TEST_F(NubbleGeometry, AreaCentroidAngleAndDistance) {
  // A 2 x 1 rectangle, and the same with a repeated corner (a triangle fan
  // from the last corner gives a zero triangle).
  const float xs[4] = {0, 2, 2, 0}, ys[4] = {0, 0, 0, 0}, zs[4] = {0, 0, 1, 1};
  EXPECT_DOUBLE_EQ(nubble_polygon_area(4, xs, ys, zs), 2);
  double c[3];
  nubble_polygon_centroid(4, xs, ys, zs, c);
  EXPECT_DOUBLE_EQ(c[0], 1);
  EXPECT_DOUBLE_EQ(c[2], 0.5);
  const float tx[4] = {0, 3, 0, 0}, ty[4] = {0, 0, 0, 0}, tz[4] = {0, 0, 3, 0};
  EXPECT_DOUBLE_EQ(nubble_polygon_area(4, tx, ty, tz), 4.5);
  nubble_polygon_centroid(4, tx, ty, tz, c);
  EXPECT_NEAR(c[0], 1, 1e-12);
  EXPECT_NEAR(c[2], 1, 1e-12);
  // No area: the mean of the corners, never a division by zero.
  const float px[3] = {1, 1, 1}, py[3] = {2, 2, 2}, pz[3] = {0, 0, 3};
  EXPECT_EQ(nubble_polygon_area(3, px, py, pz), 0);
  nubble_polygon_centroid(3, px, py, pz, c);
  EXPECT_DOUBLE_EQ(c[0], 1);
  EXPECT_DOUBLE_EQ(c[2], 1);

  EXPECT_DOUBLE_EQ(nubble_angle_2d(1, 0, 0, 0, 0, 1), M_PI / 2);
  EXPECT_DOUBLE_EQ(nubble_angle_2d(0, 1, 0, 0, 1, 0), 3 * M_PI / 2);
  EXPECT_DOUBLE_EQ(nubble_angle_2d(1, 0, 0, 0, -1, 0), M_PI);
  EXPECT_EQ(nubble_angle_2d(0, 0, 0, 0, 1, 0), 0);

  const Point3 a = {0, 0, 0}, b = {2, 0, 0};
  EXPECT_DOUBLE_EQ(nubble_point_segment_distance({1, 3, 0}, a, b), 3);
  EXPECT_DOUBLE_EQ(nubble_point_segment_distance({-3, 4, 0}, a, b), 5);
  EXPECT_DOUBLE_EQ(nubble_point_segment_distance({5, 4, 0}, a, b), 5);
  EXPECT_DOUBLE_EQ(nubble_point_segment_distance({0, 0, 2}, a, a), 2);
}

TEST_F(NubbleGeometry, PointInPolygonAndSegments) {
  const Point3 square[5] = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 0}, {0, 0, 0}};
  EXPECT_TRUE(wynnubble_point_in_polygon(square, 4, {1, 1, 0}));
  EXPECT_FALSE(wynnubble_point_in_polygon(square, 4, {3, 1, 0}));
  EXPECT_FALSE(wynnubble_point_in_polygon(square, 4, {1, -0.5f, 0}));
  Point3 out;
  EXPECT_TRUE(wynnubble_segment_intersect({0, 0, 0}, {2, 2, 0}, {0, 2, 0}, {2, 0, 0}, &out));
  EXPECT_FLOAT_EQ(out.x, 1);
  EXPECT_FLOAT_EQ(out.y, 1);
  EXPECT_FALSE(wynnubble_segment_intersect({0, 0, 0}, {1, 1, 0}, {3, 0, 0}, {0, 3, 0}, &out));
  EXPECT_FALSE(wynnubble_segment_intersect({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}, &out));  // parallel
  EXPECT_EQ(out.x, 0);
  float xs[3], ys[3], zs[3];
  int index = 0;
  QBObject *o = create_regular_cube();
  listitem *two = nullptr;
  list_add_item(&two, o->geom.vertexlist->data);
  list_add_item(&two, o->geom.vertexlist->next->data);
  wynnubble_collect_coordinates(two, &index, xs, ys, zs);
  EXPECT_EQ(index, 2);
  EXPECT_EQ(xs[1], ((Vertex *)o->geom.vertexlist->next->data)->x);
  list_free(&two);
  object_delete(o);
}

TEST_F(NubblePlacement, FrameLaysTheFaceFlatWithItsFirstEdgeAlongX) {
  // A square of side 2 standing upright (normal +Z), first edge along -Y.
  QBObject *o = add_faces("wall", {{{0, 1, 5}, {0, -1, 5}, {2, -1, 5}, {2, 1, 5}}});
  Surface *s = surfaces_of(o)[0];
  wynnubble_frame f;
  wynnubble_surface_frame(&f, s);
  EXPECT_FLOAT_EQ(f.area, 4);
  EXPECT_FLOAT_EQ(f.centroid.x, 1);
  EXPECT_NEAR(f.centroid.y, 0, 1e-6);
  EXPECT_FLOAT_EQ(f.centroid.z, 5);
  for (const Point3 &p : f.p) EXPECT_NEAR(p.y, 0, 1e-6);
  EXPECT_NEAR(f.p[1].x - f.p[0].x, 2, 1e-5);
  EXPECT_NEAR(f.p[1].z - f.p[0].z, 0, 1e-5);
  EXPECT_GE(f.angle, 0);
  EXPECT_LT(f.angle, 2 * M_PI);
  EXPECT_NEAR(f.flat_max.x - f.flat_min.x, 2, 1e-5);
  EXPECT_NEAR(f.flat_max.z - f.flat_min.z, 2, 1e-5);
}

// The L shape on a 2 x 2 face facing +Y at size 100 %: the reference box
// of the turned shape is stretched over the face (u from x, w from z); the
// stretch mirrors the shape, so each vertex lands at (-1 + 2 w, h y, -1 + 2 u).
std::vector<Point3> expected_l(double degrees, float height) {
  wynnubble_template t;
  wynnubble_make_template(&t, 1);
  const double a = (double)(float)(degrees * 3.1415927 / 180);
  std::vector<Point3> turned;
  for (const wynnubble_template_vertex &v : t.vertices)
    turned.push_back({(float)(std::cos(a) * v.x - std::sin(a) * v.z), v.y,
                      (float)(std::sin(a) * v.x + std::cos(a) * v.z)});
  Point3 lo = turned[0], hi = turned[0];
  for (const Point3 &p : turned) {
    lo = {std::min(lo.x, p.x), 0, std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), 0, std::max(hi.z, p.z)};
  }
  std::vector<Point3> out;
  for (const Point3 &p : turned) {
    double u = (p.x - lo.x) / (hi.x - lo.x), w = (p.z - lo.z) / (hi.z - lo.z);
    out.push_back({(float)(-1 + 2 * w), p.y * height, (float)(-1 + 2 * u)});
  }
  return out;
}

TEST_F(NubblePlacement, RotationTurnsByWholeStepsAndAlwaysTakesItsDraw) {
  QBObject *o = add_faces("floor", {square(2)});
  wynnubble_frame f;
  wynnubble_surface_frame(&f, surfaces_of(o)[0]);
  wynnubble_template l;
  wynnubble_make_template(&l, 1);
  const struct {
    float step;
    int draw;
    double degrees;
  } cases[] = {
      {90, 0, 0},       {90, 8191, 0},    {90, 8192, 90},   {90, 16384, 180}, {90, 32767, 270},
      {45, 4096, 45},   {45, 12288, 135}, {45, 32767, 315}, {0, 20000, 0},    {400, 32767, 0},
      {-90, 8192, 90},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "step " << c.step << " draw " << c.draw);
    wynnubble_settings s = certain_settings();
    s.rotation_step = c.step;
    s.nubble_min_size = s.nubble_max_size = 1;
    s.nubble_min_height = s.nubble_max_height = 0.5f;
    NubbleRun run(&s);
    run.random.feed({c.draw, 0, 0, 0, 0});
    wynnubble_place_nubbles(&run, f, l);
    EXPECT_EQ(run.random.count(), 5u);  // turn, size, two offsets, height
    std::vector<Point3> got = made(run), want = expected_l(c.degrees, 0.5f * 4);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
      EXPECT_NEAR(got[i].x, want[i].x, 2e-5) << i;
      EXPECT_NEAR(got[i].y, want[i].y, 2e-5) << i;
      EXPECT_NEAR(got[i].z, want[i].z, 2e-5) << i;
    }
    EXPECT_EQ(list_count(run.surfaces), 8);
  }
}

TEST_F(NubblePlacement, BoxAtFullSizeCoversTheFaceAndStandsAreaTimesHeight) {
  QBObject *o = add_faces("floor", {square(2, 1)});
  wynnubble_frame f;
  wynnubble_surface_frame(&f, surfaces_of(o)[0]);
  wynnubble_template box;
  wynnubble_make_template(&box, 0);
  for (int height_draw : {0, 32767}) {
    wynnubble_settings s = certain_settings();  // heights 20 .. 100 %
    s.nubble_min_size = s.nubble_max_size = 1;
    NubbleRun run(&s);
    run.random.feed({0, 0, 0, 0, height_draw});
    wynnubble_place_nubbles(&run, f, box);
    float top = 0;
    for (const Point3 &p : made(run)) {
      EXPECT_NEAR(std::fabs(p.x), 1, 1e-5);
      EXPECT_NEAR(std::fabs(p.z), 1, 1e-5);
      top = std::max(top, p.y - 1);
    }
    EXPECT_NEAR(top, height_draw ? 4 * (0.2 + 0.8 * 32767 / 32768.0) : 0.8, 1e-4);
    // The faces face outwards: the top's normal is +Y once computed.
    Surface *cap = nullptr;
    for (listitem *l = run.surfaces; l; l = l->next) {
      Surface *face = (Surface *)l->data;
      bool all_top = true;
      for (listitem *c = face->svlist; c; c = c->next) all_top = all_top && ((SVertex *)c->data)->vertex->y > 1.5f;
      if (all_top) cap = face;
    }
    ASSERT_NE(cap, nullptr);
    surface_calc_normal(cap);
    EXPECT_NEAR(cap->normal.y, 1, 1e-5);
  }
}

TEST_F(NubblePlacement, TriangleSqueezesTheBoxSideOntoItsFirstCorner) {
  const std::vector<Point3> tri = {{-1, 0, 1}, {1, 0, 1}, {0, 0, -1}};
  QBObject *o = add_faces("tri", {tri});
  wynnubble_frame f;
  wynnubble_surface_frame(&f, surfaces_of(o)[0]);
  EXPECT_FLOAT_EQ(f.area, 2);
  wynnubble_template box;
  wynnubble_make_template(&box, 0);
  wynnubble_settings s = certain_settings();
  s.nubble_min_size = s.nubble_max_size = 1;
  NubbleRun run(&s);
  run.random.feed({0, 0, 0, 0, 0});
  wynnubble_place_nubbles(&run, f, box);
  std::vector<Point3> got = made(run);
  int on_p0 = 0;
  for (size_t i = 0; i < got.size(); i++) {
    ASSERT_TRUE(std::isfinite(got[i].x) && std::isfinite(got[i].y) && std::isfinite(got[i].z));
    // The box's side w = 0 is its side at z -0.5.
    if (box.vertices[i].z == -0.5f) {
      EXPECT_NEAR(got[i].x, tri[0].x, 1e-5);
      EXPECT_NEAR(got[i].z, tri[0].z, 1e-5);
      on_p0++;
    }
  }
  EXPECT_EQ(on_p0, 4);
}

TEST_F(NubblePlacement, DownwardFaceGetsDownwardNubbles) {
  std::vector<Point3> down = square(2, 3);
  std::reverse(down.begin(), down.end());
  QBObject *o = add_faces("ceiling", {down});
  Surface *s = surfaces_of(o)[0];
  ASSERT_NEAR(s->normal.y, -1, 1e-6);
  wynnubble_frame f;
  wynnubble_surface_frame(&f, s);
  wynnubble_template t;
  wynnubble_make_template(&t, 2);
  wynnubble_settings settings = certain_settings();
  NubbleRun run(&settings);
  run.random.feed({100, 30000, 9000, 20000, 16000});
  wynnubble_place_nubbles(&run, f, t);
  float lowest = 3;
  for (const Point3 &p : made(run)) {
    EXPECT_LE(p.y, 3 + 1e-5);
    lowest = std::min(lowest, p.y);
  }
  EXPECT_LT(lowest, 2.5f);
}

// A chevron whose centroid lies outside it: no tested factor fits the shape
// inside, so it is used at 5 % of its fitted size.
TEST_F(NubblePlacement, FitModeFallsBackToFivePercent) {
  const std::vector<Point3> chevron = {{2, 0, 0}, {0, 0, -2}, {-2, 0, 0}, {0, 0, -1.6f}};
  QBObject *o = add_faces("chevron", {chevron});
  Surface *face = surfaces_of(o)[0];
  ASSERT_GT(face->normal.y, 0.99f);
  wynnubble_frame f;
  wynnubble_surface_frame(&f, face);
  EXPECT_NEAR(f.area, 0.8, 1e-5);
  QBObject *cube = add_cube("shape");  // a cube of side 2 marked custom
  wynnubble_template t;
  wynnubble_template_from_object(&t, cube);
  wynnubble_settings s = certain_settings();
  s.fit_custom_shapes = true;
  s.nubble_min_size = s.nubble_max_size = 1;
  NubbleRun run(&s);
  run.random.feed({0, 0, 0, 0});
  wynnubble_place_nubbles(&run, f, t);
  EXPECT_EQ(run.random.count(), 4u);  // turn, size, two offsets: no height draw
  // The fitted square's side, as the fitting steps make it.
  double fx = f.flat_max.x - f.flat_min.x, fz = f.flat_max.z - f.flat_min.z;
  double side = fx;
  if (side > fz) side = fz;
  if (side * side > f.area) side = f.area / side;
  side *= 0.05;
  double largest = 0;
  for (listitem *l = run.surfaces; l; l = l->next) largest = std::max(largest, (double)qb_surface_calculate_area((Surface *)l->data));
  EXPECT_NEAR(largest, side * side, 1e-3 * side * side);
}

}  // namespace
