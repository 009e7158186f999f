/*
 * Checks the vector helpers on small inputs with known answers. Normalization is compared with
 * Eigen, the other helpers with values worked out by hand. Most helpers write through a pointer,
 * so a test passes a local point and then compares its components. The coplanarity test also
 * captures standard output, because a degenerate plane is told apart from an ordinary "no" only by
 * the printed message.
 */
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cstdio>
#include <string>
#include <vector>

#include "quib/pref_values.h"
#include "quib/vector.h"

namespace {

// Results are single-precision; this is a few float ulps at unit scale.
constexpr float kTol = 1e-6f;

void expect_point(const Point3 &p, float x, float y, float z, float tol = kTol) {
  EXPECT_NEAR(p.x, x, tol);
  EXPECT_NEAR(p.y, y, tol);
  EXPECT_NEAR(p.z, z, tol);
}

TEST(Vector, NormalizePointMatchesEigenAndTurnsZeroIntoX) {
  const Point3 cases[] = {{3, 4, 0}, {0, 0, -2}, {1e-3f, -2e-3f, 5e-4f}, {-7, 1, 12}};
  for (Point3 p : cases) {
    Eigen::Vector3f want = Eigen::Vector3f(p.x, p.y, p.z).normalized();
    // Works in place on the loop's copy, so the expected value has to be taken from p first.
    normalize_point(&p);
    expect_point(p, want.x(), want.y(), want.z());
  }
  Point3 zero = {0, 0, 0};
  normalize_point(&zero);
  expect_point(zero, 1, 0, 0, 0);
}

TEST(Vector, SwapCentreAndSize) {
  Point3 p = {1, 2, 3};
  point_swap_yz(&p);
  expect_point(p, 1, 3, 2, 0);

  Point3 a = {-1, 4, 2}, b = {3, -2, 2}, out;
  calc_centre(&a, &b, &out);
  expect_point(out, 1, 1, 2, 0);
  calc_size(&a, &b, &out);
  expect_point(out, 4, 6, 0, 0);
  // Swapping the corners still gives 4, 6, 0, as sizes are absolute differences: |-1 - 3| = 4 and
  // |4 - (-2)| = 6.
  calc_size(&b, &a, &a);  // output may be an input
  expect_point(a, 4, 6, 0, 0);
}

TEST(Vector, NormalFindPlaneNeedsAStrictLargestComponent) {
  struct Case {
    Point3 n;
    int plane;
  };
  // Magnitudes decide, and the result is 1 for x, 2 for y, 0 for z: {0, -3, 1} gives 2. A tie for
  // largest gives -1.
  const Case cases[] = {
      {{1, 1, 0}, -1}, {{0, 0.2f, -0.9f}, 0}, {{0, -3, 1}, 2}, {{5, 1, -1}, 1},
      {{1, 1, 1}, -1}, {{0, 0, 0}, -1},       {{0, 2, -2}, -1}, {{-2, 0, 2}, -1},
  };
  for (const Case &c : cases)
    EXPECT_EQ(normal_find_plane(&c.n), c.plane) << c.n.x << " " << c.n.y << " " << c.n.z;
}

struct CoplanarCase {
  const char *name;
  std::vector<Point3> points;
  int want;
  bool message;
};

TEST(Vector, PointsAreCoplanar) {
  // The square cases bracket this tolerance: 5e-6 passes and 2e-5 fails, so another default would
  // invalidate them.
  ASSERT_DOUBLE_EQ(prefs_convexhull_precision, 0.00001);
  // A tilted plane through (0, 0, 1) with normal (1, 1, 1)/√3.
  const CoplanarCase cases[] = {
      {"none", {}, 0, false},
      {"two points", {{0, 0, 0}, {1, 0, 0}}, 0, false},
      {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, 1, false},
      {"tilted quad", {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, -1}}, 1, false},
      {"tilted quad, point 1e-3 off", {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, {1, 1, -1.001f}}, 0, false},
      {"square, point 5e-6 off", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 5e-6f}}, 1, false},
      {"square, point 2e-5 off", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {0, 2, 2e-5f}}, 0, false},
      {"collinear", {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {0, 1, 0}}, 0, true},
      {"repeated point", {{1, 2, 3}, {1, 2, 3}, {0, 0, 0}}, 0, true},
  };
  for (const CoplanarCase &c : cases) {
    std::vector<Point3> pts = c.points;
    listitem *list = nullptr;
    // The list holds addresses of elements in pts, which must not be resized while the list is in
    // use.
    for (Point3 &p : pts) list_add_item(&list, &p);
    testing::internal::CaptureStdout();
    int got = points_are_coplanar(list);
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(got, c.want) << c.name;
    EXPECT_EQ(out, c.message ? "zero plane normal\n" : "") << c.name;
    list_free(&list);
  }
}

}  // namespace
