// The triangles of random simple polygons: star-shaped outlines (concave),
// outlines with corners nearly on the line of their neighbours, outlines
// with a hole joined to them by a bridge, each turned into a random plane
// and moved away from the origin. The triangles use the polygon's own
// corners, turn the polygon's way, lie inside it and together cover its
// area once. More polygons with QUIB_POLYGON_SEEDS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <random>
#include <set>
#include <vector>

#include "quib/triangulate.h"
#include "quib/vertex.h"
#include "random_seeds.h"

namespace {

struct P2 {
  double x, y;
};

double cross(const P2 &o, const P2 &a, const P2 &b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

double area2(const std::vector<P2> &p) {
  double a = 0;
  for (size_t i = 0; i < p.size(); i++) a += cross({0, 0}, p[i], p[(i + 1) % p.size()]);
  return a;
}

// Even-odd rule; points on the outline count as neither (not asked).
bool inside(const std::vector<P2> &p, const P2 &q) {
  bool in = false;
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++)
    if ((p[i].y > q.y) != (p[j].y > q.y) && q.x < (p[j].x - p[i].x) * (q.y - p[i].y) / (p[j].y - p[i].y) + p[i].x)
      in = !in;
  return in;
}

// A star-shaped outline of n corners around the origin, counter-clockwise,
// every corner seen from the origin.
std::vector<P2> star(std::mt19937 &rng, int n, double rmin, double rmax) {
  // Angles a little off even steps: the origin stays inside.
  std::uniform_real_distribution<double> jitter(-0.45, 0.45), radius(rmin, rmax);
  std::vector<double> a;
  for (int i = 0; i < n; i++) a.push_back(2 * M_PI * (i + jitter(rng)) / n);
  std::vector<P2> p;
  for (double t : a) {
    const double r = radius(rng);
    p.push_back({r * std::cos(t), r * std::sin(t)});
  }
  return p;
}

enum Kind { kStar, kNearlyCollinear, kBridgedHole, kKinds };

struct Polygon {
  std::vector<P2> plane;  // the outline in its own plane
  std::vector<int> place;  // corner -> index of its distinct place
  int places = 0;
};

Polygon random_polygon(std::mt19937 &rng, Kind kind) {
  Polygon g;
  const int n = (kind == kBridgedHole ? 5 : 3) + (int)(rng() % 40);
  std::vector<P2> outer = star(rng, n, 0.5, 1.0);
  if (kind == kNearlyCollinear) {
    // Corners added part way along edges, on them or a hair off them.
    std::vector<P2> more;
    // Half the outlines with the added corners on the edge (up to rounding).
    const double off = rng() % 2 ? 1e-6 : 0;
    std::uniform_real_distribution<double> t(0.05, 0.95), hair(-off, off);
    for (size_t i = 0; i < outer.size(); i++) {
      more.push_back(outer[i]);
      const P2 &a = outer[i], &b = outer[(i + 1) % outer.size()];
      std::vector<double> along((size_t)(rng() % 3));
      for (double &s : along) s = t(rng);
      std::sort(along.begin(), along.end());
      for (double s : along) more.push_back({a.x + s * (b.x - a.x) + hair(rng), a.y + s * (b.y - a.y) + hair(rng)});
    }
    outer = more;
  }
  for (size_t i = 0; i < outer.size(); i++) g.place.push_back((int)i);
  g.plane = outer;
  g.places = (int)outer.size();
  if (kind == kBridgedHole) {
    // A hole of m corners (clockwise), joined from outer corner 0 to hole
    // corner 0 and back: both bridge ends appear twice.
    const int m = 3 + (int)(rng() % 10);
    const double towards = std::atan2(outer[0].y, outer[0].x);
    std::vector<P2> hole;
    for (int k = 0; k < m; k++) {
      const double t = towards - 2 * M_PI * k / m;
      hole.push_back({0.12 * std::cos(t), 0.12 * std::sin(t)});
    }
    const int h0 = g.places;
    g.plane.push_back(outer[0]);
    g.place.push_back(0);
    for (int k = 0; k <= m; k++) {
      g.plane.push_back(hole[(size_t)(k % m)]);
      g.place.push_back(h0 + k % m);
    }
    g.places += m;
  }
  return g;
}

}  // namespace

// Seeds past the CI range that once failed: 155488, 160387, 174841, outlines
// 1/16 across some 50 units out, where a flat triangle between corners a
// hair off one line turned against the polygon by a float step, within
// what float corners allow.
const unsigned kFixedSeeds[] = {155488, 160387, 174841};

