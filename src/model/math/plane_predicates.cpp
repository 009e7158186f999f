// Exact planar orientation and in-circle signs. The doubles' error bounds
// and the expansion arithmetic follow the classic adaptive-precision
// method: a double product or difference is split exactly into a rounded
// value and its error, and sums of such terms are kept as expansions
// (components of increasing magnitude that do not overlap), whose sign is
// the sign of the largest component. The build compiles with
// -ffp-contract=off, which the error-free transformations need.
#include "model/math/plane_predicates.h"

#include <cmath>

namespace {

constexpr double kEpsilon = 0x1p-53;  // half an ulp of 1
constexpr double kOrientBound = (3.0 + 16.0 * kEpsilon) * kEpsilon;
constexpr double kInCircleBound = (10.0 + 96.0 * kEpsilon) * kEpsilon;

inline void two_sum(double a, double b, double &x, double &y) {
  x = a + b;
  const double bv = x - a, av = x - bv;
  y = (a - av) + (b - bv);
}

inline void fast_two_sum(double a, double b, double &x, double &y) {
  x = a + b;
  y = b - (x - a);
}

inline void two_diff(double a, double b, double &x, double &y) {
  x = a - b;
  const double bv = a - x, av = x + bv;
  y = (a - av) + (bv - b);
}

inline void two_product(double a, double b, double &x, double &y) {
  x = a * b;
  y = std::fma(a, b, -x);
}

// h = e + f; e and f have at least one component each. Returns h's length
// (at least 1). h must not be e or f.
int expansion_sum(int elen, const double *e, int flen, const double *f, double *h) {
  int ei = 0, fi = 0, hi = 0;
  double q, qnew, hh;
  auto take_e = [&] { return fi >= flen || (ei < elen && ((f[fi] > e[ei]) == (f[fi] > -e[ei]))); };
  if (take_e())
    q = e[ei++];
  else
    q = f[fi++];
  bool first = true;
  while (ei < elen || fi < flen) {
    const double next = take_e() ? e[ei++] : f[fi++];
    if (first) {
      fast_two_sum(next, q, qnew, hh);
      first = false;
    } else {
      two_sum(q, next, qnew, hh);
    }
    q = qnew;
    if (hh != 0) h[hi++] = hh;
  }
  if (q != 0 || hi == 0) h[hi++] = q;
  return hi;
}

// h = e * b. Returns h's length (at least 1).
int scale_expansion(int elen, const double *e, double b, double *h) {
  double q, hh, p1, p0, sum;
  int hi = 0;
  two_product(e[0], b, q, hh);
  if (hh != 0) h[hi++] = hh;
  for (int i = 1; i < elen; i++) {
    two_product(e[i], b, p1, p0);
    two_sum(q, p0, sum, hh);
    if (hh != 0) h[hi++] = hh;
    fast_two_sum(p1, sum, q, hh);
    if (hh != 0) h[hi++] = hh;
  }
  if (q != 0 || hi == 0) h[hi++] = q;
  return hi;
}

// h = e * f, through `scratch` (room for 4 * elen * flen doubles).
int expansion_product(int elen, const double *e, int flen, const double *f, double *h, double *scratch) {
  double *term = scratch, *acc = scratch + 2 * elen * flen;
  int alen = scale_expansion(elen, e, f[0], h);
  for (int j = 1; j < flen; j++) {
    const int tlen = scale_expansion(elen, e, f[j], term);
    for (int k = 0; k < alen; k++) acc[k] = h[k];
    alen = expansion_sum(alen, acc, tlen, term, h);
  }
  return alen;
}

inline int sign_of(double x) { return x > 0 ? 1 : x < 0 ? -1 : 0; }

// x1 * y1 - x2 * y2 for two-component factors; h holds up to 16.
int cross_exact(const double *x1, const double *y1, const double *x2, const double *y2, double *h) {
  double p[8], q[8], scratch[16];
  const int plen = expansion_product(2, x1, 2, y1, p, scratch);
  const int qlen = expansion_product(2, x2, 2, y2, q, scratch);
  for (int k = 0; k < qlen; k++) q[k] = -q[k];
  return expansion_sum(plen, p, qlen, q, h);
}

}  // namespace

