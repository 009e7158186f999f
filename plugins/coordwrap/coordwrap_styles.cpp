/*
 * Computes texture coordinates for surface corners by projecting their positions onto planes, a
 * sphere, a cylinder or global space. Except in the global style, positions are first measured
 * against a shared box and centre, so the bounds must come from the same surfaces and map as the
 * projection. The wrapped styles write raw angles first, then repair each surface that crosses the
 * seam, and last, on request, the corners at the poles. Coordinates are written straight into the
 * corners, and the repairs read them back from there.
 */
#include "coordwrap_styles.h"

#include <algorithm>
#include <cmath>

#include "quib/image.h"
#include "quib/object.h"
#include "quib/texture.h"
#include "quib/vertex.h"

namespace {

const double kPi = 3.14159265358979323846;

double axis_of(const Point3 &p, int axis) { return axis == 0 ? p.x : axis == 1 ? p.y : p.z; }

// (p.axis - min.axis) / ext.axis.
double rel(const Point3 &p, const CoordwrapBounds &b, int axis) {
  // Gives 0 at the low side of the box and 1 at the high side. The division relies on
  // wyncoordwrap_bounds having replaced extents that are not positive by 1.
  return (axis_of(p, axis) - axis_of(b.min, axis)) / b.ext[axis];
}

SVertex *corner_of(listitem *l) { return (SVertex *)l->data; }

template <typename F>
void each_corner(listitem *surfaces, F f) {
  for (listitem *s = surfaces; s; s = s->next)
    for (listitem *c = ((Surface *)s->data)->svlist; c; c = c->next) f((Surface *)s->data, corner_of(c));
}

void set_uv(SVertex *corner, double u, double v) {
  corner->u = (float)u;
  corner->v = (float)v;
}

// The azimuth around the pole axis of the alignment, and the angle from it.
struct Azimuth {
  double u, theta;
};

// u is 0.5 toward the positive reference axis and jumps between 0 and 1 on the opposite side,
// which is the seam. With align 1, +Z gives 0.5, +X gives 0.75 and -X gives 0.25. theta runs from
// 0 at the positive pole to pi at the negative one.
Azimuth azimuth(const Point3 &p, const Point3 &centre, int align) {
  double w[3] = {(double)p.x - centre.x, (double)p.y - centre.y, (double)p.z - centre.z};
  const double len = std::sqrt(w[0] * w[0] + w[1] * w[1] + w[2] * w[2]);
  if (len > 0)
    for (double &c : w) c /= len;
  // Pole, reference and side axes: X Z -Y, Y Z X, Z Y -X.
  static const int pole[3] = {0, 1, 2}, ref[3] = {2, 2, 1}, side[3] = {1, 0, 0};
  static const double side_sign[3] = {-1, 1, -1};
  // Rounding can push a normalised component slightly past 1, where acos returns NaN.
  const double along = std::clamp(w[pole[align]], -1.0, 1.0);
  const double theta = std::acos(along);
  // On the pole axis sin(theta) vanishes and no azimuth exists, so u takes a neutral middle value
  // that the pole fix may replace later.
  if (along >= 1 || along <= -1) return {0.5, theta};
  // Dividing by sin(theta) cancels the height along the pole axis, so points above one another
  // share the same u. The cylinder depends on this.
  const double c = std::clamp(w[ref[align]] / std::sin(theta), -1.0, 1.0);
  const double t = std::acos(c) / (2 * kPi) + 0.5;
  return {side_sign[align] * w[side[align]] > 0 ? t : 1 - t, theta};
}

void cylinder_surface(Surface *s, const CoordwrapMap &map, const CoordwrapBounds &b, int align) {
  for (listitem *c = s->svlist; c; c = c->next) {
    SVertex *corner = corner_of(c);
    const Point3 p = map.position(corner->vertex);
    double u = azimuth(p, b.centre, align).u;
    double v = rel(p, b, align);
    if (align == 2) {
      u = 1 - u;
      v = -rel(p, b, 2);
    }
    set_uv(corner, u, v);
  }
}

// The whole number that brings a coordinate toward 0.
double whole_toward_zero(double x) { return x > 1 ? std::floor(x) : std::ceil(x); }

// Aspect of the owner's texture: the shorter side over the longer on one axis.
void texture_aspect(QBObject *owner, double *ku, double *kv) {
  *ku = *kv = 1;
  if (!owner || !qb_object_has_texture(owner)) return;
  QBImage *image = texture_id_to_image(qb_object_get_texture_index(owner));
  int w = 0, h = 0;
  if (!image) return;
  qb_image_get_dim(image, &w, &h, nullptr);
  if (w <= 0 || h <= 0) return;
  // A 512 by 256 image gives kv 0.5. The global style divides by it, so at 100 percent stretch one
  // copy of the image covers 1 by 0.5 units and keeps its proportions.
  if (w > h) *kv = (double)h / w;
  if (h > w) *ku = (double)w / h;
}

}  // namespace

