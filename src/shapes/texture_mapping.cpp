// Texture coordinates by projection: planar mappings along the view axes and
// the spherical mapping with its seam repairs.
#include "shapes/texture_mapping.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "quib/object.h"
#include "quib/selection.h"
#include "quib/vertex.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// (p - m) / e, and 0 when p is m or the extent is 0 (no division by zero).
float normalised(float p, float m, float e) {
  if (p == m || e == 0) return 0;
  return (p - m) / e;
}

// u and v of the planar mapping `type` from the normalised coordinates;
// other types give 0, 0.
void planar_uv(int type, float fx, float fy, float fz, float *u, float *v) {
  // Types 3 to 5 are types 0 to 2 with u mirrored. A point with fx 0.25 and fy 0.5 gets (0.25,
  // 0.5) from type 0 and (0.75, 0.5) from type 3.
  switch (type) {
    case 0: *u = fx, *v = fy; break;
    case 1: *u = fz, *v = fy; break;
    case 2: *u = fx, *v = 1 - fz; break;
    case 3: *u = 1 - fx, *v = fy; break;
    case 4: *u = 1 - fz, *v = fy; break;
    case 5: *u = 1 - fx, *v = 1 - fz; break;
    default: *u = 0, *v = 0; break;
  }
}

SVertex *corner_of(listitem *node) { return static_cast<SVertex *>(node->data); }

// Lowers every u of the surface by 1 when its span lies nearer [0, 1] so.
void lower_when_nearer(Surface *s, float largest, float smallest) {
  // The test asks whether the span reaches further above 1 than below it. A span of 0.95 to 1.2
  // gives 0.2 > 0.05 and becomes -0.05 to 0.2; a span of 0.9 to 1.05 stays, and so does a tie.
  if (largest - 1 > 1 - smallest)
    for (listitem *c = s->svlist; c; c = c->next) corner_of(c)->u -= 1;
}

// The polar coordinate and the coordinate u is measured by, per polar axis.
struct SphereAxis {
  // polar is the cosine of the angle from the pole, and across gives the cosine of the angle
  // around the axis. acos covers only half a turn, so flip tells which half the point lies in.
  float (*polar)(const Point3 &);
  float (*across)(const Point3 &);
  bool (*flip)(const Point3 &);
};

const SphereAxis kSphereAxes[3] = {
    {[](const Point3 &d) { return d.x; }, [](const Point3 &d) { return d.z; },
     [](const Point3 &d) { return d.y >= 0; }},
    {[](const Point3 &d) { return d.y; }, [](const Point3 &d) { return d.z; },
     [](const Point3 &d) { return d.x <= 0; }},
    {[](const Point3 &d) { return d.z; }, [](const Point3 &d) { return d.y; },
     [](const Point3 &d) { return d.x >= 0; }},
};

// Whether the point lies on the polar axis through the centre.
bool on_polar_axis(const Point3 &p, int axis, const Point3 &c) {
  // The tolerance is an absolute distance in model units. An axis other than 0 or 2 means y, as in
  // surfaces_calc_sphere_coors, so the same raw axis value can be passed to both.
  const float e = 5e-6f;
  switch (axis) {
    case 0: return std::fabs(p.y - c.y) <= e && std::fabs(p.z - c.z) <= e;
    case 2: return std::fabs(p.y - c.y) <= e && std::fabs(p.x - c.x) <= e;
    default: return std::fabs(p.x - c.x) <= e && std::fabs(p.z - c.z) <= e;
  }
}

}  // namespace

// Each object is fitted to the box measured for it, and the recursion measures again for every
// child. Only the planar types 0 to 5 are handled; any other type sets u and v to 0.
void calc_texture_coors(QBObject *object, int type) {
  if (!object) return;
  debugf("calc_texture_coors\n");
  Point3 min, size;
  find_object_min(object, &min);
  find_object_size(object, &size);
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next) {
      SVertex *sv = corner_of(c);
      const Vertex *p = sv->vertex;
      sv->u = sv->v = 0;
      planar_uv(type, normalised(p->x, min.x, size.x), normalised(p->y, min.y, size.y),
                normalised(p->z, min.z, size.z), &sv->u, &sv->v);
    }
  }
  for (listitem *k = object->children; k; k = k->next)
    calc_texture_coors(static_cast<QBObject *>(k->data), type);
}

void surfaces_calc_texture_coors(listitem *surfaces, int type) {
  QBSelection *selection = qb_get_selection();
  Point3 scale = {1, 1, 1};
  surfaces_calc_texture_coors_bound(surfaces, type, &selection->min, &selection->max, &scale);
}

void surfaces_calc_texture_coors_bound(listitem *surfaces, int type, Point3 *lo, Point3 *hi,
                                       Point3 *scale) {
  debugf("surfaces_calc_texture_coors_bound\n");
  // The sphere is centred in the box with y as its polar axis; scale has no effect on it.
  if (type == TEXTURE_MAPPING_SPHERE) {
    Point3 centre = {(lo->x + hi->x) / 2, (lo->y + hi->y) / 2, (lo->z + hi->z) / 2};
    surfaces_calc_sphere_coors(surfaces, 1, &centre);
    return;
  }
  const float ex = std::fabs(hi->x - lo->x), ey = std::fabs(hi->y - lo->y),
              ez = std::fabs(hi->z - lo->z);
  for (listitem *l = surfaces; l; l = l->next) {
    for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next) {
      SVertex *sv = corner_of(c);
      const Vertex *p = sv->vertex;
      sv->u = sv->v = 0;
      // With lo 1, hi 5, scale 2 and a point at 4, fx is 2 * 3 / 4 = 1.5, so a scale above 1 takes
      // the coordinates past 1. The first test keeps a flat box from dividing by zero.
      float fx = p->x == lo->x || ex == 0 ? 0 : scale->x * (p->x - lo->x) / ex;
      float fy = p->y == lo->y || ey == 0 ? 0 : scale->y * (p->y - lo->y) / ey;
      float fz = p->z == lo->z || ez == 0 ? 0 : scale->z * (p->z - lo->z) / ez;
      planar_uv(type, fx, fy, fz, &sv->u, &sv->v);
    }
  }
}

