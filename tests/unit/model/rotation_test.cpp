/*
 * Checks the float matrix functions, nine floats to a matrix, against the ref helpers and Eigen,
 * and against turns simple enough to work out by hand. Besides matrices passed as arguments there
 * is one global matrix: the set_global_ functions replace it, and rotate_point_3d, rotate_matrix
 * and rotate_pointlist_3d apply it. It outlives a test when several run in one process, so a test
 * that applies it sets it first. The exception is the test of its starting value, which needs a
 * process of its own.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "matrix_reference.h"
#include "quib/vector.h"

namespace {

using ref::M3;
using ref::V3;

// Matrices of unit scale built in float: a few ulps of accumulated rounding.
constexpr float kTol = 2e-6f;
const float kPi = 3.14159265358979f;
const V3 X = V3::UnitX(), Y = V3::UnitY(), Z = V3::UnitZ();

struct Euler {
  float a, b, c;
};
// No turn, a quarter turn about each axis alone, all three together, then mixed signs and sizes.
// The last row goes past a full turn both ways: 6.5 and -7.25 lie outside plus or minus 6.283.
const Euler kEuler[] = {
    {0, 0, 0},           {kPi / 2, 0, 0},  {0, kPi / 2, 0},        {0, 0, kPi / 2},
    {kPi / 2, kPi / 2, kPi / 2}, {0.3f, -1.2f, 2.5f}, {-3.0f, 0.7f, -0.1f}, {6.5f, 4.0f, -7.25f},
};

// The rightmost factor meets the point first, so z turns first and x last. Turns do not commute,
// so another order of the factors would be another rotation.
M3 euler_reference(const Euler &e) { return ref::turn(e.a, X) * ref::turn(e.b, Y) * ref::turn(e.c, Z); }

std::string name(const Euler &e) {
  return "angles " + std::to_string(e.a) + " " + std::to_string(e.b) + " " + std::to_string(e.c);
}

// Exits with 0 when the global matrix leaves a point and a matrix unchanged.
void exit_whether_global_is_identity() {
  Point3 p = {1, 2, 3};
  rotate_point_3d(&p);
  // The point alone proves too little, since a turn about the line through (1, 2, 3) keeps it. The
  // diagonal of a matrix product is looked at as well.
  float m[9] = {2, 3, 5, 7, 11, 13, 17, 19, 23};
  rotate_matrix(m);
  bool same = p.x == 1 && p.y == 2 && p.z == 3 && m[0] == 2 && m[4] == 11 && m[8] == 23;
  // The check runs in a child process, so the exit code carries its result back to the test.
  std::exit(same ? 0 : 1);
}

TEST(Rotation, GlobalMatrixStartsAsIdentity) {
  // The threadsafe style re-runs only this test in a fresh process, before
  // anything has set the global matrix.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(exit_whether_global_is_identity(), testing::ExitedWithCode(0), "");
}

TEST(Rotation, GlobalQuarterTurns) {
  Point3 p = {1, 0, 0};
  set_global_matrix_rotate(0, 0, kPi / 2);
  rotate_point_3d(&p);
  ref::expect_near(p, V3(0, 1, 0), kTol, "z quarter turn");
  p = {0, 1, 0};
  // This has to replace the z turn. Were that still applied first, (0, 1, 0) would go to (-1, 0,
  // 0), which a turn about x leaves there.
  set_global_matrix_rotate(kPi / 2, 0, 0);
  rotate_point_3d(&p);
  ref::expect_near(p, V3(0, 0, 1), kTol, "x quarter turn");
}

TEST(Rotation, SetRotateTurnsAboutZThenYThenX) {
  for (const Euler &e : kEuler) {
    float m[9];
    matrix_set_rotate(m, e.a, e.b, e.c);
    ref::expect_near(ref::m3(m), euler_reference(e), kTol, name(e));
  }
  // All three quarter turns: z first takes x to y, y leaves it, x takes it to z.
  float m[9];
  matrix_set_rotate(m, kPi / 2, kPi / 2, kPi / 2);
  Point3 p = {1, 0, 0};
  matrix_rotate_point(m, &p);
  ref::expect_near(p, V3(0, 0, 1), kTol, "quarter turns about z, y, x");
}

TEST(Rotation, InverseGlobalRotationUndoesTheRotation) {
  for (const Euler &e : kEuler) {
    Point3 p = {0.5f, -2, 3};
    set_global_matrix_rotate(e.a, e.b, e.c);
    rotate_point_3d(&p);
    // The inverse takes the same angles as the forward call, not negated ones.
    set_global_matrix_rotate_inv(e.a, e.b, e.c);
    rotate_point_3d(&p);
    // The point is about 3.6 long and is turned twice, so it gets more room than kTol, which is
    // meant for unit scale.
    ref::expect_near(p, V3(0.5f, -2, 3), 4 * kTol, name(e));
  }
}

struct AxisAngle {
  V3 axis;
  float angle;
};
// Axes of length 5 and of about 0.02 stand beside unit ones: only the direction of the axis may
// count, not its length.
const AxisAngle kAxisAngles[] = {
    {Z, kPi / 2}, {X, 1.0f}, {V3(0, 0, 5), -0.4f}, {V3(1, 2, 3), 2.0f}, {V3(-0.01f, 0.02f, 0.005f), 5.5f},
    {V3(3, -4, 0), kPi}, {Y, 0},
};

TEST(Rotation, AngleAxisTurnsTheOtherWayOfTheRightHandRule) {
  for (const AxisAngle &c : kAxisAngles) {
    float m[9];
    matrix_set_rotate_angle_axis(m, c.axis.x(), c.axis.y(), c.axis.z(), c.angle);
    // The reference turns by the negated angle. For the first row, a quarter turn about z, (1, 0,
    // 0) goes to (0, -1, 0), while set_global_matrix_rotate with the same z angle takes it to (0,
    // 1, 0).
    ref::expect_near(ref::m3(m), ref::turn(-c.angle, c.axis), 4 * kTol, "angle " + std::to_string(c.angle));
  }
}

// Undo turns by the negated angle: that matrix is the exact transpose, and
// the two together are the identity to within float rounding of the
// elements, so a turn and its undo give back the points they moved.
TEST(Rotation, AngleAxisTurnBackIsTheTransposeAndUndoesTheTurn) {
  const AxisAngle skewed[] = {{V3(0.625f, -3.25f, 1.875f), 60 * kPi / 180}, {V3(-4.5f, 0.125f, 2.75f), 1.0472f},
                              {V3(2.2f, 1.3f, -0.7f), 2.96706f}, {V3(0.001f, 5, -0.2f), -0.5f}};
  for (const AxisAngle &c : skewed) {
    SCOPED_TRACE(c.angle);
    float m[9], back[9];
    matrix_set_rotate_angle_axis(m, c.axis.x(), c.axis.y(), c.axis.z(), c.angle);
    matrix_set_rotate_angle_axis(back, c.axis.x(), c.axis.y(), c.axis.z(), -c.angle);
    for (int r = 0; r < 3; r++)
      for (int k = 0; k < 3; k++) EXPECT_EQ(back[3 * k + r], m[3 * r + k]);
    // The product against the identity: at most about one unit of 1.
    double worst = 0;
    for (int r = 0; r < 3; r++)
      for (int k = 0; k < 3; k++) {
        double sum = 0;
        // Summed in double, so that the error measured comes from the rounded float elements and
        // not from this sum. The limit below is just over 2^-23, about 1.19e-7.
        for (int j = 0; j < 3; j++) sum += (double)back[3 * j + r] * m[3 * k + j];
        worst = std::max(worst, std::fabs(sum - (r == k ? 1.0 : 0.0)));
      }
    EXPECT_LT(worst, 1.2e-7);
  }
}

TEST(Rotation, AngleAxisOfZeroAxisIsIdentity) {
  float m[9];
  // A zero axis has no direction and cannot be scaled to unit length, so the angle has to be
  // ignored instead of filling the matrix with NaN.
  matrix_set_rotate_angle_axis(m, 0, 0, 0, 1.3f);
  EXPECT_EQ(matrix_is_identity(m), 1);

  // The global matrix must become the identity here too; keeping its old value would let the turn
  // of an earlier test through.
  set_global_matrix_angle_axis(0, 0, 0, 2.0f);
  Point3 p = {1, 2, 3};
  rotate_point_3d(&p);
  EXPECT_EQ(p.x, 1);
  EXPECT_EQ(p.y, 2);
  EXPECT_EQ(p.z, 3);
}

TEST(Rotation, QuaternionIsTheTransposeOfTheUsualMatrix) {
  // Not normalised first: the formula is applied to the raw components.
  const Eigen::Vector4f quaternions[] = {{0, 0, 0, 1}, {0.5f, 0.5f, 0.5f, 0.5f}, {0.1f, -0.7f, 0.3f, 0.6f}, {1, 2, 3, 4}};
  for (const Eigen::Vector4f &q : quaternions) {
    float m[9];
    matrix_set_rotate_quaternion(m, q.x(), q.y(), q.z(), q.w());
    // Eigen's constructor takes w first, unlike the call above. It does not normalise either: for
    // (1, 2, 3, 4) the first element is 1 - 2 * (4 + 9) = -25 on both sides.
    M3 usual = Eigen::Quaternionf(q.w(), q.x(), q.y(), q.z()).toRotationMatrix();
    ref::expect_near(ref::m3(m), M3(usual.transpose()), 1e-5f, "quaternion");
  }
}

TEST(Rotation, ProductsInversesAndPointsMatchEigen) {
  const float general[9] = {1, -2, 0.5f, 3, 4, -1, 0.25f, 7, 2};  // not a rotation
  for (const Euler &e : kEuler) {
    float r[9], out[9];
    matrix_set_rotate(r, e.a, e.b, e.c);
    M3 R = ref::m3(r), G = ref::m3(general);

    matrix_multiply(r, general, out);
    ref::expect_near(ref::m3(out), M3(R * G), 1e-5f, "multiply " + name(e));
    // rotmult names its output first, matrix_multiply names it last; both multiply the factors in
    // the order given.
    rotmult(out, general, r);
    ref::expect_near(ref::m3(out), M3(G * R), 1e-5f, "rotmult " + name(e));
    matrix_copy(r, out);
    matrix_multiply(out, general, out);  // output is the first factor
    ref::expect_near(ref::m3(out), M3(R * G), 1e-5f, "multiply in place " + name(e));

    rotinvert(out, r);
    ref::expect_near(ref::m3(out), M3(R.inverse()), 1e-5f, "inverse " + name(e));
    rotinvert(out, out);
    // Tolerance 0: inverting twice, here in place, has to give back the very same floats. Moving
    // elements about does that, while a computed inverse would in general round.
    ref::expect_near(ref::m3(out), R, 0, "inverse of inverse " + name(e));

    Point3 p = {-1.5f, 2, 10};
    matrix_rotate_point(r, &p);
    ref::expect_near(p, V3(R * V3(-1.5f, 2, 10)), 1e-5f, "point " + name(e));

    // rotate_matrix post-multiplies by the global matrix.
    set_global_matrix_rotate(e.a, e.b, e.c);
    matrix_copy(general, out);
    rotate_matrix(out);
    ref::expect_near(ref::m3(out), M3(G * R), 1e-5f, "rotate_matrix " + name(e));
  }
}

TEST(Rotation, PointListsTurnEveryPointOnce) {
  Point3 pts[3] = {{1, 0, 0}, {0, 2, 0}, {1, 1, 1}};
  listitem *list = nullptr;
  // The list holds pointers into pts, so the turns change the array itself and the array can be
  // refilled below without building the list again.
  for (Point3 &p : pts) list_add_item(&list, &p);
  float m[9];
  matrix_set_rotate(m, 0.3f, -1.2f, 2.5f);
  pointlist_rotate_matrix(list, m);
  ref::expect_near(pts[2], V3(ref::m3(m) * V3(1, 1, 1)), 1e-5f, "pointlist_rotate_matrix");

  set_global_matrix_rotate(0, 0, kPi / 2);
  pts[0] = {1, 0, 0}, pts[1] = {0, 2, 0};
  rotate_pointlist_3d(list);
  ref::expect_near(pts[0], V3(0, 1, 0), kTol, "rotate_pointlist_3d first");
  // A point turned twice would end at (0, -2, 0) here, so this also shows that each pass turns it
  // once.
  ref::expect_near(pts[1], V3(-2, 0, 0), kTol, "rotate_pointlist_3d second");
  list_free(&list);
}

TEST(Rotation, IdentityTestIsExact) {
  float m[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
  EXPECT_EQ(matrix_is_identity(m), 1);
  for (int i = 0; i < 9; i++) {
    float n[9];
    matrix_copy(m, n);
    // Floats next to 1 are about 1.2e-7 apart, so 1 + 1e-7 rounds up to the next one. A step under
    // 6e-8 would leave the diagonal at 1 and change nothing.
    n[i] += 1e-7f;
    EXPECT_EQ(matrix_is_identity(n), 0) << "element " << i;
  }
}

TEST(Rotation, PrintsInStorageOrder) {
  // Nine different values, so a transposed print, with 1, 4, 7 on its first line, would fail.
  float m[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9.5f};
  testing::internal::CaptureStdout();
  matrix_print(m);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "Matrix:\n1.000000 2.000000 3.000000\n4.000000 5.000000 6.000000\n7.000000 8.000000 9.500000\n");
}

}  // namespace