int wyncoordwrap_dominant_axis(const Point3 &n) {
  // The margin keeps rounding noise from sending nearly tied normals to different axes: (0.5,
  // 0.50003, 0) still counts as X. A zero normal also gives X.
  const double eps = 5e-5, x = std::fabs(n.x), y = std::fabs(n.y), z = std::fabs(n.z);
  if (y > x + eps) return z > y + eps ? 2 : 1;
  return z > x + eps ? 2 : 0;
}

CoordwrapBounds wyncoordwrap_bounds(listitem *surfaces, const CoordwrapMap &map) {
  CoordwrapBounds b{};
  double sum[3] = {0, 0, 0};
  long count = 0;
  each_corner(surfaces, [&](Surface *, SVertex *corner) {
    const Point3 p = map.position(corner->vertex);
    // The first corner seeds the box; otherwise the zeros from the initialisation would stretch it
    // to the origin.
    if (count == 0) b.min = b.max = p;
    b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y), std::min(b.min.z, p.z)};
    b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y), std::max(b.max.z, p.z)};
    sum[0] += p.x;
    sum[1] += p.y;
    sum[2] += p.z;
    count++;
  });
  if (count) b.centre = {(float)(sum[0] / count), (float)(sum[1] / count), (float)(sum[2] / count)};
  for (int a = 0; a < 3; a++) {
    b.ext[a] = (double)axis_of(b.max, a) - axis_of(b.min, a);
    // Written as a negated test so that a NaN extent is replaced as well. With no corners, the box
    // and centre stay at zero and the extents become 1.
    if (!(b.ext[a] > 0)) b.ext[a] = 1;
  }
  return b;
}

void wyncoordwrap_planar(listitem *surfaces, const CoordwrapMap &map, const CoordwrapBounds &b, int style) {
  // Style 4 gives 4 - 1 = 3 and style 5 gives 5 - 0 = 5, so each even style shares the axes of the
  // odd one before it.
  const int base = style - ((style - 1) % 2);  // 1, 3 or 5
  const bool mirror = style % 2 == 0;
  each_corner(surfaces, [&](Surface *, SVertex *corner) {
    const Point3 p = map.position(corner->vertex);
    double u, v;
    if (base == 1) {
      u = rel(p, b, 0), v = rel(p, b, 1);
    } else if (base == 3) {
      u = rel(p, b, 2), v = rel(p, b, 1);
    } else {
      u = rel(p, b, 0), v = -rel(p, b, 2);
    }
    set_uv(corner, mirror ? 1 - u : u, v);
  });
}

void wyncoordwrap_box_by_normal(listitem *surfaces, const CoordwrapMap &map, const CoordwrapBounds &b) {
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    const Point3 n = s->normal;
    const int axis = wyncoordwrap_dominant_axis(n);
    for (listitem *c = s->svlist; c; c = c->next) {
      const Point3 p = map.position(corner_of(c)->vertex);
      double u, v;
      if (axis == 0) {
        u = rel(p, b, 2), v = rel(p, b, 1);
        // The flips in the three branches keep the image unmirrored when seen from the side the
        // normal points to. On a +X face the viewer's right is -Z, so u has to grow as z falls.
        if (n.x > 0) u = 1 - u;
      } else if (axis == 1) {
        u = rel(p, b, 0), v = -rel(p, b, 2);
        if (n.y < 0) u = 1 - u;
      } else {
        u = rel(p, b, 0), v = rel(p, b, 1);
        if (n.z < 0) u = 1 - u;
      }
      set_uv(corner_of(c), u, v);
    }
  }
}