// Corners half a turn or more apart in u are taken to lie on both sides of the seam, where u jumps
// from 1 to 0. Corners at 0.9 and 0.05 become 0.9 and 1.05, so the texture runs across the short
// gap and not backwards over nearly its whole width.
void FixUVWrap(Surface *surface) {
  if (!surface) return;
  bool wraps = false;
  for (listitem *a = surface->svlist; a && !wraps; a = a->next)
    for (listitem *b = surface->svlist; b; b = b->next)
      if (std::fabs(corner_of(a)->u - corner_of(b)->u) >= 0.5f) {
        wraps = true;
        break;
      }
  if (!wraps) return;
  float largest = -INFINITY, smallest = INFINITY;
  for (listitem *c = surface->svlist; c; c = c->next) {
    SVertex *sv = corner_of(c);
    if (sv->u < 0.5f) sv->u += 1;
    largest = std::max(largest, sv->u);
    smallest = std::min(smallest, sv->u);
  }
  lower_when_nearer(surface, largest, smallest);
}

// A corner on the axis has no angle of its own, so it takes the middle of the other corners' u.
// FixUVWrap must have run first: corners at 0.2 and 0.9 are then 1.2 and 0.9 with the middle 1.05,
// where the raw values would give 0.55, on the far side of the sphere.
void sphere_fix_polar_mapping(listitem *surfaces, int axis, Point3 *centre) {
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    float largest = -INFINITY, smallest = INFINITY;
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *sv = corner_of(c);
      if (on_polar_axis(*sv->vertex, axis, *centre)) {
        float hi = -INFINITY, lo = INFINITY;
        for (listitem *o = s->svlist; o; o = o->next) {
          if (o == c) continue;
          hi = std::max(hi, corner_of(o)->u);
          lo = std::min(lo, corner_of(o)->u);
        }
        // A surface with no other corner leaves lo above hi, and u stays as it was. The new value
        // is stored at once, so a second corner on the axis counts it in its own middle.
        if (lo <= hi) sv->u = (lo + hi) / 2;
      }
      largest = std::max(largest, sv->u);
      smallest = std::min(smallest, sv->u);
    }
    // Moving the polar corner changes the span, so the choice is made again. Corners at 1.2, 1.05
    // and 0.9 now drop to 0.2, 0.05 and -0.1.
    if (s->svlist) lower_when_nearer(s, largest, smallest);
  }
}

void surfaces_calc_sphere_coors(listitem *surfaces, int axis, Point3 *centre) {
  const int a = axis == 0 || axis == 2 ? axis : 1;
  const SphereAxis &rule = kSphereAxes[a];
  for (listitem *l = surfaces; l; l = l->next) {
    Surface *s = static_cast<Surface *>(l->data);
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *sv = corner_of(c);
      Point3 d = {sv->vertex->x - centre->x, sv->vertex->y - centre->y,
                  sv->vertex->z - centre->z};
      normalize_point(&d);
      // A unit vector's coordinate can round to just beyond ±1; acos of
      // that has no value, so it counts as the pole.
      float polar = std::clamp(rule.polar(d), -1.0f, 1.0f);
      float theta = std::acos(polar);
      // v is 1 at the positive pole, 0.5 at the equator and 0 at the negative pole.
      sv->v = 1 - theta / kPi;
      // At a pole sin(theta) is zero or nearly so and cannot be divided by. The 0.5 only holds the
      // place until sphere_fix_polar_mapping sets u from the neighbours.
      if (polar == 1 || polar == -1) {
        sv->u = 0.5f;
      } else {
        float t = std::clamp(rule.across(d) / std::sin(theta), -1.0f, 1.0f);
        // acos gives 0 to half a turn, so u starts in 0.5 to 1 and flip mirrors it into 0 to 0.5.
        // About the y axis, the direction +x gives 0.75 and -x gives 0.25.
        sv->u = std::acos(t) / (2 * kPi) + 0.5f;
        if (rule.flip(d)) sv->u = 1 - sv->u;
      }
      if (a == 2) {
        // About z, v runs from -1 at the positive pole to 0 at the negative one, and u is
        // mirrored.
        sv->v = -sv->v;
        sv->u = 1 - sv->u;
      }
    }
    FixUVWrap(s);
  }
  sphere_fix_polar_mapping(surfaces, axis, centre);
}

void crap_calc_texture_coors(QBObject *object, int unused) {
  (void)unused;
  if (!object) return;
  Point3 size;
  find_object_size(object, &size);
  for (listitem *l = object->geom.surfacelist; l; l = l->next) {
    for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next) {
      SVertex *sv = corner_of(c);
      const Vertex *p = sv->vertex;
      printp(p);
      // The angle is taken around the y axis through the origin and lies in -0.5 to 0.5; a point
      // with x 0 and z 1 gets 0.25. Children are not visited.
      sv->u = std::atan2(p->z, p->x) / (2 * kPi);
      sv->v = size.y == 0 ? 0 : p->y / size.y;
      std::printf("u %f, v %f\n", sv->u, sv->v);
    }
  }
}
