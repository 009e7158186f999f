// Polygon area and centroid by a fan from the last corner, the planar angle
// between two rays and the point-to-segment distance.
#include "nubble_geometry.h"

#include <cmath>

#include "quib/vector.h"

namespace {

struct D3 {
  double x, y, z;
};

D3 at(int i, const float *xs, const float *ys, const float *zs) { return {xs[i], ys[i], zs[i]}; }
D3 sub(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
D3 cross(D3 a, D3 b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double length(D3 a) { return std::sqrt(dot(a, a)); }

// Half the edge a b times the distance of c from the edge's line.
double triangle_area(D3 a, D3 b, D3 c) {
  D3 edge = sub(b, a);
  double base = length(edge);
  // An edge of no length would divide by 0 in the height below.
  if (base == 0) return 0;
  double height = length(cross(edge, sub(c, a))) / base;
  return 0.5 * base * height;
}

}  // namespace

double nubble_polygon_area(int n, const float *xs, const float *ys, const float *zs) {
  if (n < 3) return 0;
  D3 last = at(n - 1, xs, ys, zs);
  double sum = 0;
  // n corners give n - 2 triangles; a quad is (P0, P1, P3) and (P1, P2, P3).
  for (int i = 0; i + 2 < n; i++) sum += triangle_area(at(i, xs, ys, zs), at(i + 1, xs, ys, zs), last);
  return sum;
}

void nubble_polygon_centroid(int n, const float *xs, const float *ys, const float *zs, double out[3]) {
  out[0] = out[1] = out[2] = 0;
  if (n <= 0) return;
  double total = 0, cx = 0, cy = 0, cz = 0;
  if (n >= 3) {
    D3 last = at(n - 1, xs, ys, zs);
    for (int i = 0; i + 2 < n; i++) {
      D3 a = at(i, xs, ys, zs), b = at(i + 1, xs, ys, zs);
      double w = triangle_area(a, b, last);
      total += w;
      cx += w * (a.x + b.x + last.x) / 3;
      cy += w * (a.y + b.y + last.y) / 3;
      cz += w * (a.z + b.z + last.z) / 3;
    }
  }
  // The division needs a positive total; otherwise the plain mean below answers.
  if (total > 0) {
    out[0] = cx / total;
    out[1] = cy / total;
    out[2] = cz / total;
    return;
  }
  for (int i = 0; i < n; i++) {
    out[0] += xs[i];
    out[1] += ys[i];
    out[2] += zs[i];
  }
  out[0] /= n;
  out[1] /= n;
  out[2] /= n;
}

double nubble_angle_2d(double q1x, double q1y, double q2x, double q2y, double q3x, double q3y) {
  double ax = q1x - q2x, ay = q1y - q2y, bx = q3x - q2x, by = q3y - q2y;
  // d and c carry the same factor of both lengths times the cosine and the sine, so atan2 needs no
  // normalising. With Q2 at the origin, Q1 at (1,0) and Q3 at (0,-1), d is 0 and c is -1: atan2
  // gives -pi/2, which the step below lifts to 3 pi/2.
  double d = ax * bx + ay * by, c = ax * by - ay * bx;
  if (d == 0 && c == 0) return 0;
  double angle = std::atan2(c, d);
  if (angle < 0) angle += 2 * M_PI;
  return angle;
}

double nubble_point_segment_distance(const Point3 &q, const Point3 &a, const Point3 &b) {
  D3 dq = {q.x, q.y, q.z}, da = {a.x, a.y, a.z}, db = {b.x, b.y, b.z};
  D3 ab = sub(db, da);
  double len2 = dot(ab, ab);
  if (len2 == 0) return length(sub(dq, da));
  double t = dot(sub(dq, da), ab) / len2;
  // Outside 0 .. 1 the nearest point is an end of the segment: for a = 0, b = 4 and q = 6 on one
  // axis, t is 8 / 16 over the end, 24 / 16 = 1.5, cut to 1, and the distance is 2.
  if (t < 0) t = 0;
  if (t > 1) t = 1;
  D3 foot = {da.x + t * ab.x, da.y + t * ab.y, da.z + t * ab.z};
  return length(sub(dq, foot));
}
