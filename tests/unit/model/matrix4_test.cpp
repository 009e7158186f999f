/*
 * Holds the 4x4 float matrix routines to results worked out with Eigen through the ref helpers. A
 * matrix is a plain float[16] in column-major order, so element (row, column) is m[4 * column +
 * row] and the offset sits in m[12] to m[14]. A case fills such an array, runs the routine and
 * compares the outcome with the expected matrix. A tolerance of zero marks results that must be
 * exact; the others allow for rounding.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "matrix_reference.h"
#include "model/math/matrix4.h"
#include "quib/vector.h"

namespace {

using ref::M3;
using ref::M4;
using ref::V3;

// Unit-scale rotations in float, and affine products with offsets up to ~20.
constexpr float kRotTol = 4e-6f;
// Ten times kRotTol, since products bring in the offsets: near 20 neighbouring floats are 1.9e-6
// apart, so this leaves about 20 such steps.
constexpr float kAffineTol = 4e-5f;
const float kPi = 3.14159265358979f;

M4 affine(const M3 &r, const V3 &t) {
  M4 m = M4::Identity();
  m.topLeftCorner<3, 3>() = r;
  m.topRightCorner<3, 1>() = t;
  return m;
}

// A few general affine matrices, column-major.
M4 sample(int i) {
  // Scaling stands on the right, so it stretches the columns of the rotation: for i = 1 their
  // lengths are 2, 0.5 and 2, which the normalise test expects to become 1.
  const V3 axes[] = {V3(1, 2, 3), V3(0, 0, 1), V3(-1, 0.5f, 0.2f)};
  const V3 offsets[] = {V3(1, -2, 3), V3(0, 0, 0), V3(-20, 5, 0.5f)};
  M3 r = ref::turn(0.7f * (i + 1), axes[i % 3]) * Eigen::Scaling(1.0f + i, 0.5f, 2.0f);
  return affine(r, offsets[i % 3]);
}

TEST(Matrix4, SetRotationMatchesGlRotate) {
  struct Case {
    float degrees;
    V3 axis;
  };
  // An axis of another length than 1 must turn by the same angle, so the routine cannot use it as
  // given; 720 degrees must come back to the identity.
  const Case cases[] = {{90, V3(0, 0, 1)}, {30, V3(1, 0, 0)}, {-45, V3(0, 2, 0)},
                        {123, V3(1, -2, 0.5f)}, {720, V3(0, 1, 1)}, {0, V3(3, 3, 3)}};
  for (const Case &c : cases) {
    float m[16];
    matrix4_set_rotation(c.degrees, c.axis.x(), c.axis.y(), c.axis.z(), m);
    M4 want = affine(ref::turn(c.degrees * kPi / 180, c.axis), V3::Zero());
    ref::expect_near(ref::m4(m), want, kRotTol, "degrees " + std::to_string(c.degrees));
  }
  // glRotatef(90, 0, 0, 1) column-major: x goes to y.
  float m[16];
  matrix4_set_rotation(90, 0, 0, 1, m);
  const float gl[16] = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  ref::expect_near(ref::m4(m), ref::m4(gl), kRotTol, "glRotate(90, z)");
}

TEST(Matrix4, SetRotationOfTinyAxisIsIdentity) {
  for (V3 axis : {V3(0, 0, 0.00005f), V3(0, 0, 0), V3(5e-5f, -5e-5f, 5e-5f)}) {
    float m[16];
    // Filled with 7 so that a routine returning early without writing would be caught. The longest
    // axis tried measures 5e-5 * sqrt(3) = 8.7e-5.
    for (float &v : m) v = 7;
    matrix4_set_rotation(60, axis.x(), axis.y(), axis.z(), m);
    ref::expect_near(ref::m4(m), M4(M4::Identity()), 0, "tiny axis");
  }
}

TEST(Matrix4, SetDirectionRowsAreSideUpForward) {
  float m[16];
  Point3 d = {0, 0, -1};
  matrix4_set_direction(m, &d, 0);
  M3 rows;
  rows << 1, 0, 0, 0, 1, 0, 0, 0, -1;
  ref::expect_near(M4(ref::m4(m)), affine(rows, V3::Zero()), 0, "looking down -z");

  d = {0, 1, -1};
  matrix4_set_direction(m, &d, 0);
  const float h = std::sqrt(0.5f);
  // Row 1 is every fourth element from m[1]. Forward is (0, h, -h) and side is (1, 0, 0), so up =
  // side x forward = (0, h, h).
  ref::expect_near(V3(m[1], m[5], m[9]), V3(0, h, h), kRotTol, "up row looking up and ahead");

  // General directions: an orthonormal frame, forward the unit direction, side horizontal.
  for (V3 dir : {V3(3, -1, 2), V3(-0.2f, 0.1f, 0.9f), V3(0, -5, 0), V3(0, 0, 0)}) {
    d = ref::p3(dir);
    matrix4_set_direction(m, &d, 0);
    M3 r = ref::m4(m).topLeftCorner<3, 3>();
    ref::expect_near(M3(r * r.transpose()), M3(M3::Identity()), kRotTol, "orthonormal rows");
    // A zero direction cannot be normalised, and forward is then expected to be +x. Straight down
    // has no heading either, so the test asks for a horizontal side without saying which.
    V3 f = dir.norm() > 0 ? V3(dir.normalized()) : V3::UnitX();
    ref::expect_near(V3(r.row(2).transpose()), f, kRotTol, "forward row");
    EXPECT_EQ(m[4], 0) << "side row is horizontal";
    ref::expect_near(V3(r.row(1).transpose()), V3(r.row(0).transpose().cross(f)), kRotTol, "up = side x forward");
    EXPECT_EQ(m[15], 1);
    EXPECT_EQ(m[12], 0);
  }
}

TEST(Matrix4, LevelKeepsHeadingAndStaysARotation) {
  // Turned and tilted cameras (direction with a y part), and one looking
  // straight down whose heading only the side row carries.
  for (V3 dir : {V3(0, 1, -1), V3(1, 1, -1), V3(-3, -2, 0.5f), V3(0.2f, 0.9f, 0.1f), V3(2, 0, 1)}) {
    float m[16];
    Point3 d = ref::p3(dir);
    matrix4_set_direction(m, &d, 0);
    m[12] = 4, m[13] = 5, m[14] = 6;  // kept
    matrix4_level(m);
    M3 r = ref::m4(m).topLeftCorner<3, 3>();
    ref::expect_near(M3(r * r.transpose()), M3(M3::Identity()), kRotTol, "level rows orthonormal");
    ref::expect_near(V3(m[1], m[5], m[9]), V3(0, 1, 0), 0, "up row");
    // The heading is the direction with y dropped and scaled back to length 1: (1, 1, -1) becomes
    // (0.707, 0, -0.707).
    ref::expect_near(V3(m[2], m[6], m[10]), V3(V3(dir.x(), 0, dir.z()).normalized()), kRotTol, "heading kept");
    ref::expect_near(V3(m[12], m[13], m[14]), V3(4, 5, 6), 0, "offset kept");
  }
  // The default camera (looking down -z) tilted straight up and straight down.
  for (float tilt : {90.0f, -90.0f}) {
    float camera[16], turn[16], m[16];
    Point3 ahead = {0, 0, -1};
    matrix4_set_direction(camera, &ahead, 0);
    matrix4_set_rotation(tilt, 1, 0, 0, turn);
    // The tilt stands on the left, so it mixes the camera's rows. At 90 degrees forward becomes
    // (0, 1, 0) with no horizontal part, and matrix4_level has to recover it from the side row (1,
    // 0, 0): up x side = (0, 0, -1).
    matrix4_multiply(m, turn, camera);
    matrix4_level(m);
    ref::expect_near(ref::m4(m), ref::m4(camera), kRotTol, "tilted " + std::to_string(tilt) + " and levelled");
  }
}

TEST(Matrix4, NormaliseMakesUnitColumns) {
  M4 s = sample(1);
  float m[16];
  Eigen::Map<M4>{m} = s;
  matrix4_normalise(m);
  M4 want = s;
  for (int c = 0; c < 3; c++) want.block<3, 1>(0, c).normalize();
  ref::expect_near(ref::m4(m), want, kRotTol, "normalise");
}

TEST(Matrix4, ProductsTransposesAndTransformsMatchEigen) {
  for (int i = 0; i < 3; i++)
    for (int j = 0; j < 3; j++) {
      M4 A = sample(i), B = sample(j);
      float a[16], b[16], out[16];
      Eigen::Map<M4>{a} = A;
      Eigen::Map<M4>{b} = B;
      std::string what = "samples " + std::to_string(i) + " " + std::to_string(j);

      matrix4_multiply(out, a, b);
      ref::expect_near(ref::m4(out), M4(A * B), kAffineTol, "multiply " + what);
      matrix4_copy(out, a);
      matrix4_postmultiply(out, b);
      ref::expect_near(ref::m4(out), M4(A * B), kAffineTol, "postmultiply " + what);
      matrix4_copy(out, b);
      // Writing straight into out would destroy entries of the second factor that are still
      // needed, so the routine has to hold them back.
      matrix4_multiply(out, a, out);  // output is the second factor
      ref::expect_near(ref::m4(out), M4(A * B), kAffineTol, "multiply into b " + what);

      matrix4_transpose(out, a);
      ref::expect_near(ref::m4(out), M4(A.transpose()), 0, "transpose " + what);
      matrix4_transpose(out, out);
      ref::expect_near(ref::m4(out), A, 0, "transpose in place " + what);

      for (V3 v : {V3(0, 0, 0), V3(1, -2, 3), V3(100, 0.5f, -7)}) {
        Point3 p = ref::p3(v);
        matrix4_transform_point(a, &p);
        // The allowed error grows with the point: for (100, 0.5, -7), of length 100.2, it is about
        // 0.01. homogeneous() appends w = 1, so the offset takes part.
        ref::expect_near(p, V3((A * v.homogeneous()).head<3>()), 1e-4f * (1 + v.norm()), "transform " + what);
      }
    }
}

TEST(Matrix4, ObjectTransformChainMatchesEigen) {
  // Local matrix: identity, rotation Rz·Ry·Rx, then offset; global = parent·local.
  const Point3 angles[] = {{0.3f, -1.1f, 2.0f}, {kPi / 2, 0, 0}, {0, 0, 0}};
  const Point3 offsets[] = {{1, 2, 3}, {-5, 0, 0.5f}, {0, 0, 0}};
  float global[16];
  matrix4_set_identity(global);
  M4 want = M4::Identity();
  for (int i = 0; i < 3; i++) {
    float local[16];
    matrix4_set_identity(local);
    local[3] = 9;  // untouched by the rotation and the offset
    matrix4_set_rotate_xyz(local, &angles[i]);
    matrix4_set_translation(local, &offsets[i]);
    // The rightmost factor acts first, so a point is turned about x, then y, then z.
    M3 r = ref::turn(angles[i].z, V3::UnitZ()) * ref::turn(angles[i].y, V3::UnitY()) *
           ref::turn(angles[i].x, V3::UnitX());
    M4 l = affine(r, ref::v3(offsets[i]));
    l(3, 0) = 9;
    ref::expect_near(ref::m4(local), l, kRotTol, "local " + std::to_string(i));
    // The marker sits in the bottom row and is cleared before chaining, so that global stays
    // affine.
    local[3] = 0;
    l(3, 0) = 0;
    matrix4_postmultiply(global, local);
    want = want * l;
    ref::expect_near(ref::m4(global), want, kAffineTol, "global " + std::to_string(i));
  }
}

TEST(Matrix4, PrintsRowByRow) {
  float m[16];
  for (int i = 0; i < 16; i++) m[i] = (float)i;
  testing::internal::CaptureStdout();
  matrix4_print(m);
  std::fflush(stdout);
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "\n\t0.000000 4.000000 8.000000 12.000000\n\t1.000000 5.000000 9.000000 13.000000\n"
            "\t2.000000 6.000000 10.000000 14.000000\n\t3.000000 7.000000 11.000000 15.000000\n");
}

}  // namespace