void wyncoordwrap_spherical(listitem *surfaces, const CoordwrapMap &map, const CoordwrapBounds &b, int align) {
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    for (listitem *c = s->svlist; c; c = c->next) {
      const Azimuth a = azimuth(map.position(corner_of(c)->vertex), b.centre, align);
      double u = a.u, v = 1 - a.theta / kPi;
      // Around Z both coordinates change direction, so v runs from -1 at the positive pole to 0 at
      // the negative one.
      if (align == 2) {
        v = -v;
        u = 1 - u;
      }
      set_uv(corner_of(c), u, v);
    }
    // Needs the u of every corner of the surface, so it runs after the inner loop.
    wyncoordwrap_seam_fix(s);
  }
  // Has to follow the seam fix. Neighbours at 0.95 and 0.05 have become 0.95 and 1.05 by then, so
  // the pole corner gets 1.0 rather than 0.5 on the far side of the image.
  if (map.pole_fix) wyncoordwrap_pole_fix(surfaces, b.centre, align);
}

void wyncoordwrap_cylindrical(listitem *surfaces, const CoordwrapMap &map, const CoordwrapBounds &b, int align) {
  for (listitem *l = surfaces; l; l = l->next) {
    cylinder_surface((Surface *)l->data, map, b, align);
    wyncoordwrap_seam_fix((Surface *)l->data);
  }
  if (map.pole_fix) wyncoordwrap_pole_fix(surfaces, b.centre, align);
}

void wyncoordwrap_capped_cylinder(listitem *surfaces, const CoordwrapMap &map, const CoordwrapBounds &b,
                                  int align) {
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    const Point3 n = s->normal;
    if (wyncoordwrap_dominant_axis(n) != align) {
      cylinder_surface(s, map, b, align);
      wyncoordwrap_seam_fix(s);
      continue;
    }
    // The axes chosen below suit a cap facing the positive direction; turning v over for the
    // opposite cap keeps its image from being mirrored.
    const bool flip = axis_of(n, align) < 0;
    for (listitem *c = s->svlist; c; c = c->next) {
      const Point3 p = map.position(corner_of(c)->vertex);
      double u, v;
      if (align == 0) {
        u = -rel(p, b, 1), v = -rel(p, b, 2);
      } else if (align == 1) {
        u = rel(p, b, 0), v = -rel(p, b, 2);
      } else {
        u = rel(p, b, 0), v = rel(p, b, 1);
      }
      set_uv(corner_of(c), u, flip ? 1 - v : v);
    }
  }
}

