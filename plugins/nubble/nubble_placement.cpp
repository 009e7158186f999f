// Face frames and the placement of one nubble (stretch and fit modes).
#include "nubble_placement.h"

#include <cmath>

#include "nubble_geometry.h"
#include "quib/hierarchy.h"
#include "quib/object.h"
#include "quib/texture.h"
#include "quib/vertex.h"

namespace {

// The rotation by the angle of cosine c about a unit axis (or, for an axis
// of length 0, c times the identity), rows first.
struct Rotation {
  double m[9];
};

Rotation rotation_about(const Point3 &axis, double c) {
  if (c < -1) c = -1;
  if (c > 1) c = 1;
  const double s = std::sqrt(1 - c * c), t = 1 - c;
  const double ax = axis.x, ay = axis.y, az = axis.z;
  return {{t * ax * ax + c, t * ax * ay - s * az, t * ax * az + s * ay,  //
           t * ax * ay + s * az, t * ay * ay + c, t * ay * az - s * ax,  //
           t * ax * az - s * ay, t * ay * az + s * ax, t * az * az + c}};
}

void apply(const Rotation &r, double x, double y, double z, double out[3]) {
  out[0] = r.m[0] * x + r.m[1] * y + r.m[2] * z;
  out[1] = r.m[3] * x + r.m[4] * y + r.m[5] * z;
  out[2] = r.m[6] * x + r.m[7] * y + r.m[8] * z;
}

// The unit direction of (x, 0, z), left as it is when of length 0.
Point3 unit_axis(float x, float z) {
  Point3 a = {x, 0, z};
  const double len = std::sqrt((double)x * x + (double)z * z);
  if (len != 0) {
    a.x = (float)(x / len);
    a.z = (float)(z / len);
  }
  return a;
}

float cosine_to_y(const Point3 &n) {
  const double len = std::sqrt((double)n.x * n.x + (double)n.y * n.y + (double)n.z * n.z);
  return len != 0 ? (float)(n.y / len) : 0.0f;
}

template <typename Point>
void turn_about_y(Point &p, double c, double s) {
  // Both are read first, since p.x is overwritten before p.z is worked out. A positive angle turns
  // +X toward +Z.
  const double x = p.x, z = p.z;
  p.x = (float)(c * x - s * z);
  p.z = (float)(s * x + c * z);
}

void turn_shape(wynnubble_template &w, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  for (wynnubble_template_vertex &v : w.vertices) turn_about_y(v, c, s);
}

void scale_shape(wynnubble_template &w, float k) {
  for (wynnubble_template_vertex &v : w.vertices) {
    v.x *= k;
    v.y *= k;
    v.z *= k;
  }
}

double between(float low, float high, double r) { return low + (high - low) * r; }

// Moves the shape by a random share of the room between its box and the
// reference box's maximum, on x and on z (two draws).
void random_offset(NubbleRun *run, wynnubble_template &w, const Point3 &reference_max) {
  // The shape's box must be current, and reference_max must date from before the shrink. With a
  // reference maximum of 1 and a shape maximum of 0.6 the room is 0.4, and a draw of 0.25 gives 2
  // * 0.25 * 0.4 - 0.4 = -0.2. Offsets within -0.4 .. 0.4 keep a box centred on the origin inside
  // the reference.
  const double dx = (double)reference_max.x - w.box_max.x, dz = (double)reference_max.z - w.box_max.z;
  const double ox = 2 * run->random.fraction() * dx - dx;
  const double oz = 2 * run->random.fraction() * dz - dz;
  for (wynnubble_template_vertex &v : w.vertices) {
    v.x = (float)(v.x + ox);
    v.z = (float)(v.z + oz);
  }
}

// Stretch mode: the reference box is mapped onto the face's quadrilateral
// (a triangle's box side w = 0 collapses onto P0).
void stretch(NubbleRun *run, const wynnubble_frame &f, const wynnubble_template &t, wynnubble_template &w) {
  const wynnubble_settings &s = *run->settings;
  // Copies, because the bounds are renewed after the resize while the mapping below still measures
  // against the full box; measured against the new one, the drawn size would be lost.
  const Point3 m = w.box_min, M = w.box_max;
  const double size = between(s.nubble_min_size, s.nubble_max_size, run->random.fraction());
  for (wynnubble_template_vertex &v : w.vertices) {
    v.x = (float)(v.x * size);
    v.z = (float)(v.z * size);
  }
  wynnubble_template_bounds(&w, false);
  random_offset(run, w, M);

  const double ex = (double)M.x - m.x, ez = (double)M.z - m.z;
  const Point3 *p = f.p;
  for (wynnubble_template_vertex &v : w.vertices) {
    // A shape without extent along an axis maps to the middle of the box.
    const double u = ex != 0 ? (v.x - m.x) / ex : 0.5, wv = ez != 0 ? (v.z - m.z) / ez : 0.5;
    // u and wv place the vertex within the box as fractions. a and c lie at u on sides P3 P0 and
    // P2 P1, b and d at wv on sides P0 P1 and P3 P2, and the vertex goes where lines a c and b d
    // cross. For P0 (0,0), P1 (4,0), P2 (4,-2), P3 (0,-2), u = 0.25 and wv = 0.5, a c is z = -1.5
    // and b d is x = 2: the result is (2,-1.5).
    const double ax = p[3].x + (p[0].x - p[3].x) * u, az = p[3].z + (p[0].z - p[3].z) * u;
    const double cx = p[2].x + (p[1].x - p[2].x) * u, cz = p[2].z + (p[1].z - p[2].z) * u;
    const double bx = p[0].x + (p[1].x - p[0].x) * wv, bz = p[0].z + (p[1].z - p[0].z) * wv;
    const double dx = p[3].x + (p[2].x - p[3].x) * wv, dz = p[3].z + (p[2].z - p[3].z) * wv;
    const double den = (cx - ax) * (dz - bz) - (cz - az) * (dx - bx);
    const double lengths = std::hypot(cx - ax, cz - az) * std::hypot(dx - bx, dz - bz);
    if (den == 0 || std::fabs(den) <= 1e-9 * lengths) {
      // The two lines do not cross (a triangle's side w = 0 is one point):
      // the corner P0.
      v.x = p[0].x;
      v.z = p[0].z;
      continue;
    }
    const double k = ((az - bz) * (dx - bx) - (ax - bx) * (dz - bz)) / den;
    v.x = (float)(ax + k * (cx - ax));
    v.z = (float)(az + k * (cz - az));
  }
  // A flat template keeps its y values and takes no height draw. Otherwise a vertex at the
  // template's full height lands at h: with height 2 and h = 0.6, y = 1 becomes 0.3.
  if (t.height != 0) {
    const double h = between(s.nubble_min_height, s.nubble_max_height, run->random.fraction()) * f.area;
    for (wynnubble_template_vertex &v : w.vertices) v.y = (float)(v.y / t.height * h);
  }
}

// Fit mode: the shape keeps its proportions and is shrunk until its box
// lies inside the face's outline.
void fit(NubbleRun *run, const wynnubble_frame &f, wynnubble_template &w) {
  const wynnubble_settings &s = *run->settings;
  const float face_x = f.flat_max.x - f.flat_min.x, face_z = f.flat_max.z - f.flat_min.z;
  const float shape_x = w.box_max.x - w.box_min.x;
  // Width is matched first, and depth can only shrink the shape afterwards: a 2 by 2 shape on a 4
  // by 2 face grows to 4 by 4, then halves to 2 by 2. The box is renewed after each scaling
  // because the next step reads it.
  scale_shape(w, shape_x != 0 ? face_x / shape_x : 1.0f);
  wynnubble_template_bounds(&w, true);
  const float shape_z = w.box_max.z - w.box_min.z;
  if (shape_z > face_z) {
    scale_shape(w, face_z / shape_z);
    wynnubble_template_bounds(&w, true);
  }
  const float ex = w.box_max.x - w.box_min.x, ez = w.box_max.z - w.box_min.z;
  const float rx[4] = {0, ex, ex, 0}, ry[4] = {0, 0, 0, 0}, rz[4] = {0, 0, ez, ez};
  const float footprint = (float)nubble_polygon_area(4, rx, ry, rz);
  if (footprint > f.area) {
    scale_shape(w, f.area / footprint);
    wynnubble_template_bounds(&w, true);
  }

  Point3 outline[5];
  int corners = f.surface && f.surface->numvert < 4 ? 3 : 4;
  // z goes into y because the polygon test works on x and y; the closing copy of the first corner
  // is there because that test reads one corner past the count.
  for (int i = 0; i < corners; i++) outline[i] = {f.p[i].x, f.p[i].z, 0};
  outline[corners] = outline[0];
  float k = 1.0f;
  // Tries k = 1, 0.95 and so on down to 0.1, on the box alone and about the frame's origin. If
  // none fits, k ends near 0.05, so the shape does not shrink to nothing; the vertices are scaled
  // once, after the loop.
  for (int i = 0; i < 19; i++) {
    const Point3 box[4] = {{k * w.box_min.x, k * w.box_min.z, 0},
                           {k * w.box_min.x, k * w.box_max.z, 0},
                           {k * w.box_max.x, k * w.box_max.z, 0},
                           {k * w.box_max.x, k * w.box_min.z, 0}};
    bool inside = true;
    for (const Point3 &q : box) inside = inside && wynnubble_point_in_polygon(outline, corners, q);
    if (inside) break;
    k -= 0.05f;
  }
  if (k < 0.999999f) {
    scale_shape(w, k);
    wynnubble_template_bounds(&w, false);
  }

  const Point3 M = w.box_max;
  scale_shape(w, (float)between(s.nubble_min_size, s.nubble_max_size, run->random.fraction()));
  wynnubble_template_bounds(&w, false);
  random_offset(run, w, M);
}

}  // namespace