TEST(RandomPolygonTriangles, CoverThePolygonOnceFromInside) {
  const char *more = std::getenv("QUIB_POLYGON_SEEDS");
  std::vector<unsigned> seeds(std::begin(kFixedSeeds), std::end(kFixedSeeds));
  for (unsigned seed = first_seed(), n = more ? (unsigned)std::atoi(more) : 300u; seed < first_seed() + n; seed++)
    seeds.push_back(seed);
  for (unsigned seed : seeds) {
    std::mt19937 rng(seed);
    const Kind kind = (Kind)(seed % kKinds);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " kind " << kind);
    Polygon g = random_polygon(rng, kind);
    // Into a random plane, away from the origin.
    std::normal_distribution<double> gauss;
    double u[3] = {gauss(rng), gauss(rng), gauss(rng)}, w[3] = {gauss(rng), gauss(rng), gauss(rng)};
    auto unit = [](double *v) {
      const double l = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
      for (int i = 0; i < 3; i++) v[i] /= l;
    };
    unit(u);
    const double d = u[0] * w[0] + u[1] * w[1] + u[2] * w[2];
    for (int i = 0; i < 3; i++) w[i] -= d * u[i];
    unit(w);
    const double scale = std::ldexp(1.0, (int)(rng() % 12) - 4);
    const double origin[3] = {(double)(rng() % 64), -(double)(rng() % 64), 0.5};
    std::vector<Vertex *> vertices(g.places, nullptr);
    Surface *s = new_surface();
    for (size_t i = 0; i < g.plane.size(); i++) {
      Vertex *&v = vertices[(size_t)g.place[i]];
      if (!v) {
        const P2 &p = g.plane[i];
        v = new_vertex_set((float)(origin[0] + scale * (p.x * u[0] + p.y * w[0])),
                           (float)(origin[1] + scale * (p.x * u[1] + p.y * w[1])),
                           (float)(origin[2] + scale * (p.x * u[2] + p.y * w[2])));
      }
      surface_add_vertex(s, v, 0, 0);
    }
    // The corners as the tessellator sees them, back in the plane.
    std::vector<P2> seen;
    for (listitem *l = s->svlist; l; l = l->next) {
      const Vertex *v = static_cast<SVertex *>(l->data)->vertex;
      const double q[3] = {v->x - origin[0], v->y - origin[1], v->z - origin[2]};
      seen.push_back({(q[0] * u[0] + q[1] * u[1] + q[2] * u[2]) / scale,
                      (q[0] * w[0] + q[1] * w[1] + q[2] * w[2]) / scale});
    }
    const double whole = area2(seen);
    // A float step of the largest coordinate, in the plane's units: each
    // corner lies up to about that far off the plane, where the tessellator's
    // own projection (onto an axis plane) and this one part.
    double largest = 0;
    for (Vertex *v : vertices) largest = std::max({largest, (double)std::fabs(v->x), (double)std::fabs(v->y), (double)std::fabs(v->z)});
    const double step = std::ldexp(1.0, std::ilogb(largest) - 23) / scale;
    if (std::getenv("QUIB_POLYGON_DUMP") && (unsigned)std::atoi(std::getenv("QUIB_POLYGON_DUMP")) == seed) {
      for (const P2 &p : seen) std::printf("P %.9g %.9g\n", p.x, p.y);
      for (listitem *l = s->svlist; l; l = l->next) {
        const Vertex *v = static_cast<SVertex *>(l->data)->vertex;
        std::printf("V %.9g %.9g %.9g\n", v->x, v->y, v->z);
      }
    }
    listitem *triangles = surface_get_triangulations(s);
    EXPECT_NE(triangles, nullptr) << "a simple polygon of " << seen.size() << " corners refused";
    double covered = 0;
    const std::set<Vertex *> own(vertices.begin(), vertices.end());
    for (listitem *l = triangles; l; l = l->next) {
      Surface *t = static_cast<Surface *>(l->data);
      ASSERT_EQ(t->numvert, 3);
      std::vector<P2> corners;
      for (listitem *c = t->svlist; c; c = c->next) {
        Vertex *v = static_cast<SVertex *>(c->data)->vertex;
        ASSERT_TRUE(own.count(v)) << "a corner the polygon does not have";
        size_t at = 0;
        for (listitem *k = s->svlist; k; k = k->next, at++)
          if (static_cast<SVertex *>(k->data)->vertex == v) break;
        corners.push_back(seen[at]);
      }
      const double a = cross(corners[0], corners[1], corners[2]) * (whole < 0 ? -1 : 1);
      covered += a;
      // Turns the polygon's way (or is flat, between nearly collinear
      // corners), and its centre lies inside.
      // (The float corners leave the outline off its plane by about a
      // millionth, or by a float step where the polygon is small beside its
      // distance from the origin: a flat triangle may turn either way by
      // that much along its longest edge.)
      double longest = 0;
      for (int k = 0; k < 3; k++)
        longest = std::max(longest, std::hypot(corners[(size_t)k].x - corners[(size_t)(k + 1) % 3].x,
                                               corners[(size_t)k].y - corners[(size_t)(k + 1) % 3].y));
      EXPECT_GE(a, -std::max(1e-5 * std::fabs(whole), 2 * longest * step)) << "a triangle turned against the polygon";
      // A sliver between corners a hair off one line has its centre a hair
      // from the outline, on either side.
      if (a > 1e-4 * std::fabs(whole)) {
        const P2 centre = {(corners[0].x + corners[1].x + corners[2].x) / 3,
                           (corners[0].y + corners[1].y + corners[2].y) / 3};
        EXPECT_TRUE(inside(seen, centre)) << "a triangle outside the polygon";
      }
    }
    if (triangles) EXPECT_NEAR(covered, std::fabs(whole), 1e-5 * std::fabs(whole)) << "the triangles cover another area";
    qb_surfacelist_free(&triangles);
    surface_free(s);
    for (Vertex *v : vertices) vertex_free(v);
  }
}
