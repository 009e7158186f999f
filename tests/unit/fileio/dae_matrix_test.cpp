// The COLLADA reader's node transforms against matrices written out from
// the definitions of the fixed-function GL calls (rotate, translate, scale,
// multiply) and the look-at of GLU: each step multiplies on the right.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "fileio/collada/dae_reader.h"
#include "quib/vector.h"

namespace {

using Step = std::function<void(float *)>;

// One table entry: the steps run in order on a matrix that starts as the identity, and the result
// is compared with rows.
struct Case {
  const char *what;
  std::vector<Step> steps;
  // Written as on paper, so a translation stands in the 4th, 8th and 12th numbers. The matrix
  // under test is stored by columns, and the comparison swaps the indices.
  float rows[16];  // the expected matrix, row by row
};

const float h = 0.70710678f;  // cos 45 = sin 45

TEST(DaeMatrix, StepsGiveTheMatricesOfTheGlCalls) {
  Case cases[] = {
      {"translate", {[](float *m) { dae_matrix_translate(m, 1, 2, 3); }}, {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}},
      {"scale", {[](float *m) { dae_matrix_scale(m, 2, 3, 4); }}, {2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4, 0, 0, 0, 0, 1}},
      {"rotate 90 about z",
       {[](float *m) { dae_matrix_rotate(m, 90, 0, 0, 1); }},
       {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"rotate 45 about a long x axis",
       {[](float *m) { dae_matrix_rotate(m, 45, 2, 0, 0); }},
       {1, 0, 0, 0, 0, h, -h, 0, 0, h, h, 0, 0, 0, 0, 1}},
      {"rotate 120 about (1, 1, 1) cycles the axes",
       {[](float *m) { dae_matrix_rotate(m, 120, 1, 1, 1); }},
       {0, 0, 1, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}},
      {"rotate about a null axis does nothing",
       {[](float *m) { dae_matrix_rotate(m, 30, 0, 0, 0); }},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"translate then rotate: the turn applies first",
       {[](float *m) { dae_matrix_translate(m, 1, 2, 3); }, [](float *m) { dae_matrix_rotate(m, 90, 0, 0, 1); }},
       {0, -1, 0, 1, 1, 0, 0, 2, 0, 0, 1, 3, 0, 0, 0, 1}},
      {"rotate then translate: the offset is turned",
       {[](float *m) { dae_matrix_rotate(m, 90, 0, 0, 1); }, [](float *m) { dae_matrix_translate(m, 1, 2, 3); }},
       {0, -1, 0, -2, 1, 0, 0, 1, 0, 0, 1, 3, 0, 0, 0, 1}},
      {"scale then translate: the offset is scaled",
       {[](float *m) { dae_matrix_scale(m, 2, 3, 4); }, [](float *m) { dae_matrix_translate(m, 1, 1, 1); }},
       {2, 0, 0, 2, 0, 3, 0, 3, 0, 0, 4, 4, 0, 0, 0, 1}},
      {"matrix given row by row",
       {[](float *m) {
         // The translation 5, 6, 7 ends each row here. Taken as columns, the same numbers would
         // land in the bottom row of the result.
         const float rows[16] = {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1};
         dae_matrix_multiply_rows(m, rows);
       }},
       {1, 0, 0, 5, 0, 1, 0, 6, 0, 0, 1, 7, 0, 0, 0, 1}},
      {"translate then a translating matrix",
       {[](float *m) { dae_matrix_translate(m, 1, 0, 0); },
        [](float *m) {
          const float rows[16] = {1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 1};
          dae_matrix_multiply_rows(m, rows);
        }},
       {1, 0, 0, 1, 0, 1, 0, 2, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"look from +z at the origin",
       {[](float *m) {
         // Three points in turn: the eye (0, 0, 5), the target at the origin and the up direction
         // (0, 1, 0). The view axes match the world's, so only the move by -5 along z remains.
         const float e[9] = {0, 0, 5, 0, 0, 0, 0, 1, 0};
         dae_matrix_lookat(m, e);
       }},
       {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, -5, 0, 0, 0, 1}},
      {"look from +x at the origin",
       {[](float *m) {
         // Looking along -x with y up, the side axis is (-1, 0, 0) x (0, 1, 0) = (0, 0, -1), which
         // is the first row. The third row is the reversed view direction (1, 0, 0), and the eye's
         // distance along it gives the -1.
         const float e[9] = {1, 0, 0, 0, 0, 0, 0, 1, 0};
         dae_matrix_lookat(m, e);
       }},
       {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1}},
      {"up axis Z_UP", {[](float *m) { dae_up_axis_matrix("Z_UP", m); }}, {1, 0, 0, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1}},
      {"up axis X_UP", {[](float *m) { dae_up_axis_matrix("X_UP", m); }}, {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
      {"up axis Y_UP", {[](float *m) { dae_up_axis_matrix("Y_UP", m); }}, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    float m[16];
    // The steps multiply into what the matrix already holds, so it must be set before the first
    // one.
    matrix4_set_identity(m);
    for (const Step &s : c.steps) s(m);
    // Element (row, col) is at 4 * col + row in the matrix but at 4 * row + col in the table: the
    // x translation is m[12] on one side and rows[3] on the other.
    for (int row = 0; row < 4; row++)
      for (int col = 0; col < 4; col++)
        EXPECT_NEAR(m[4 * col + row], c.rows[4 * row + col], 1e-6) << "row " << row << " column " << col;
  }
}

// A rotation about a general axis against the GL definition worked out here.
TEST(DaeMatrix, RotationAboutAGeneralAxis) {
  // The axis has three different lengths, one of them negative, and is not of unit length. A wrong
  // sign, swapped components or a missing normalisation would each change the result.
  float angle = 37.5f, ax = 0.3f, ay = -1.2f, az = 2.0f;
  float m[16];
  matrix4_set_identity(m);
  dae_matrix_rotate(m, angle, ax, ay, az);
  // Worked in double, so that the rounding of the reference stays well below the tolerance of
  // 1e-6.
  double len = std::sqrt((double)ax * ax + (double)ay * ay + (double)az * az);
  double x = ax / len, y = ay / len, z = az / len, a = angle * M_PI / 180, c = std::cos(a), s = std::sin(a);
  // The terms with s have opposite signs across the diagonal. A transposed matrix, which turns the
  // other way, would therefore fail here.
  double rows[3][3] = {{x * x * (1 - c) + c, x * y * (1 - c) - z * s, x * z * (1 - c) + y * s},
                       {y * x * (1 - c) + z * s, y * y * (1 - c) + c, y * z * (1 - c) - x * s},
                       {x * z * (1 - c) - y * s, y * z * (1 - c) + x * s, z * z * (1 - c) + c}};
  for (int r = 0; r < 3; r++)
    for (int k = 0; k < 3; k++) EXPECT_NEAR(m[4 * k + r], rows[r][k], 1e-6);
  // The point is changed in place. As the matrix has no translation, each result is its row
  // weighted by 1, 2 and 3; the tolerance is wider because float products of that size are summed.
  Point3 p{1, 2, 3};
  dae_transform_point(m, &p);
  EXPECT_NEAR(p.x, rows[0][0] + 2 * rows[0][1] + 3 * rows[0][2], 1e-5);
  EXPECT_NEAR(p.y, rows[1][0] + 2 * rows[1][1] + 3 * rows[1][2], 1e-5);
  EXPECT_NEAR(p.z, rows[2][0] + 2 * rows[2][1] + 3 * rows[2][2], 1e-5);
}

}  // namespace
