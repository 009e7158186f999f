// Deciding, for every face of a split solid, whether it lies inside the
// other solid, outside it, or on its surface facing the same or the other
// way. A corner whose status is known decides at once; otherwise a ray from
// the face's centroid along its normal meets the nearest face of the other
// solid, and that face's facing decides.
#include <cmath>
#include <vector>

#include "quib/list.h"
#include "quib/messages.h"
#include "shapes/booleans/box_tree.h"
#include "shapes/booleans/bsolid.h"

namespace boolean_op {

namespace {

// A ray that keeps lying in planes of the other solid is turned at most
// this many times; past it the face keeps the status found so far.
constexpr int kMaxPerturbations = 64;
// How far past a face's box a ray is still taken to pass through it.
constexpr double kRayMargin = 1e-6;

// The 0..32767 generator of the C library's rand, kept per command run so
// that a run is reproducible.
int next_random(unsigned *seed) {
  *seed = *seed * 1103515245u + 12345u;
  return (int)((*seed / 65536u) % 32768u);
}

void perturb(BLine &ray, unsigned *seed) {
  debugf("PURTURBING LINE %f %f %f\n", ray.dx, ray.dy, ray.dz);
  ray.dx += (double)((float)next_random(seed) * 1e-5f) / 32768;
  ray.dy += (double)((float)next_random(seed) * 1e-5f) / 32768;
  ray.dz += (double)((float)next_random(seed) * 1e-5f) / 32768;
  debugf("PURTURBed LINE %f %f %f\n\n", ray.dx, ray.dy, ray.dz);
}

}  // namespace

bool face_contains(const BFace *g, const double p[3], double eps) {
  // In the plane of the two axes the normal leans on least (dropping its
  // largest component keeps the triangle's shape), the point is in when it
  // is on the inner side of every edge or within the tolerance of it. An
  // edge test by its own distance leaves no gap between two faces sharing
  // an edge, whichever way the edge runs.
  const double n[3] = {std::fabs(g->nx), std::fabs(g->ny), std::fabs(g->nz)};
  const int drop = n[0] >= n[1] && n[0] >= n[2] ? 0 : (n[1] >= n[2] ? 1 : 2);
  const int u = drop == 0 ? 1 : 0, w = drop == 2 ? 1 : 2;
  const BVertex *k[3] = {g->k1, g->k2, g->k3};
  auto coord = [](const BVertex *v, int axis) { return axis == 0 ? v->x : axis == 1 ? v->y : v->z; };
  double cu[3], cw[3];
  for (int e = 0; e < 3; e++) cu[e] = coord(k[e], u), cw[e] = coord(k[e], w);
  const double turn = (cu[1] - cu[0]) * (cw[2] - cw[0]) - (cw[1] - cw[0]) * (cu[2] - cu[0]);
  if (turn == 0) return false;
  const double way = turn > 0 ? 1 : -1;
  for (int e = 0; e < 3; e++) {
    const int f = (e + 1) % 3;
    const double eu = cu[f] - cu[e], ew = cw[f] - cw[e];
    const double len = std::sqrt(eu * eu + ew * ew);
    if (len == 0) return false;
    // Distance of the point from the edge's line, positive on the inner side.
    const double side = way * (eu * (p[w] - cw[e]) - ew * (p[u] - cu[e])) / len;
    if (side < -eps) return false;
  }
  return true;
}

int classify_by_ray(const BFace *f, const BSolid *o, unsigned *seed, const BoxTree *tree) {
  double cx = (f->k1->x + f->k2->x + f->k3->x) / 3;
  double cy = (f->k1->y + f->k2->y + f->k3->y) / 3;
  double cz = (f->k1->z + f->k2->z + f->k3->z) / 3;
  BLine ray = BLine::make(cx, cy, cz, f->nx, f->ny, f->nz);
  const double eps = o->eps;
  const BFace *closest = nullptr;
  double closest_dist = 1e9;
  std::vector<int> met;
  for (int pass = 0;; pass++) {
    // Each pass looks afresh: a turned ray that meets nothing must not
    // keep the face the ray before it met.
    closest = nullptr;
    closest_dist = 1e9;
    bool again = false;
    // With a tree, only the faces whose boxes the ray passes through, in
    // the same order; the others it can neither meet nor start on.
    if (tree) {
      met.clear();
      const double p[3] = {ray.px, ray.py, ray.pz}, d[3] = {ray.dx, ray.dy, ray.dz};
      tree->ray_query(p, d, kRayMargin, met);
    }
    const size_t count = tree ? met.size() : o->faces.size();
    for (size_t at = 0; at < count; at++) {
      const BFace *g = o->faces[tree ? met[at] : at];
      double dot = g->nx * ray.dx + g->ny * ray.dy + g->nz * ray.dz;
      double n[3] = {g->nx, g->ny, g->nz}, c[3] = {g->k1->x, g->k1->y, g->k1->z}, hit[3];
      if (!ray.plane_intersection(n, c, hit, eps)) continue;
      double d = ray.distance(hit[0], hit[1], hit[2]);
      if (std::fabs(d) < eps && std::fabs(dot) < kTolerance) {
        again = true;
        break;
      }
      if (std::fabs(d) < eps && std::fabs(dot) > kTolerance) {
        if (face_contains(g, hit, eps)) {
          closest = g;
          closest_dist = 0;
          break;
        }
        continue;
      }
      if (std::fabs(dot) > kTolerance && d > eps && d < closest_dist && face_contains(g, hit, eps)) {
        closest = g;
        closest_dist = d;
      }
    }
    if (!again || pass >= kMaxPerturbations) break;
    perturb(ray, seed);
  }
  if (!closest) return F_OUTSIDE;
  double dot = closest->nx * ray.dx + closest->ny * ray.dy + closest->nz * ray.dz;
  if (std::fabs(closest_dist) < eps) {
    if (dot > kTolerance) return F_SAME;
    if (dot < -kTolerance) return F_OPPOSITE;
    return f->status;
  }
  if (dot > kTolerance) return F_INSIDE;
  if (dot < -kTolerance) return F_OUTSIDE;
  return f->status;
}

void classify_faces(BSolid *s, BSolid *o, unsigned *seed) {
  int n = (int)s->faces.size();
  std::vector<BBound> boxes(o->faces.size());
  for (size_t j = 0; j < o->faces.size(); j++) boxes[j] = o->faces[j]->bound;
  const BoxTree tree(boxes);
  for (int i = 0; i < n; i++) {
    set_progress_bar_tick(n, i);
    BFace *f = s->faces[i];
    int st1 = f->k1->status, st2 = f->k2->status, st3 = f->k3->status;
    if (st1 == V_INSIDE || st1 == V_OUTSIDE) { f->status = st1; continue; }
    if (st2 == V_INSIDE || st2 == V_OUTSIDE) { f->status = st2; continue; }
    if (st3 == V_INSIDE || st3 == V_OUTSIDE) { f->status = st3; continue; }
    f->status = classify_by_ray(f, o, seed, &tree);
    // A face no thicker than twice the join distance (one that splitting
    // would not have made) lies along the other solid's surface within the
    // rounding of its points: its ray may find either side, and handed to
    // its corners that status would decide every face around them.
    if (!(f->thickness() > 2 * s->join)) continue;
    for (BVertex *k : {f->k1, f->k2, f->k3})
      if (k->status == V_UNKNOWN) k->status = f->status;
  }
  set_progress_bar(0);
}

}  // namespace boolean_op
