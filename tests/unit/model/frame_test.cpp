/*
 * Checks the frame functions, which take a rotation array and an offset as separate arguments,
 * against the same arithmetic done in Eigen. make_frame builds the inputs, iso turns each into an
 * Isometry3f, and expect_frame compares a result with Eigen's answer, rotation and offset
 * separately. The last test passes one frame as both input and output.
 */
#include <gtest/gtest.h>

#include <string>

#include "matrix_reference.h"
#include "quib/vector.h"

namespace {

using ref::M3;
using ref::V3;

// Products of two or three unit-scale rotations with offsets up to ~10.
constexpr float kRotTol = 4e-6f;
// Looser than the rotation bound because rounding grows with size: near 10, neighbouring floats
// are about 1e-6 apart, so this allows roughly 20 such steps.
constexpr float kOffsetTol = 2e-5f;

struct Frame {
  float R[9];
  Point3 t;
};

Frame make_frame(float a, float b, float c, Point3 t) {
  Frame f;
  matrix_set_rotate(f.R, a, b, c);
  f.t = t;
  return f;
}

Eigen::Isometry3f iso(const Frame &f) {
  Eigen::Isometry3f e = Eigen::Isometry3f::Identity();
  e.linear() = ref::m3(f.R);
  e.translation() = ref::v3(f.t);
  return e;
}

void expect_frame(const Frame &got, const Eigen::Isometry3f &want, const std::string &what) {
  ref::expect_near(ref::m3(got.R), M3(want.linear()), kRotTol, what + " rotation");
  ref::expect_near(got.t, V3(want.translation()), kOffsetTol, what + " offset");
}

// OutputMayBeAnInput picks entries 2 and 3 by index, so keep two general frames there.
const Frame kFrames[] = {
    make_frame(0, 0, 0, {0, 0, 0}),
    make_frame(1.5707963f, 0, 0, {1, 2, 3}),
    make_frame(0.3f, -1.2f, 2.5f, {-4, 0.5f, 7}),
    make_frame(-3.0f, 0.7f, -0.1f, {10, -10, 0.25f}),
};

TEST(Frame, InverseMultiplyAndTransformsMatchEigen) {
  for (const Frame &a : kFrames)
    for (const Frame &b : kFrames) {
      Eigen::Isometry3f A = iso(a), B = iso(b);
      Frame out;

      frame_invert(out.R, &out.t, a.R, &a.t);
      expect_frame(out, A.inverse(), "invert");

      frame_mult(out.R, &out.t, a.R, &a.t, b.R, &b.t);
      expect_frame(out, A * B, "mult");

      // The inverse applies to the first operand only, so with a equal to b the result is the
      // identity.
      frame_multinv(out.R, &out.t, a.R, &a.t, b.R, &b.t);
      expect_frame(out, A.inverse() * B, "multinv");

      Frame post = a;
      frame_postmult(post.R, &post.t, b.R, &b.t);
      expect_frame(post, A * B, "postmult");

      frame_cp(out.R, &out.t, b.R, &b.t);
      expect_frame(out, B, "copy");

      Point3 p = {3, -1, 0.5f}, g, l;
      point_transform_local_to_global(&g, a.R, &a.t, &p);
      ref::expect_near(g, V3(A * ref::v3(p)), kOffsetTol, "local to global");
      // Starts from the computed g rather than Eigen's point, so the rounding of both directions
      // has to fit in one tolerance.
      point_transform_global_to_local(&l, a.R, &a.t, &g);
      ref::expect_near(l, ref::v3(p), kOffsetTol, "global to local and back");
    }
}

TEST(Frame, FrameTimesItsInverseIsIdentity) {
  for (const Frame &a : kFrames) {
    Frame inv, out;
    frame_invert(inv.R, &inv.t, a.R, &a.t);
    frame_mult(out.R, &out.t, a.R, &a.t, inv.R, &inv.t);
    expect_frame(out, Eigen::Isometry3f::Identity(), "frame times inverse");
  }
}

TEST(Frame, OutputMayBeAnInput) {
  const Frame &a = kFrames[2], &b = kFrames[3];
  Eigen::Isometry3f A = iso(a), B = iso(b);
  // f is loaded afresh before each call because the previous one overwrote it. A function that
  // stored part of its result before it had read all its inputs would fail here.
  Frame f = a;
  frame_mult(f.R, &f.t, f.R, &f.t, b.R, &b.t);
  expect_frame(f, A * B, "mult into the first");
  f = b;
  frame_mult(f.R, &f.t, a.R, &a.t, f.R, &f.t);
  expect_frame(f, A * B, "mult into the second");
  f = a;
  frame_invert(f.R, &f.t, f.R, &f.t);
  expect_frame(f, A.inverse(), "invert in place");
  f = b;
  frame_multinv(f.R, &f.t, a.R, &a.t, f.R, &f.t);
  expect_frame(f, A.inverse() * B, "multinv into the second");
}

}  // namespace