void wyncoordwrap_global(listitem *surfaces, const CoordwrapMap &map, const CoordwrapGlobal &g) {
  const double r = g.rotate * kPi / 180, cr = std::cos(r), sr = std::sin(r);
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    double ku, kv;
    texture_aspect(s->owner, &ku, &kv);
    ku *= g.stretch_x / 100;
    kv *= g.stretch_y / 100;
    const Point3 n = s->normal;
    const int axis = wyncoordwrap_dominant_axis(n);
    bool u_inside = false, v_inside = false;
    for (listitem *c = s->svlist; c; c = c->next) {
      const Point3 p = map.position(corner_of(c)->vertex);
      double a, bb;
      if (axis == 0) {
        a = p.z, bb = p.y;
        if (n.x >= 0) a = -a;
      } else if (axis == 1) {
        a = p.x, bb = p.z;
        if (n.y >= 0) bb = -bb;
      } else {
        a = p.x, bb = p.y;
        if (n.z < 0) a = -a;
      }
      // The turn is about the global origin and comes before stretch and shift, so those two act
      // along the texture's own axes. At 90 degrees (1, 0) becomes (0, 1).
      if (std::fabs(g.rotate) > 1e-5) {
        const double ra = a * cr - bb * sr, rb = a * sr + bb * cr;
        a = ra, bb = rb;
      }
      // With a = 3, a stretch of 200 percent on a square image and a shift of 50 percent, u is 3 /
      // 2 - 0.5 = 1.
      const double u = a / ku - g.shift_x / 100, v = bb / kv - g.shift_y / 100;
      set_uv(corner_of(c), u, v);
      u_inside |= u > -1 && u < 1;
      v_inside |= v > -1 && v < 1;
    }
    // One corner strictly within ±1 is enough for each direction, and the two may be different
    // corners. The second test also protects the read of the first corner below.
    if ((u_inside && v_inside) || !s->svlist) continue;
    const SVertex *first = corner_of(s->svlist);
    double k_u = whole_toward_zero(first->u), k_v = whole_toward_zero(first->v);
    // Picks the shift from the corner nearest 0. For u values 3.1 and 2.3 the first gives 3, then
    // 2.3 lowers it to 2, leaving 1.1 and 0.3. One shift for the whole surface keeps its shape in
    // the texture.
    if (!u_inside)
      for (listitem *c = s->svlist; c; c = c->next)
        if (std::fabs(corner_of(c)->u) < std::fabs(k_u)) k_u = whole_toward_zero(corner_of(c)->u);
    for (listitem *c = s->svlist; c; c = c->next) set_uv(corner_of(c), corner_of(c)->u - k_u, corner_of(c)->v - k_v);
  }
}

void wyncoordwrap_seam_fix(Surface *surface) {
  float lo = 0, hi = 0;
  bool any = false;
  for (listitem *c = surface->svlist; c; c = c->next) {
    const float u = corner_of(c)->u;
    lo = any ? std::min(lo, u) : u;
    hi = any ? std::max(hi, u) : u;
    any = true;
  }
  // A surface spanning half a turn or more is taken to cross the seam, since going round the other
  // way is no longer.
  if (!any || hi - lo < 0.5f) return;
  for (listitem *c = surface->svlist; c; c = c->next)
    if (corner_of(c)->u < 0.5f) corner_of(c)->u += 1;
  lo = hi = corner_of(surface->svlist)->u;
  for (listitem *c = surface->svlist; c; c = c->next) {
    lo = std::min(lo, corner_of(c)->u);
    hi = std::max(hi, corner_of(c)->u);
  }
  // Chooses the side of the seam holding more of the surface: 0.95 and 0.2 become 0.95 and 1.2,
  // and as 0.2 exceeds 0.05 both drop by 1, to -0.05 and 0.2.
  if (hi - 1 > 1 - lo)
    for (listitem *c = surface->svlist; c; c = c->next) corner_of(c)->u -= 1;
}

void wyncoordwrap_pole_fix(listitem *surfaces, const Point3 &centre, int align) {
  // The two axes across the pole axis: Y Z, X Z, Y X.
  static const int across[3][2] = {{1, 2}, {0, 2}, {1, 0}};
  const double eps = 5e-6;
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    for (listitem *c = s->svlist; c; c = c->next) {
      const Vertex *v = corner_of(c)->vertex;
      // A corner is on the axis only if both cross coordinates match the centre within eps; height
      // along the axis plays no part.
      if (std::fabs(axis_of(*v, across[align][0]) - axis_of(centre, across[align][0])) >= eps ||
          std::fabs(axis_of(*v, across[align][1]) - axis_of(centre, across[align][1])) >= eps)
        continue;
      bool any = false;
      float lo = 0, hi = 0;
      for (listitem *o = s->svlist; o; o = o->next) {
        if (o == c) continue;
        const float u = corner_of(o)->u;
        lo = any ? std::min(lo, u) : u;
        hi = any ? std::max(hi, u) : u;
        any = true;
      }
      // This is the midpoint of the extremes, not the average, so several corners crowded at one
      // end do not pull it. A surface with no other corner keeps its u.
      if (any) corner_of(c)->u = (lo + hi) / 2;
    }
  }
}