void wynnubble_rotate_frame(wynnubble_frame *frame, const Point3 &centre, const Point3 &axis, float cosine) {
  const Rotation r = rotation_about(axis, cosine);
  for (Point3 &p : frame->p) {
    double out[3];
    apply(r, (double)p.x - centre.x, (double)p.y - centre.y, (double)p.z - centre.z, out);
    p = {(float)(centre.x + out[0]), (float)(centre.y + out[1]), (float)(centre.z + out[2])};
  }
}

void wynnubble_surface_frame(wynnubble_frame *frame, Surface *surface) {
  *frame = wynnubble_frame();
  frame->surface = surface;
  int i = 0;
  for (listitem *c = surface->svlist; c && i < 4; c = c->next) {
    const Vertex *v = ((const SVertex *)c->data)->vertex;
    frame->p[i++] = {v->x, v->y, v->z};
  }
  // A triangle becomes a quad with P3 equal to P0. The fan from P3 then yields (P0, P1, P0) of
  // area 0 and (P1, P2, P0), so area and centroid are those of the triangle.
  for (; i < 4; i++) frame->p[i] = frame->p[0];
  float xs[4], ys[4], zs[4];
  for (int k = 0; k < 4; k++) {
    xs[k] = frame->p[k].x;
    ys[k] = frame->p[k].y;
    zs[k] = frame->p[k].z;
  }
  frame->area = (float)nubble_polygon_area(4, xs, ys, zs);
  double c[3];
  nubble_polygon_centroid(4, xs, ys, zs, c);
  frame->centroid = {(float)c[0], (float)c[1], (float)c[2]};

  const Point3 n = surface->normal;
  // This axis turns the normal onto +Y: for a normal of (1,0,0) it is (0,0,1) with cosine 0, a
  // quarter turn from +X to +Y. Placement uses the opposite axis to go back.
  wynnubble_rotate_frame(frame, frame->centroid, unit_axis(-n.z, n.x), cosine_to_y(n));
  for (Point3 &p : frame->p) {
    p.x -= frame->centroid.x;
    p.y -= frame->centroid.y;
    p.z -= frame->centroid.z;
  }
  const Point3 &p0 = frame->p[0], &p1 = frame->p[1];
  // The angle at P1 from the ray toward P0 to the -X direction; turning by it lays side P0 P1
  // along X, with P1 on the +X side.
  const double angle = nubble_angle_2d(p0.x, p0.z, p1.x, p1.z, (double)p1.x - 1, p1.z);
  frame->angle = (float)angle;
  const double ca = std::cos(angle), sa = std::sin(angle);
  for (Point3 &p : frame->p) turn_about_y(p, ca, sa);
  frame->flat_min = frame->flat_max = {frame->p[0].x, 0, frame->p[0].z};
  for (const Point3 &p : frame->p) {
    if (p.x < frame->flat_min.x) frame->flat_min.x = p.x;
    if (p.z < frame->flat_min.z) frame->flat_min.z = p.z;
    if (p.x > frame->flat_max.x) frame->flat_max.x = p.x;
    if (p.z > frame->flat_max.z) frame->flat_max.z = p.z;
  }
}

