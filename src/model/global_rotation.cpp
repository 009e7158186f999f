// The global rotation matrix: set once by a rotation command or drag, then
// applied to every point, list or matrix that the rotation turns.
#include "quib/vector.h"

// The identity, so that a rotation applied before any is set leaves the
// points where they are.
static float global_matrix[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

void set_global_matrix_rotate(float a, float b, float c) { matrix_set_rotate(global_matrix, a, b, c); }

void set_global_matrix_rotate_inv(float a, float b, float c) {
  matrix_set_rotate(global_matrix, a, b, c);
  rotinvert(global_matrix, global_matrix);
}

void set_global_matrix_angle_axis(float x, float y, float z, float angle) {
  matrix_set_rotate_angle_axis(global_matrix, x, y, z, angle);
}

void global_matrix_print(void) { matrix_print(global_matrix); }

void rotate_point_3d(Point3 *point) { matrix_rotate_point(global_matrix, point); }

void rotate_pointlist_3d(listitem *points) { pointlist_rotate_matrix(points, global_matrix); }

void rotate_matrix(float *m) { matrix_multiply(m, global_matrix, m); }
