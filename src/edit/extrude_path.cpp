// Extrusion of a profile along a path into a new object of rings and quads.
// The sweep works on plain point arrays; the exported list forms of its
// steps wrap them for plug-ins.
#include "quib/extrude_path.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <vector>

#include "model/feedback.h"
#include "quib/normals.h"
#include "quib/object.h"
#include "quib/selection.h"
#include "quib/undo_steps.h"
#include "quib/vertex.h"

namespace {

using Ring = std::vector<Point3>;

// Trace lines of the sweep on the error console, in debug mode only.
void trace(const char *format, ...) __attribute__((format(printf, 1, 2)));
void trace(const char *format, ...) {
  if (!qb_debug_mode()) return;
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
  std::fputc('\n', stderr);
}

Point3 sub(const Point3 &a, const Point3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Point3 add(const Point3 &a, const Point3 &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Point3 mul(const Point3 &a, float f) { return {a.x * f, a.y * f, a.z * f}; }
float dot(const Point3 &a, const Point3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
Point3 cross(const Point3 &a, const Point3 &b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float length(const Point3 &a) { return std::sqrt(dot(a, a)); }

// The vector scaled to length 1; a zero vector stays zero.
Point3 unit(const Point3 &a) {
  float l = length(a);
  return l > 0 ? mul(a, 1 / l) : a;
}

// Cosine of the angle between the vectors, 0 when either has no length.
float cosine(const Point3 &a, const Point3 &b) {
  // A zero length gives 0 and not NaN, and sweep() then goes on to turn(), where the zero cross
  // product leaves the ring as it is.
  float la = length(a), lb = length(b);
  if (la == 0 || lb == 0) return 0;
  return dot(a, b) / (la * lb);
}

Point3 ring_centre(const Ring &ring) {
  Point3 c{0, 0, 0};
  for (const Point3 &p : ring) c = add(c, p);
  return ring.empty() ? c : mul(c, 1.0f / (float)ring.size());
}

// Adds the unit normals of the triangles between the centre and two neighbours in list order, so a
// small triangle counts as much as a large one; the pair of last and first point is not used. A
// counter-clockwise square in the xy plane gives (0,0,1) three times, and the sum (0,0,3) is
// scaled back to (0,0,1). Collinear points give a zero vector.
Point3 ring_normal(const Ring &ring, const Point3 &centre) {
  Point3 sum{0, 0, 0};
  for (size_t i = 0; i + 1 < ring.size(); i++)
    sum = add(sum, unit(cross(sub(ring[i], centre), sub(ring[i + 1], centre))));
  return unit(sum);
}

// The ring turned about the centre around the unit axis by the angle whose
// cosine is c (limited to 0..1: no turn exceeds 90 degrees). A zero axis
// (collinear profile, straight reversal, zero-length segment) has no turn to
// give: the ring stays as it is rather than collapsing onto its centre.
Ring turn(const Ring &ring, const Point3 &centre, const Point3 &axis, float c) {
  if (c < 0) c = 0;
  if (c > 1) c = 1;
  // The sine is taken as positive, so the sense of the turn comes from the axis alone, which
  // sweep() builds as cross(from, to). The limits above also keep the root's argument from going
  // negative when rounding puts the cosine just over 1.
  const float s = std::sqrt(1 - c * c);
  trace("extrude_along_path(): rotating with center (%f,%f,%f) with S=%e", centre.x, centre.y, centre.z, s);
  if (axis.x == 0 && axis.y == 0 && axis.z == 0) return ring;
  Ring out;
  out.reserve(ring.size());
  for (const Point3 &p : ring) {
    Point3 d = sub(p, centre);
    // Rodrigues' rotation formula, turning by the right-hand rule. It holds for a unit axis; a
    // longer one would distort the ring. With axis (0,0,1) and c = 0, d = (0,1,0) becomes
    // (-1,0,0).
    Point3 r = add(add(mul(d, c), mul(axis, (1 - c) * dot(axis, d))), mul(cross(axis, d), s));
    out.push_back(add(r, centre));
  }
  return out;
}

Ring moved(const Ring &ring, const Point3 &by) {
  Ring out;
  out.reserve(ring.size());
  for (const Point3 &p : ring) out.push_back(add(p, by));
  return out;
}

// Point of the line a + s (b - a) nearest to the line c + t (d - c); the
// end b when the lines are parallel (or either has no direction).
Point3 rail_meeting(const Point3 &a, const Point3 &b, const Point3 &c, const Point3 &d) {
  const Point3 u = sub(b, a), v = sub(d, c), w = sub(a, c);
  const double uu = dot(u, u), uv = dot(u, v), vv = dot(v, v), uw = dot(u, w), vw = dot(v, w);
  // This is uu vv times the squared sine of the angle between the lines, so the limit below is
  // relative and does not depend on the scale of the model. The negated comparison also sends NaN
  // to the fallback.
  const double det = uu * vv - uv * uv;
  if (!(det > 1e-12 * uu * vv) || uu == 0 || vv == 0) return b;
  // s is not limited to 0..1, as on the outside of a bend the rails meet past b. For a (0,1,0), b
  // (2,1,0), c (1,0,0), d (1,2,0), det is 16 and s is 8 / 16 = 0.5, giving (1,1,0). The opposite
  // point, with a (0,-1,0), b (2,-1,0), c (3,0,0), d (3,2,0), has s = 1.5 and gives (3,-1,0).
  const double s = (uv * vw - vv * uw) / det;
  return {(float)(a.x + s * u.x), (float)(a.y + s * u.y), (float)(a.z + s * u.z)};
}

Ring surface_points(Surface *surface) {
  Ring ring;
  for (listitem *l = surface->svlist; l; l = l->next) {
    Vertex *v = static_cast<SVertex *>(l->data)->vertex;
    ring.push_back({v->x, v->y, v->z});
  }
  return ring;
}

Ring ring_from_list(listitem *points) {
  Ring ring;
  for (listitem *l = points; l; l = l->next) ring.push_back(*static_cast<Point3 *>(l->data));
  return ring;
}

listitem *list_from_ring(const Ring &ring) {
  listitem *list = nullptr, *tail = nullptr;
  for (const Point3 &p : ring) tail = list_add_item_fast(&list, tail, new_vertex_set(p.x, p.y, p.z));
  return list;
}

// A refusal: the console line, the message box, nothing recorded.
int refuse(const char *console, const char *dialog) {
  std::printf("extrude_along_path(): %s\n", console);
  model_dialog("%s", dialog);
  return 0;
}

// The sweep itself: the rings in the order they join, each one point per
// profile point.
std::vector<Ring> sweep(Ring profile, std::vector<Point3> path, bool path_closed) {
  // Only differences of path points are used: the sweep begins where the profile stands, not at
  // path[0]. The path needs at least three points here, which extrude_along_path() checks
  // beforehand.
  Point3 d1 = sub(path[1], path[0]), d2 = sub(path[2], path[1]);
  Point3 centre = ring_centre(profile);
  Point3 normal = ring_normal(profile, centre);
  // The order of the profile points decides which way the normal points. Flipping it towards d1
  // keeps the angle within 90 degrees, the most that turn() can give.
  if (dot(normal, d1) < 0) normal = mul(normal, -1);

  float c = cosine(normal, d1);
  Ring start = profile;
  if (c != 1 && std::isfinite(c)) {
    Point3 axis = unit(cross(normal, d1));
    trace("extrude_along_path(): aligning template with first segment of path axis  (%f,%f,%f) angle %f.", axis.x,
          axis.y, axis.z, std::acos(std::fmin(1.0f, std::fmax(0.0f, c))) * 180 / M_PI);
    start = turn(profile, centre, axis, c);
  } else {
    trace("extrude_along_path(): template and first segment of path are aligned.");
  }

  std::vector<Ring> rings;
  if (!path_closed) {
    trace("extrude_along_path(): store the tmpl.");
    rings.push_back(start);
  } else {
    Point3 p0 = path[0], p1 = path[1];
    // Each pass of the loop handles the corner between two segments. With both points appended, a
    // path of 4 points turns at path[1], path[2], path[3] and path[0]; without the second, the
    // corner at path[0] would have no outgoing segment.
    path.push_back(p0);
    path.push_back(p1);
  }
  // start and end are the same cross-section at both ends of the current segment; the line from
  // start[l] to end[l] is the rail of profile point l.
  Ring end = moved(start, d1);
  for (size_t i = 2; i < path.size(); i++) {
    centre = add(centre, d1);
    trace("extrude_along_path(): PP is (%f,%f,%f).", centre.x, centre.y, centre.z);
    c = cosine(d1, d2);
    if (c != 1 && std::isfinite(c)) {
      Point3 axis = unit(cross(d1, d2));
      trace("extrude_along_path(): rotate around (%f,%f,%f).", axis.x, axis.y, axis.z);
      Ring next_start = turn(end, centre, axis, c);
      Ring next_end = moved(next_start, d2);
      // turn() and moved() keep the number and order of the points, so index l means the same
      // profile point in all four rings. The corner's ring lies where old and new rails meet, and
      // both segments share it.
      Ring mitre(profile.size());
      for (size_t l = 0; l < profile.size(); l++)
        mitre[l] = rail_meeting(start[l], end[l], next_start[l], next_end[l]);
      trace("extrude_along_path(): intersect, store and advance.");
      rings.push_back(mitre);
      // The next segment continues from the turned ring and not from the mitre, which is slanted
      // across the bend: carried on, it would distort the section further at each corner.
      start = std::move(next_start);
      end = std::move(next_end);
    } else {
      trace("extrude_along_path(): store vl3 and advance.");
      start = end;
      rings.push_back(start);
      end = moved(start, d2);
    }
    d1 = d2;
    if (i + 1 < path.size()) d2 = sub(path[i + 1], path[i]);
  }
  // An open path ends without a corner, so its last section is stored here: 3 path points give the
  // start, one corner and the end.
  if (!path_closed) rings.push_back(end);
  return rings;
}

}  // namespace

listitem *eap_vtx_list_rotate(listitem *points, Point3 *centre, Point3 *axis, float c) {
  if (!centre || !axis) return nullptr;
  // The axis is used as given and has to have length 1. The input list is left alone; the result
  // holds new vertices.
  return list_from_ring(turn(ring_from_list(points), *centre, *axis, c));
}

void surface_append_vertlist(Surface *surface, listitem *corners) {
  if (!surface) return;
  // The count has to follow the list, since extrude_along_path() judges a path by numvert before
  // it reads svlist. The sum must stay within 65535, the range of an unsigned short.
  surface->numvert = (unsigned short)(surface->numvert + list_count(corners));
  surface->flags |= SURFACE_NORMAL_DIRTY;
  list_append_list(&surface->svlist, corners);
}

listitem *eap_vtx_list_from_surface(Surface *surface) {
  if (!surface) return nullptr;
  Ring ring = surface_points(surface);
  for (size_t i = 0; i < ring.size(); i++)
    trace("eap_vtx_list_from_surface1(): #%03d : (%f,%f,%f)", (int)i, ring[i].x, ring[i].y, ring[i].z);
  return list_from_ring(ring);
}

Point3 eap_vtx_list_get_centre(listitem *points) {
  Point3 c = ring_centre(ring_from_list(points));
  trace("eap_vtx_list_get_centre(): (%f,%f,%f)", c.x, c.y, c.z);
  return c;
}

Point3 eap_vtx_list_get_normal(listitem *points, Point3 *centre) {
  Point3 n = ring_normal(ring_from_list(points), centre ? *centre : Point3{0, 0, 0});
  trace("eap_vtx_list_get_normal(): (%f,%f,%f)", n.x, n.y, n.z);
  return n;
}

int extrude_along_path(void) {
  listitem *objects = qb_selection_get_objects_ordered();
  const int count = list_count(objects);
  trace("extrude_along_path(): selection contains %d objects", count);
  QBObject *pair[2] = {nullptr, nullptr};
  if (count == 2) {
    pair[0] = static_cast<QBObject *>(objects->data);
    pair[1] = static_cast<QBObject *>(objects->next->data);
  }
  // Both pointers are copied out by now, so the list can go before the checks and no refusal has
  // to free it.
  list_free(&objects);
  if (count != 2)
    return refuse("can only operate on exactly two objects!",
                  "extrude path: can only operate on exactly two objects. Select the profile then shift-select the "
                  "path.");
  for (QBObject *o : pair) {
    if (o->geom.numsurface != 1 || o->children)
      return refuse("must have exactly one surface and no children!",
                    "extrude path: objects must have exactly one surface and no children.");
    if (o->type != OBJECT_TYPE_POLY)
      return refuse("object must be of type OBJECT_NORMAL!", "extrude path: objects must be have polygons.");
  }
  QBObject *profile_object = pair[0], *path_object = pair[1];
  object_calc_normals_force(profile_object);
  Surface *tmpl = static_cast<Surface *>(profile_object->geom.surfacelist->data);
  Surface *path = static_cast<Surface *>(path_object->geom.surfacelist->data);
  const bool tmpl_closed = tmpl->type != SURFACE_LINE, path_closed = path->type != SURFACE_LINE;
  trace("extrude_along_path(): tmpl is %s", tmpl_closed ? "closed" : "open");
  trace("extrude_along_path(): path is %s", path_closed ? "closed" : "open");
  if (path->numvert <= 2)
    return refuse("path must have at least 3 vertices!", "extrude path: path must have at least 3 vertices.");

  Ring profile = surface_points(tmpl);
  std::vector<Ring> rings = sweep(profile, surface_points(path), path_closed);

  // Ring k point l is vertex k m + l of the new object.
  const size_t m = profile.size();
  QBObject *result = qb_new_object();
  std::vector<Vertex *> vertices;
  vertices.reserve(rings.size() * m);
  listitem *vtail = nullptr;
  for (const Ring &ring : rings)
    for (const Point3 &p : ring) {
      Vertex *v = new_vertex_set(p.x, p.y, p.z);
      vtail = qb_object_add_vertex_fast(result, v, vtail);
      vertices.push_back(v);
    }
  listitem *stail = nullptr;
  auto quad = [&](size_t a, size_t b, size_t c, size_t d) {
    Surface *s = new_surface();
    for (size_t k : {a, b, c, d}) surface_add_vertex(s, vertices[k], 0, 0);
    stail = object_add_surface_fast(result, s, stail);
  };
  for (size_t k = 0; m > 0 && k + 1 < rings.size(); k++) {
    const size_t r = k * m, n = (k + 1) * m;
    // With m = 4, k = 1 and l = 2, r is 4 and n is 8, which gives the quad 6, 7, 11, 10: forward
    // along one ring and back along the next, the same winding for each l.
    for (size_t l = 0; l + 1 < m; l++) quad(r + l, r + l + 1, n + l + 1, n + l);
    // A closed profile needs one more quad from its last point to its first, 7, 4, 8, 11 in the
    // same example.
    if (tmpl_closed && m > 1) quad(r + m - 1, r, n, n + m - 1);
  }
  object_calc_normals_force(result);
  // When the step cannot be recorded, the new object still belongs to this function and has to be
  // freed here.
  if (!add_undoable_world_add_object("Extrude along path", result)) {
    object_free(result);
    return 0;
  }
  model_feedback.redraw_all();
  return 1;
}

int qb_extrude_along_path(void) {
  extrude_along_path();
  return 1;
}