void wynnubble_place_nubbles(NubbleRun *run, const wynnubble_frame &f, const wynnubble_template &t) {
  const wynnubble_settings &s = *run->settings;
  wynnubble_template &w = run->work;
  wynnubble_template_copy(&w, &t);

  // A turn by a whole number of rotation steps (none for a step of 0; the
  // draw is taken all the same).
  const double r = run->random.fraction();
  if (s.rotation_step != 0) {
    // With a step of 45, a draw of 0.4 gives 144 / 45 = 3.2, cut to 3 steps, or 135 degrees.
    const double k = std::trunc(r * 360.0 / s.rotation_step);
    const float angle = (float)(k * s.rotation_step) * 3.1415927f / 180.0f;
    if (!w.vertices.empty()) turn_shape(w, angle);
  }
  wynnubble_template_bounds(&w, false);

  if (s.fit_custom_shapes && t.custom)
    fit(run, f, w);
  else
    stretch(run, f, t, w);

  // Back onto the face: undo the frame's turn, tilt Y onto the normal, move
  // to the centroid.
  turn_shape(w, -(double)f.angle);
  const Point3 n = f.surface->normal;
  const Rotation tilt = rotation_about(unit_axis(n.z, -n.x), cosine_to_y(n));
  for (wynnubble_template_vertex &v : w.vertices) {
    double out[3];
    apply(tilt, v.x, v.y, v.z, out);
    v.x = (float)(out[0] + f.centroid.x);
    v.y = (float)(out[1] + f.centroid.y);
    v.z = (float)(out[2] + f.centroid.z);
  }

  QBObject *object = nullptr;
  if (s.separate_objects) {
    object = qb_new_object();
    qb_object_set_name(object, "nubble");
    list_add_item_head(&run->objects, object);
  }
  for (wynnubble_template_vertex &v : w.vertices) {
    // The faces below find their corners through this pointer, so all vertices must exist before
    // the first face is built.
    v.vertex = new_vertex_set(v.x, v.y, v.z);
    list_add_item_head(&run->vertices, v.vertex);
    if (object) object_add_vertex_head(object, v.vertex);
  }
  // Stretching mirrors the shape, so its faces turn round to keep facing out.
  const bool keep_order = s.fit_custom_shapes && t.custom;
  for (const wynnubble_template_face &face : w.faces) {
    Surface *made = new_surface();
    for (const wynnubble_template_corner &c : face.corners) {
      Vertex *v = w.vertices[c.index].vertex;
      if (keep_order)
        surface_add_vertex(made, v, c.u, c.v);
      else
        surface_add_vertex_head(made, v, c.u, c.v);
    }
    surface_copy_properties(f.surface, made);
    list_add_item_head(&run->surfaces, made);
    if (object) object_add_surface_head(object, made);
  }
  if (object) {
    // A template's own texture wins; a negative index falls back to that of the object the face
    // belongs to.
    if (w.texture_index >= 0) {
      object_texture_set(object, w.texture_index);
    } else {
      QBObject *owner = object_of_surface(f.surface);
      if (owner && qb_object_has_texture(owner)) object_texture_set(object, qb_object_get_texture_index(owner));
    }
  }
}

