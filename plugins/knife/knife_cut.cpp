// Edge cuts, surface splits and the inside test of the knife tool.
#include "knife_cut.h"

#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "edge_split.h"

namespace {

struct V3 {
  double x, y, z;
};
V3 v3(const Point3 &p) { return {p.x, p.y, p.z}; }
V3 sub(const V3 &a, const V3 &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
double dot(const V3 &a, const V3 &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// Below this |den| the edge runs parallel to the knife plane.
const double kParallel = 1e-5;
// A knife triangle whose sides are this close to parallel (the squared sine
// of the angle between them) has no area to cut with.
const double kFlatTriangle = 1e-10;
// How far in front of a knife plane a point may lie and still count as inside.
const double kInsideTolerance = 1e-5;

SVertex *corner_at(listitem *corners, int index) { return (SVertex *)list_get_item(corners, index); }

}  // namespace

std::vector<KnifeTriangle> wynknife_surface_triangles(Surface *surface) {
  std::vector<KnifeTriangle> out;
  listitem *triangles = surface_get_triangulations(surface);
  for (listitem *l = triangles; l; l = l->next) {
    Surface *t = (Surface *)l->data;
    if (t->numvert < 3) continue;
    KnifeTriangle k;
    k.v0 = *surface_get_vertex(t, 0);
    k.v1 = *surface_get_vertex(t, 1);
    k.v2 = *surface_get_vertex(t, 2);
    k.normal = surface->normal;
    out.push_back(k);
  }
  qb_surfacelist_free(&triangles);
  return out;
}

std::vector<KnifeTriangle> wynknife_object_triangles(QBObject *knife) {
  std::vector<KnifeTriangle> out;
  listitem *triangles = qb_object_get_triangle_surfaces(knife);
  for (listitem *l = triangles; l; l = l->next) {
    Surface *t = (Surface *)l->data;
    if (t->numvert < 3) continue;
    out.push_back({*surface_get_vertex(t, 0), *surface_get_vertex(t, 1), *surface_get_vertex(t, 2), t->normal});
  }
  qb_surfacelist_free(&triangles);
  return out;
}

bool wynknife_crossing(const Point3 &pa, const Point3 &pb, const KnifeTriangle &tri, float *param,
                       Point3 *point) {
  const V3 a = v3(pa), b = v3(pb), n = v3(tri.normal), p0 = v3(tri.v0);
  const V3 d = sub(b, a);
  const double den = dot(n, d);
  // Written so that a non-finite value fails every test.
  if (!(std::fabs(den) >= kParallel)) return false;
  const double t = -dot(n, sub(a, p0)) / den;
  if (!(t > 0 && t < 1)) return false;
  const V3 i = {a.x + t * d.x, a.y + t * d.y, a.z + t * d.z};
  const V3 e1 = sub(v3(tri.v1), p0), e2 = sub(v3(tri.v2), p0), w = sub(i, p0);
  const double aa = dot(e1, e1), bb = dot(e1, e2), cc = dot(e2, e2);
  const double pp = dot(w, e1), qq = dot(w, e2);
  const double big_d = bb * bb - aa * cc;
  if (!(std::fabs(big_d) > kFlatTriangle * aa * cc)) return false;
  const double s = (bb * qq - cc * pp) / big_d;
  const double r = (bb * pp - aa * qq) / big_d;
  if (!(s >= 0 && s <= 1 && r >= 0 && s + r <= 1)) return false;
  *param = (float)t;
  *point = {(float)i.x, (float)i.y, (float)i.z};
  return true;
}

Vertex *wynknife_cut_edge(QBEdge_t *edge, const KnifeTriangle &tri) {
  Vertex *a = edge->v1, *b = edge->v2;
  float t;
  Point3 at;
  if (!wynknife_crossing(*a, *b, tri, &t, &at)) return nullptr;
  // The share of the edge from A to the crossing gives the texture
  // coordinates of the new corner in every surface of the edge.
  const V3 ab = sub(v3(*b), v3(*a)), ai = sub(v3(at), v3(*a));
  const double length = std::sqrt(dot(ab, ab));
  const float f = length > 0 ? (float)(std::sqrt(dot(ai, ai)) / length) : 0.0f;
  return edge_split_at(edge, at, f);
}

int wynknife_split_surfaces(const std::vector<Vertex *> &new_vertices) {
  std::unordered_set<Vertex *> is_new(new_vertices.begin(), new_vertices.end());
  // The surfaces that use a new vertex: one scan of each owner's surfaces,
  // owners in the order their first new vertex was made (never by address:
  // the split surfaces are appended in this order).
  struct Owner {
    QBObject *object;
    listitem *tail, *replaced;
  };
  std::vector<Owner> owners;
  std::unordered_map<QBObject *, size_t> owner_at;
  for (Vertex *v : new_vertices)
    if (v->owner && owner_at.emplace(v->owner, owners.size()).second) owners.push_back({v->owner, nullptr, nullptr});
  std::vector<std::pair<Surface *, size_t>> surfaces;  // (surface, its owner's place)
  for (size_t k = 0; k < owners.size(); k++)
    for (listitem *l = owners[k].object->geom.surfacelist; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      for (listitem *c = s->svlist; c; c = c->next)
        if (is_new.count(((SVertex *)c->data)->vertex)) {
          surfaces.push_back({s, k});
          break;
        }
    }
  int split = 0;
  for (auto [s, k] : surfaces) {
    const int m = s->numvert;
    int i1 = -1, i2 = -1, index = 0;
    for (listitem *l = s->svlist; l && i2 < 0; l = l->next, index++) {
      if (!is_new.count(((SVertex *)l->data)->vertex)) continue;
      if (i1 < 0)
        i1 = index;
      else
        i2 = index;
    }
    if (i2 < 0) continue;
    if (i2 - i1 == 1 || (i1 == 0 && i2 == m - 1)) continue;
    Owner &o = owners[k];
    QBObject *owner = o.object;
    Surface *first = new_surface(), *second = new_surface();
    for (int i = i1; i <= i2; i++) {
      SVertex *c = corner_at(s->svlist, i);
      surface_add_vertex(first, c->vertex, c->u, c->v);
    }
    for (int j = 0; j < m - i2 + i1 + 1; j++) {
      SVertex *c = corner_at(s->svlist, (i2 + j) % m);
      surface_add_vertex(second, c->vertex, c->u, c->v);
    }
    surface_copy_properties(s, first);
    surface_copy_properties(s, second);
    // Appended after the owner's last surface (found once per owner).
    if (!o.tail) o.tail = list_end(owner->geom.surfacelist);
    o.tail = object_add_surface_fast(owner, first, o.tail);
    o.tail = object_add_surface_fast(owner, second, o.tail);
    list_add_item_head(&o.replaced, s);
    split++;
  }
  // The split surfaces go, one pass over each owner's list.
  for (Owner &o : owners)
    if (o.replaced) {
      qb_object_delete_surfaces(o.object, o.replaced);
      list_free(&o.replaced);
    }
  return split;
}

bool wynknife_point_inside(const Point3 &point, const std::vector<KnifeTriangle> &triangles) {
  const V3 p = v3(point);
  for (const KnifeTriangle &t : triangles) {
    const V3 n = v3(t.normal);
    if (dot(n, p) - dot(n, v3(t.v0)) > kInsideTolerance) return false;
  }
  return true;
}

int wynknife_list_intersection(listitem **result, listitem *a, listitem *b) {
  std::unordered_set<void *> in_b;
  for (listitem *l = b; l; l = l->next) in_b.insert(l->data);
  int count = 0;
  for (listitem *l = a; l; l = l->next)
    if (in_b.count(l->data)) {
      list_add_item_head(result, l->data);
      count++;
    }
  return count;
}