int orient_2d(const double *a, const double *b, const double *c) {
  const double left = (a[0] - c[0]) * (b[1] - c[1]), right = (a[1] - c[1]) * (b[0] - c[0]);
  const double det = left - right;
  const double bound = kOrientBound * (std::fabs(left) + std::fabs(right));
  if (det > bound || -det > bound) return sign_of(det);
  double acx[2], acy[2], bcx[2], bcy[2], h[16];
  two_diff(a[0], c[0], acx[1], acx[0]);
  two_diff(a[1], c[1], acy[1], acy[0]);
  two_diff(b[0], c[0], bcx[1], bcx[0]);
  two_diff(b[1], c[1], bcy[1], bcy[0]);
  const int n = cross_exact(acx, bcy, acy, bcx, h);
  return sign_of(h[n - 1]);
}

int in_circle_2d(const double *a, const double *b, const double *c, const double *d, double tolerance) {
  const double adx = a[0] - d[0], ady = a[1] - d[1], bdx = b[0] - d[0], bdy = b[1] - d[1];
  const double cdx = c[0] - d[0], cdy = c[1] - d[1];
  const double bdxcdy = bdx * cdy, cdxbdy = cdx * bdy, alift = adx * adx + ady * ady;
  const double cdxady = cdx * ady, adxcdy = adx * cdy, blift = bdx * bdx + bdy * bdy;
  const double adxbdy = adx * bdy, bdxady = bdx * ady, clift = cdx * cdx + cdy * cdy;
  const double det = alift * (bdxcdy - cdxbdy) + blift * (cdxady - adxcdy) + clift * (adxbdy - bdxady);
  const double permanent = (std::fabs(bdxcdy) + std::fabs(cdxbdy)) * alift +
                           (std::fabs(cdxady) + std::fabs(adxcdy)) * blift +
                           (std::fabs(adxbdy) + std::fabs(bdxady)) * clift;
  // Twice the classic bound leaves room for the rounding of the comparisons.
  const double bound = 2 * kInCircleBound * permanent;
  if (det - bound > tolerance) return 1;
  if (det + bound < -tolerance) return -1;
  if (det + bound < tolerance && det - bound > -tolerance) return 0;

  double dx[3][2], dy[3][2];
  const double *p[3] = {a, b, c};
  for (int i = 0; i < 3; i++) {
    two_diff(p[i][0], d[0], dx[i][1], dx[i][0]);
    two_diff(p[i][1], d[1], dy[i][1], dy[i][0]);
  }
  // det = sum over i of lift(i) * cross(i + 1, i + 2).
  static thread_local double lift[16], xx[8], yy[8], cross[16], term[512], sum_a[1536], sum_b[1536],
      scratch[1024];
  int total = 0;
  for (int i = 0; i < 3; i++) {
    const int j = (i + 1) % 3, k = (i + 2) % 3;
    const int xl = expansion_product(2, dx[i], 2, dx[i], xx, scratch);
    const int yl = expansion_product(2, dy[i], 2, dy[i], yy, scratch);
    const int ll = expansion_sum(xl, xx, yl, yy, lift);
    const int cl = cross_exact(dx[j], dy[k], dx[k], dy[j], cross);
    const int tl = expansion_product(ll, lift, cl, cross, term, scratch);
    if (i == 0) {
      for (int n = 0; n < tl; n++) sum_a[n] = term[n];
      total = tl;
    } else {
      total = expansion_sum(total, sum_a, tl, term, sum_b);
      for (int n = 0; n < total; n++) sum_a[n] = sum_b[n];
    }
  }
  const double low = -tolerance, high = tolerance;
  double shifted[1537];
  const int above = expansion_sum(total, sum_a, 1, &low, shifted);
  if (shifted[above - 1] > 0) return 1;
  const int below = expansion_sum(total, sum_a, 1, &high, shifted);
  if (shifted[below - 1] < 0) return -1;
  return 0;
}