bool wynnubble_point_in_polygon(const Point3 *v, int n, const Point3 &p) {
  int crossings = 0;
  for (int i = 0; i < n; i++) {
    const Point3 &a = v[i], &b = v[i + 1];
    // A side counts from its lower end up to but not including its upper end, whichever way it
    // runs. A corner level with p is therefore not counted twice where the outline passes through
    // it, and a level side never counts, which also keeps the divisor below from being 0. v must
    // hold n + 1 points, the last repeating the first.
    if ((p.y >= a.y && b.y > p.y) || (a.y > p.y && p.y >= b.y)) {
      const float x = a.x + (p.y - a.y) / (b.y - a.y) * (b.x - a.x);
      if (x > p.x) crossings++;
    }
  }
  return crossings % 2 == 1;
}

// Appends from *index onward and leaves it past the last entry, so calls can be chained; the
// arrays must have room for every vertex.
void wynnubble_collect_coordinates(listitem *vertices, int *index, float *xs, float *ys, float *zs) {
  for (listitem *l = vertices; l; l = l->next) {
    const Vertex *v = (const Vertex *)l->data;
    xs[*index] = v->x;
    ys[*index] = v->y;
    zs[*index] = v->z;
    (*index)++;
  }
}

bool wynnubble_segment_intersect(const Point3 &a, const Point3 &b, const Point3 &c, const Point3 &d, Point3 *out) {
  const double bax = (double)b.x - a.x, bay = (double)b.y - a.y;
  const double dcx = (double)d.x - c.x, dcy = (double)d.y - c.y;
  const double cax = (double)c.x - a.x, cay = (double)c.y - a.y;
  const double den = bax * dcy - bay * dcx;
  if (den == 0) {
    *out = a;
    return false;
  }
  // t runs along a b and s along c d, in x and y only. For a (0,0), b (2,0), c (1,-1), d (1,3),
  // den is 8, t = 4 / 8 and s = 2 / 8, so they cross at (1,0). The crossing of the two lines is
  // stored even when it lies outside the segments and the answer is false.
  const double t = (cax * dcy - cay * dcx) / den, s = (cax * bay - cay * bax) / den;
  *out = {(float)(a.x + t * bax), (float)(a.y + t * bay), a.z};
  return t >= 0 && t <= 1 && s >= 0 && s <= 1;
}
