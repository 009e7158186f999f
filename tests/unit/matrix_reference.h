// Eigen as the reference for the vector and matrix tests: our arrays viewed
// as Eigen column-major matrices, and element-wise comparisons.
#ifndef QUIB_TEST_MATRIX_REFERENCE_H
#define QUIB_TEST_MATRIX_REFERENCE_H

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Geometry>

#include "quib/vector.h"

namespace ref {

using M3 = Eigen::Matrix3f;
using M4 = Eigen::Matrix4f;
using V3 = Eigen::Vector3f;

inline M3 m3(const float *m) { return Eigen::Map<const M3>(m); }
inline M4 m4(const float *m) { return Eigen::Map<const M4>(m); }
inline V3 v3(const Point3 &p) { return V3(p.x, p.y, p.z); }
inline Point3 p3(const V3 &v) { return {v.x(), v.y(), v.z()}; }

// Rotation about a unit axis, the right-hand way.
inline M3 turn(float angle, const V3 &axis) {
  return Eigen::AngleAxisf(angle, axis.normalized()).toRotationMatrix();
}

template <typename A, typename B>
void expect_near(const A &got, const B &want, float tol, const std::string &what) {
  ASSERT_EQ(got.size(), want.size());
  for (Eigen::Index i = 0; i < got.size(); i++)
    EXPECT_NEAR(got.data()[i], want.data()[i], tol) << what << ", element " << i << "\n got\n"
                                                    << got << "\n want\n"
                                                    << want;
}

inline void expect_near(const Point3 &got, const V3 &want, float tol, const std::string &what) {
  expect_near(v3(got), want, tol, what);
}

}  // namespace ref

#endif
