/* Points, vectors, 3x3 and 4x4 matrices.
 *
 * Matrices are plain float arrays stored column by column as in OpenGL: a
 * 3x3 matrix holds row r, column c at index 3c + r, a 4x4 matrix at 4c + r
 * with its offset at indexes 12..14. Points transform as column vectors,
 * p' = M·p, so the product A·B applies B first. A frame is a 3x3 rotation R
 * with an offset t, mapping p to R·p + t. Angles are radians, except
 * matrix4_set_rotation (degrees). Nothing here allocates; every function is
 * O(1) except the list ones (O(length)). */
#ifndef QUIB_VECTOR_H
#define QUIB_VECTOR_H

#include "quib/list.h"

/* Three 32-bit floats: a position, a direction or a colour. */
struct Point3 {
  float x, y, z;
};

/* Points and planes. */

/* Scales p to length 1 in place; a zero vector becomes (1, 0, 0). */
void normalize_point(Point3 *p);
/* Exchanges y and z of p in place. */
void point_swap_yz(Point3 *p);
/* out = (a + b) / 2; out may be a or b. */
void calc_centre(const Point3 *a, const Point3 *b, Point3 *out);
/* out = per-axis |b - a|; out may be a or b. */
void calc_size(const Point3 *a, const Point3 *b, Point3 *out);
/* Axis plane to project a polygon with this normal onto: 2 when |y| is the
 * strict largest, 0 when |z| is, 1 when |x| is, -1 on a tie. */
int normal_find_plane(const Point3 *normal);
/* 1 when every Point3 of the list lies within prefs_convexhull_precision of
 * the plane through the first three; 0 for fewer than three points, a point
 * farther away, or collinear first three (prints "zero plane normal"). */
int points_are_coplanar(listitem *points);

/* 3x3 matrices. Outputs may alias inputs unless stated. */

/* Copies nine floats from source to destination. */
void matrix_copy(const float *source, float *destination);
/* 1 when m is exactly the identity, else 0. */
int matrix_is_identity(const float *m);
/* out = a·b. */
void matrix_multiply(const float *a, const float *b, float *out);
/* out = a·b (the same product, output first). */
void rotmult(float *out, const float *a, const float *b);
/* out = transpose of m: the inverse of a rotation. */
void rotinvert(float *out, const float *m);
/* point := m·point. */
void matrix_rotate_point(const float *m, Point3 *point);
/* Every Point3 of the list := m·point. */
void pointlist_rotate_matrix(listitem *points, const float *m);
/* m = Rx(a)·Ry(b)·Rz(c): a point turns about z first, then y, then x. */
void matrix_set_rotate(float *m, float a, float b, float c);
/* m from the quaternion (x, y, z, w), not normalised first. m is the
 * transpose of the usual column-vector matrix: it turns the other way. */
void matrix_set_rotate_quaternion(float *m, float x, float y, float z, float w);
/* m = matrix_set_rotate_quaternion of (sin(angle/2)·axis/|axis|, cos(angle/2)):
 * a turn by -angle about the axis under the right-hand rule (callers negate
 * where they need the usual sense). The identity when the axis has length 0. */
void matrix_set_rotate_angle_axis(float *m, float x, float y, float z, float angle);
/* Prints "Matrix:" and the nine elements in storage order, three a line. */
void matrix_print(const float *m);

/* The global rotation matrix G: one shared 3x3 matrix (the identity at
 * start-up) that interactive and scripted rotations set, then apply. */

/* G = matrix_set_rotate(a, b, c). */
void set_global_matrix_rotate(float a, float b, float c);
/* G = inverse of matrix_set_rotate(a, b, c): undoes set_global_matrix_rotate
 * of the same angles. */
void set_global_matrix_rotate_inv(float a, float b, float c);
/* G = matrix_set_rotate_angle_axis(x, y, z, angle). */
void set_global_matrix_angle_axis(float x, float y, float z, float angle);
/* matrix_print of G. */
void global_matrix_print(void);
/* point := G·point. */
void rotate_point_3d(Point3 *point);
/* Every Point3 of the list := G·point. */
void rotate_pointlist_3d(listitem *points);
/* m := m·G. */
void rotate_matrix(float *m);

/* Frames: each frame is passed as its matrix followed by its offset. Outputs
 * may alias inputs. */

/* out = R·p + origin. */
void point_transform_local_to_global(Point3 *out, const float *R, const Point3 *origin, const Point3 *p);
/* out = Rᵀ·(p - origin): the inverse of point_transform_local_to_global. */
void point_transform_global_to_local(Point3 *out, const float *R, const Point3 *origin, const Point3 *p);
/* Copies the frame (R, t) to (dR, dt). */
void frame_cp(float *dR, Point3 *dt, const float *R, const Point3 *t);
/* out = (Rᵀ, -Rᵀ·t), the inverse of a rigid frame. */
void frame_invert(float *oR, Point3 *ot, const float *R, const Point3 *t);
/* out = (R1·R2, R1·t2 + t1): the second frame applied first. */
void frame_mult(float *oR, Point3 *ot, const float *R1, const Point3 *t1, const float *R2, const Point3 *t2);
/* (R, t) := (R·R2, R·t2 + t). */
void frame_postmult(float *R, Point3 *t, const float *R2, const Point3 *t2);
/* out = inverse of the first after the second: (R1ᵀ·R2, R1ᵀ·(t2 - t1)). */
void frame_multinv(float *oR, Point3 *ot, const float *R1, const Point3 *t1, const float *R2, const Point3 *t2);

/* 4x4 matrices. Outputs may alias inputs. */

/* m = identity. */
void matrix4_set_identity(float *m);
/* Copies sixteen floats from source to destination. */
void matrix4_copy(float *destination, const float *source);
/* out = a·b. */
void matrix4_multiply(float *out, const float *a, const float *b);
/* out = transpose of m. */
void matrix4_transpose(float *out, const float *m);
/* Normalises the three columns of the upper 3x3 (normalize_point each). */
void matrix4_normalise(float *m);
/* Removes the tilt of a camera rotation whose rows are side, up and forward:
 * up becomes (0, 1, 0), forward keeps only its heading, side follows; the
 * upper 3x3 stays a rotation. Other elements are left alone. */
void matrix4_level(float *m);
/* out = glRotate's matrix for the angle in degrees about (x, y, z); the
 * identity when the axis is no longer than 0.0001. */
void matrix4_set_rotation(float angle, float x, float y, float z, float *out);
/* out = rotation whose rows are side, up and forward for the direction (any
 * length); the side vector is horizontal. `unused` is ignored. */
void matrix4_set_direction(float *out, const Point3 *direction, float unused);
/* Prints a blank line, then the matrix row by row, one tab-led line a row. */
void matrix4_print(const float *m);

#endif
