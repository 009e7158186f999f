// The rasteriser: each triangle is scan-converted in texture space (its
// corners' u, v scaled to the bake image), the position and the corner
// normal interpolated across it, and one texel shaded per sample by the
// render mode. The first triangle of the geometry list to reach a texel
// decides it; each shaded texel is also copied into the still empty texels
// near it so that seams of the layout get a border of colour.
//
// Samples outside the image are skipped without being computed, so a
// triangle whose texture coordinates lie far outside 0..1 costs no more
// than the image it could touch.
#include <math.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "texbake.h"

namespace {

inline Point3 add(Point3 a, Point3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline Point3 scale(Point3 a, float s) { return {a.x * s, a.y * s, a.z * s}; }
using zalrtt::cross;
using zalrtt::dot;
using zalrtt::sub;

// Texels of a unit vector: each component mapped from -1..1 to 0..255.
inline void encode_vector(unsigned char *texel, Point3 n) {
  texel[0] = zalrtt_value_byte(n.x * 0.5f + 0.5f);
  texel[1] = zalrtt_value_byte(n.y * 0.5f + 0.5f);
  texel[2] = zalrtt_value_byte(n.z * 0.5f + 0.5f);
}

// The direction of sample ray j around the axis.
inline Point3 sample_direction(Point3 axis, Point3 p1, Point3 p2, const float *ring, int j) {
  return zalrtt_normalize(add(add(axis, scale(p1, ring[j])), scale(p2, ring[24 + j])));
}

}  // namespace

unsigned char zalrtt_value_byte(float c) {
  if (!(c > 0)) return 0;  // NaN too
  if (c >= 1) return 255;
  return (unsigned char)(255 * c);
}

Point3 zalrtt_normalize(Point3 v) {
  const float len = sqrtf(dot(v, v));
  if (!(len > 0) || !isfinite(len)) return {0, 0, 0};
  return {v.x / len, v.y / len, v.z / len};
}

float zalrtt_distance(Point3 a, Point3 b) {
  const Point3 d = sub(a, b);
  return sqrtf(dot(d, d));
}

Point3 zalrtt_perpendicular(Point3 v) {
  if (!(dot(v, v) > 0) || !isfinite(dot(v, v))) return {0, 0, 0};
  Point3 k = {0.54f, 0.24f, 0.37f};
  Point3 p = cross(v, k);
  while (p.x == 0 && p.y == 0 && p.z == 0) {
    k = add(k, {0.04f, 0.03f, 0.07f});
    p = cross(v, k);
  }
  return zalrtt_normalize(p);
}

Point3 zalrtt_object_to_tangent(Point3 v, Point3 t, Point3 b, Point3 n) {
  return {dot(v, t), dot(v, b), dot(v, n)};
}

Point3 zalrtt_tangent_to_object(Point3 v, Point3 t, Point3 b, Point3 n) {
  return add(add(scale(t, v.x), scale(b, v.y)), scale(n, v.z));
}

void zalrtt_tangent_frame(const zalrtt_corner *c0, const zalrtt_corner *c1,
                          const zalrtt_corner *c2, Point3 *t, Point3 *b, Point3 *n) {
  const Point3 e1 = zalrtt_normalize(sub(c1->position, c0->position));
  const Point3 e2 = zalrtt_normalize(sub(c2->position, c0->position));
  *n = zalrtt_normalize(cross(e1, e2));
  const Point3 t1 = zalrtt_normalize({c1->u - c0->u, c1->v - c0->v, 0});
  const Point3 t2 = zalrtt_normalize({c2->u - c0->u, c2->v - c0->v, 0});
  const float c = t1.x * t2.y - t1.y * t2.x;
  if (!(fabsf(c) >= 1e-6f)) {
    *t = {1, 0, 0};
    *b = {0, 1, 0};
    return;
  }
  *t = zalrtt_normalize(scale(sub(scale(e1, t2.y), scale(e2, t1.y)), 1 / c));
  *b = zalrtt_normalize(scale(sub(scale(e2, t1.x), scale(e1, t2.x)), 1 / c));
}

// ---------------------------------------------------------------- shading

// Lighting: each light adds its colour weighted by the share of its 32
// weights (8 for the ray straight at it, 1 for each of the 24 around it)
// whose rays reach it, times n.L and its strength. No fall-off.
static void shade_lighting(unsigned char *texel, Point3 p, Point3 n, zalrtt_context *c) {
  Point3 colour = {0, 0, 0};
  for (const zalrtt_light &light : c->lights) {
    Point3 l = sub(light.position, p);
    const float d = sqrtf(dot(l, l));
    l = zalrtt_normalize(l);
    const float k = std::max(0.0f, dot(n, l)) * light.strength;
    float s = 0;
    if (k != 0) {
      const Point3 p1 = zalrtt_perpendicular(l);
      const Point3 p2 = zalrtt_normalize(cross(p1, l));
      for (int j = 0; j < 24; j++)
        if (!zalrtt_ray_blocked(p, sample_direction(l, p1, p2, c->ring, j), d, c)) s += k;
      if (!zalrtt_ray_blocked(p, l, d, c)) s += 8 * k;
    }
    colour = add(colour, scale(light.colour, s / 32));
  }
  texel[0] = zalrtt_value_byte(colour.x);
  texel[1] = zalrtt_value_byte(colour.y);
  texel[2] = zalrtt_value_byte(colour.z);
}

// Ambient occlusion: the share of 24 rays around the normal (and 8 times
// the one along it) that leave without meeting anything, sharpened.
static void shade_occlusion(unsigned char *texel, Point3 p, Point3 n, zalrtt_context *c) {
  const Point3 p1 = zalrtt_perpendicular(n);
  const Point3 p2 = zalrtt_normalize(cross(p1, n));
  float free_weight = 0;
  for (int j = 0; j < 24; j++)
    if (!zalrtt_ray_blocked(p, sample_direction(n, p1, p2, c->ring, j), c->ray_length, c))
      free_weight += 1;
  if (!zalrtt_ray_blocked(p, n, c->ray_length, c)) free_weight += 8;
  const float o = free_weight / 64;
  const unsigned char byte = zalrtt_value_byte(2 * o * o * o);
  texel[0] = texel[1] = texel[2] = byte;
}

void zalrtt_shade_texel(float x, float y, const Point3 *position, const Point3 *normal,
                        const Point3 *t, const Point3 *b, const Point3 *n, zalrtt_context *c) {
  // The texel is the sample's coordinates truncated toward zero: a sample
  // within one texel before the image's edge (-1 < x' < 0) lands in texel 0.
  const float xs = x + 0.5f, ys = y + 0.5f;
  if (!(xs > -1) || !(ys > -1) || xs >= (float)c->width || ys >= (float)c->height) return;
  const int tx = (int)xs, ty = (int)ys;
  if (tx >= c->width || ty >= c->height) return;
  unsigned char *texel = &c->image[((size_t)ty * c->width + tx) * ZALRTT_TEXEL_BYTES];
  if (texel[3] == ZALRTT_WRITTEN) return;

  // The object's texture under the sample, decoded as a vector.
  bool looked_up = false;
  Point3 d = {0, 0, 0};
  if (c->texture) {
    const float fx = xs * c->inv_width * (float)c->texture_width;
    const float fy = ys * c->inv_height * (float)c->texture_height;
    if (fx > -1 && fy > -1 && fx < (float)c->texture_width && fy < (float)c->texture_height) {
      const int ix = (int)fx, iy = (int)fy;
      const unsigned char *src =
          c->texture + ((size_t)iy * c->texture_width + ix) * c->texture_depth;
      // Grey and grey-alpha textures have one colour byte for all three.
      const int last = std::min(2, c->texture_depth - 1);
      float comp[3];
      for (int i = 0; i < 3; i++) comp[i] = src[std::min(i, last)] / 255.0f * 2 - 1;
      d = {comp[0], comp[1], comp[2]};
      looked_up = true;
    }
  }

  Point3 shading = *normal;
  if (looked_up && c->object_space)
    shading = zalrtt_normalize(d);
  else if (looked_up && c->tangent_space)
    shading = zalrtt_normalize(zalrtt_tangent_to_object(d, *t, *b, *n));

  switch (c->mode) {
    case ZALRTT_LIGHTING:
      shade_lighting(texel, *position, shading, c);
      break;
    case ZALRTT_POSITION: {
      const Point3 p = sub(*position, c->bbmin);
      texel[0] = zalrtt_value_byte(p.x * c->inv_extent.x);
      texel[1] = zalrtt_value_byte(p.y * c->inv_extent.y);
      texel[2] = zalrtt_value_byte(p.z * c->inv_extent.z);
      break;
    }
    case ZALRTT_OBJECT_NORMAL:
      encode_vector(texel, zalrtt_normalize(*normal));
      break;
    case ZALRTT_TANGENT_NORMAL:
      encode_vector(texel, zalrtt_normalize(zalrtt_object_to_tangent(*normal, *t, *b, *n)));
      break;
    case ZALRTT_NORMALMAP_TO_TANGENT: {
      const Point3 v = looked_up ? zalrtt_object_to_tangent(d, *t, *b, *n) : Point3{0, 0, 1};
      encode_vector(texel, zalrtt_normalize(v));
      break;
    }
    case ZALRTT_OCCLUSION:
      shade_occlusion(texel, *position, shading, c);
      break;
    case ZALRTT_FLAT_COLOUR:
      for (int i = 0; i < 3; i++) texel[i] = zalrtt_value_byte(c->diffuse[i]);
      break;
    default:
      break;
  }
  texel[3] = ZALRTT_WRITTEN;

  // Dilation into the unwritten texels up to radius - 1 away in the row and
  // the column.
  for (int h = 1; h == 1 || (float)h < c->dilation; h++) {
    int nx[4], ny[4], k = 0;
    if (xs > (float)h) nx[k] = (int)(xs - (float)h), ny[k++] = ty;
    if (ys > (float)h) nx[k] = tx, ny[k++] = (int)(ys - (float)h);
    if (tx < c->width - h) nx[k] = (int)(xs + (float)h), ny[k++] = ty;
    if (ty < c->height - h) nx[k] = tx, ny[k++] = (int)(ys + (float)h);
    for (int i = 0; i < k; i++) {
      unsigned char *o = &c->image[((size_t)ny[i] * c->width + nx[i]) * ZALRTT_TEXEL_BYTES];
      if (o[3] != ZALRTT_WRITTEN) o[0] = texel[0], o[1] = texel[1], o[2] = texel[2];
    }
  }
}

// ---------------------------------------------------------------- scanning

namespace {

// A corner in texel units.
struct Sample {
  float x, y;
  Point3 p, n;
};

inline Sample texel_corner(const zalrtt_corner *c, const zalrtt_context *ctx) {
  return {c->u * (float)ctx->width, c->v * (float)ctx->height, c->position, c->normal};
}

// The first step k >= 0 of a walk start + k (k < limit) whose sample is at
// or past `from`; limit when none is.
inline double first_step(double start, double from, double limit) {
  if (start >= from) return 0;
  return std::min(limit, ceil(from - start));
}

}  // namespace

void zalrtt_scan_triangle(const zalrtt_corner *l0c, const zalrtt_corner *l1c,
                          const zalrtt_corner *r0c, const zalrtt_corner *r1c,
                          const Point3 frame[3], zalrtt_context *c) {
  const Sample l0 = texel_corner(l0c, c), l1 = texel_corner(l1c, c);
  const Sample r0 = texel_corner(r0c, c), r1 = texel_corner(r1c, c);
  const float dy = fabsf(l1.y - l0.y);
  // Thinner than a float can tell apart, or not finite: nothing to sample.
  if (!(dy > 0) || !isfinite(dy) || !isfinite(l0.x) || !isfinite(r0.x) || !isfinite(l1.x) ||
      !isfinite(r1.x))
    return;
  const float f = 1 / dy;
  const float dlx = (l1.x - l0.x) * f, drx = (r1.x - r0.x) * f;
  const Point3 dlp = scale(sub(l1.p, l0.p), f), drp = scale(sub(r1.p, r0.p), f);
  const Point3 dln = scale(sub(l1.n, l0.n), f), drn = scale(sub(r1.n, r0.n), f);

  // Rows y0, y0 + 1, ... while y <= y1 (at least one); rows whose texels
  // lie outside the image are skipped, and the walks are bounded by the
  // image. Sample coordinates are reckoned in double, so a layout far
  // outside 0..1 still lands its samples on the right texels.
  const double rows = std::max(1.0, floor((double)l1.y - (double)l0.y) + 1);
  double k = first_step(l0.y, -1.5, rows);
  for (int row = 0; k < rows && row <= c->height; k++, row++) {
    const double yd = (double)l0.y + k;
    if (k > 0 && !(yd <= (double)l1.y)) break;
    if (yd + 0.5 >= (double)c->height) break;
    const float fk = (float)k;
    const double lx = (double)l0.x + (double)dlx * k, rx = (double)r0.x + (double)drx * k;
    const Point3 lp = add(l0.p, scale(dlp, fk)), rp = add(r0.p, scale(drp, fk));
    const Point3 ln = add(l0.n, scale(dln, fk)), rn = add(r0.n, scale(drn, fk));
    const double span = rx - lx;
    const float g = span != 0 ? (float)(1 / span) : 0;
    const Point3 dp = scale(sub(rp, lp), g), dn = scale(sub(rn, ln), g);
    const double columns = std::max(1.0, floor(rx - lx) + 1);
    double j = first_step(lx, -1.5, columns);
    for (int column = 0; j < columns && column <= c->width; j++, column++) {
      const double xd = lx + j;
      if (j > 0 && !(xd <= rx)) break;
      if (xd + 0.5 >= (double)c->width) break;
      const float fj = (float)j;
      const Point3 p = add(lp, scale(dp, fj)), n = add(ln, scale(dn, fj));
      zalrtt_shade_texel((float)xd, (float)yd, &p, &n, &frame[0], &frame[1], &frame[2], c);
    }
  }
}

void zalrtt_draw_flat_triangle(const zalrtt_corner *a, const zalrtt_corner *b,
                               const zalrtt_corner *c, const Point3 frame[3],
                               zalrtt_context *context) {
  if (b->v == c->v) {
    if (a->v == b->v || a->v == c->v) return;
    if (b->u > c->u) std::swap(b, c);
    zalrtt_scan_triangle(a, b, a, c, frame, context);
  } else if (a->v == b->v) {
    if (a->v == c->v || b->v == c->v) return;
    if (a->u > b->u) std::swap(a, b);
    zalrtt_scan_triangle(a, c, b, c, frame, context);
  }
}

// Progress at every 5 %, with a pause so the interface can repaint; Escape
// is polled a few times a second.
static void show_progress(zalrtt_context *c) {
  if (!c->interactive || c->total <= 0) return;
  const int p = (int)((float)c->counter / (float)c->total * 100);
  if (p != c->last_percent) {
    if (p > 4 && p % 5 == 0) {
      set_progress_bar(p);
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
    c->last_percent = p;
  }
  static std::chrono::steady_clock::time_point last_poll;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_poll > std::chrono::milliseconds(200)) {
    last_poll = now;
    if (check_escape_pressed()) c->cancelled = true;
  }
}

void zalrtt_rasterize_triangle(const zalrtt_bake_triangle *tri, zalrtt_context *c) {
  show_progress(c);
  c->counter++;
  if (c->cancelled) return;
  c->shaded = tri->list_index;

  const zalrtt_corner *c0 = &tri->corner[0], *c1 = &tri->corner[1], *c2 = &tri->corner[2];
  Point3 frame[3];
  zalrtt_tangent_frame(c0, c1, c2, &frame[0], &frame[1], &frame[2]);

  if (c0->v == c2->v) {
    if (c0->v > c1->v)
      std::swap(c0, c1);
    else
      std::swap(c2, c1);
  }
  if (c0->v > c2->v) std::swap(c2, c0);
  if (c0->v > c1->v) std::swap(c1, c0);
  if (c1->v > c2->v) std::swap(c2, c1);

  if (c0->v == c1->v || c1->v == c2->v) {
    zalrtt_draw_flat_triangle(c0, c1, c2, frame, c);
  } else {
    // Split at the middle corner's v.
    const float t = fabsf(c1->v - c0->v) / fabsf(c2->v - c0->v);
    zalrtt_corner m;
    m.position = add(c0->position, scale(sub(c2->position, c0->position), t));
    m.normal = add(c0->normal, scale(sub(c2->normal, c0->normal), t));
    m.u = c0->u + (c2->u - c0->u) * t;
    m.v = c1->v;
    zalrtt_draw_flat_triangle(c0, c1, &m, frame, c);
    zalrtt_draw_flat_triangle(&m, c1, c2, frame, c);
  }
  c->shaded = -1;
}
