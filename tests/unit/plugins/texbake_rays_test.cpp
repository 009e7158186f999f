// The texture bake's geometry: the tangent frame of a triangle, the exact
// ray tests (margins, distance limit, sphere exit) and the occlusion tree,
// which must answer every ray as the plain loop over all triangles does.
#include <gtest/gtest.h>

#include <math.h>

#include <random>

#include "texbake.h"

namespace {

Point3 P(float x, float y, float z) { return {x, y, z}; }

zalrtt_triangle record(Point3 a, Point3 b, Point3 c, int index) {
  zalrtt_triangle t{};
  t.corner[0] = a;
  t.corner[1] = b;
  t.corner[2] = c;
  t.centroid = {(a.x + b.x + c.x) / 3, (a.y + b.y + c.y) / 3, (a.z + b.z + c.z) / 3};
  for (const Point3 &p : t.corner) t.radius = fmaxf(t.radius, zalrtt_distance(t.centroid, p));
  t.index = index;
  return t;
}

zalrtt_corner corner(Point3 p, float u, float v) { return {p, u, v, {0, 0, 1}}; }

void expect_point(Point3 got, Point3 want, const char *what) {
  EXPECT_NEAR(got.x, want.x, 1e-6) << what;
  EXPECT_NEAR(got.y, want.y, 1e-6) << what;
  EXPECT_NEAR(got.z, want.z, 1e-6) << what;
}

}  // namespace

TEST(TexbakeFrame, TangentFrameFollowsTheTextureAxes) {
  struct Case {
    const char *name;
    zalrtt_corner c[3];
    Point3 t, b, n;
  } cases[] = {
      {"uv along x and y",
       {corner(P(0, 0, 0), 0, 0), corner(P(2, 0, 0), 1, 0), corner(P(0, 2, 0), 0, 1)},
       P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)},
      {"u along y, v along x",
       {corner(P(0, 0, 0), 0, 0), corner(P(1, 0, 0), 0, 1), corner(P(0, 1, 0), 1, 0)},
       P(0, 1, 0), P(1, 0, 0), P(0, 0, 1)},
      {"plane facing up, u along x, v along -z",
       {corner(P(0, 0, 0), 0, 0), corner(P(1, 0, 0), 1, 0), corner(P(0, 0, -1), 0, 1)},
       P(1, 0, 0), P(0, 0, -1), P(0, 1, 0)},
      {"all corners share one uv",
       {corner(P(0, 0, 0), 0.5f, 0.5f), corner(P(1, 0, 0), 0.5f, 0.5f),
        corner(P(0, 1, 0), 0.5f, 0.5f)},
       P(1, 0, 0), P(0, 1, 0), P(0, 0, 1)},
      // No area: the normal is the zero vector, never NaN.
      {"all corners at one point",
       {corner(P(1, 1, 1), 0, 0), corner(P(1, 1, 1), 1, 0), corner(P(1, 1, 1), 0, 1)},
       P(0, 0, 0), P(0, 0, 0), P(0, 0, 0)},
  };
  for (const Case &k : cases) {
    Point3 t, b, n;
    zalrtt_tangent_frame(&k.c[0], &k.c[1], &k.c[2], &t, &b, &n);
    expect_point(t, k.t, k.name);
    expect_point(b, k.b, k.name);
    expect_point(n, k.n, k.name);
  }
}

TEST(TexbakeFrame, PerpendicularAndNormalizeStayFinite) {
  for (Point3 v : {P(0, 0, 1), P(0.54f, 0.24f, 0.37f), P(3, -4, 0)}) {
    Point3 p = zalrtt_perpendicular(v);
    EXPECT_NEAR(p.x * v.x + p.y * v.y + p.z * v.z, 0, 1e-6);
    EXPECT_NEAR(p.x * p.x + p.y * p.y + p.z * p.z, 1, 1e-6);
  }
  expect_point(zalrtt_perpendicular(P(0, 0, 0)), P(0, 0, 0), "zero vector");
  expect_point(zalrtt_normalize(P(0, 0, 0)), P(0, 0, 0), "zero length");
  expect_point(zalrtt_normalize(P(NAN, 0, 0)), P(0, 0, 0), "NaN");
  EXPECT_EQ(zalrtt_value_byte(NAN), 0);
  EXPECT_EQ(zalrtt_value_byte(0.5f), 127);
  EXPECT_EQ(zalrtt_value_byte(7), 255);
}

TEST(TexbakeRays, RayTriangleMargins) {
  const Point3 a = P(0, 0, 0), b = P(1, 0, 0), c = P(0, 1, 0);
  const Point3 down = P(0, 0, -1);
  struct Case {
    const char *name;
    Point3 origin, direction;
    float want;
  } cases[] = {
      {"inside", P(0.25f, 0.25f, 1), down, 1},
      {"inside from below", P(0.25f, 0.25f, -2), P(0, 0, 1), 2},
      {"behind the origin (t < 0 is returned)", P(0.25f, 0.25f, -2), down, -2},
      {"on the edge from corner 0 (u = 0)", P(0.25f, 0, 1), down, -1},
      {"within 1e-4 of that edge", P(0.25f, 0.00005f, 1), down, -1},
      {"just past the margin", P(0.25f, 0.0002f, 1), down, 1},
      {"near corner 1", P(0.99995f, 0.00002f, 1), down, -1},
      {"outside", P(0.75f, 0.75f, 1), down, -1},
      {"parallel", P(0.25f, 0.25f, 1), P(1, 0, 0), -1},
  };
  for (const Case &k : cases) {
    float t = zalrtt_ray_triangle(k.origin, k.direction, a, b, c);
    if (k.want == -1)
      EXPECT_EQ(t, -1) << k.name;
    else
      EXPECT_NEAR(t, k.want, 1e-6) << k.name;
  }
  // The shallow margin: a ray from the surface itself hits at t = 0.
  EXPECT_NEAR(zalrtt_ray_triangle(P(0.25f, 0.25f, 0), down, a, b, c), 0, 1e-7);
}

TEST(TexbakeRays, SphereExit) {
  const Point3 centre = P(0, 0, 0);
  struct Case {
    const char *name;
    Point3 origin, direction;
    float want;
  } cases[] = {
      {"from the centre", P(0, 0, 0), P(1, 0, 0), 2},
      {"from outside towards it", P(-5, 0, 0), P(1, 0, 0), 7},
      {"from outside away from it", P(-5, 0, 0), P(-1, 0, 0), -1},
      {"passing by", P(-5, 3, 0), P(1, 0, 0), -1},
      {"longer direction", P(-5, 0, 0), P(2, 0, 0), 3.5f},
      {"zero direction", P(0, 0, 0), P(0, 0, 0), -1},
  };
  for (const Case &k : cases) {
    float t = zalrtt_sphere_exit(k.origin, k.direction, centre, 2);
    if (k.want < 0)
      EXPECT_EQ(t, -1) << k.name;
    else
      EXPECT_NEAR(t, k.want, 1e-5) << k.name;
  }
}

// One occluder one unit above the origin, facing it.
TEST(TexbakeRays, DistanceLimitAndShadedTriangle) {
  zalrtt_context c;
  c.list.push_back(record(P(-1, -1, 1), P(1, -1, 1), P(-1, 1, 1), 0));
  c.list.push_back(record(P(-1, -1, 0), P(1, -1, 0), P(-1, 1, 0), 1));
  ASSERT_EQ(zalrtt_buildtree(&c), 1);
  const Point3 o = P(-0.5f, -0.5f, 0), up = P(0, 0, 1);
  struct Case {
    const char *name;
    float distance;
    int shaded;
    bool want;
  } cases[] = {
      {"occluder exactly at the distance", 1, 1, true},
      {"occluder beyond the distance", 0.999f, 1, false},
      {"far light", 100, 1, true},
      // The ray starts on triangle 1: it is skipped (and its hit is at 0).
      {"no triangle shaded", 100, -1, true},
      {"the occluder is the shaded one", 100, 0, false},
  };
  for (const Case &k : cases) {
    c.shaded = k.shaded;
    EXPECT_EQ(zalrtt_ray_blocked(o, up, k.distance, &c), k.want) << k.name;
    EXPECT_EQ(zalrtt_ray_blocked_plain(o, up, k.distance, &c), k.want) << k.name;
  }
  c.shaded = -1;
  // A ray from the occluder's plane itself: its hit at t = 0 does not count.
  EXPECT_FALSE(zalrtt_ray_blocked(P(-0.5f, -0.5f, 1), up, 100, &c));
  EXPECT_FALSE(zalrtt_ray_blocked(o, P(0, 0, 0), 100, &c)) << "zero direction";
  EXPECT_FALSE(zalrtt_ray_blocked(o, P(NAN, 0, 1), 100, &c)) << "NaN direction";
}

TEST(TexbakeRays, EmptyTreeBlocksNothing) {
  zalrtt_context c;
  ASSERT_EQ(zalrtt_buildtree(&c), 1);
  EXPECT_FALSE(zalrtt_ray_blocked(P(0, 0, 0), P(0, 1, 0), 10000, &c));
}

// Random scenes of clustered, scattered, large and degenerate triangles;
// random rays, a share of them leaving a triangle's surface with that
// triangle shaded, as the bake sends them.
TEST(TexbakeRays, TreeAnswersAsThePlainLoop) {
  std::mt19937 rng(20240611);
  std::uniform_real_distribution<float> unit(0, 1), pm(-1, 1);
  for (int n : {10, 11, 101, 640, 2000}) {
    zalrtt_context c;
    for (int i = 0; i < n; i++) {
      Point3 base = P(pm(rng) * 5, pm(rng) * 5, pm(rng) * 5);
      float size = i % 17 == 0 ? 6.0f : (i % 3 == 0 ? 0.05f : 0.6f);
      Point3 a = base;
      Point3 b = P(base.x + pm(rng) * size, base.y + pm(rng) * size, base.z + pm(rng) * size);
      Point3 d = P(base.x + pm(rng) * size, base.y + pm(rng) * size, base.z + pm(rng) * size);
      if (i % 29 == 0) d = b;                      // no area
      if (i % 31 == 0) b = P(base.x, base.y + size, base.z), d = P(base.x + size, base.y, base.z);
      c.list.push_back(record(a, b, d, i));
    }
    ASSERT_EQ(zalrtt_buildtree(&c), 1);
    int blocked = 0;
    const int rays = 3000;
    for (int r = 0; r < rays; r++) {
      Point3 o, dir = zalrtt_normalize(P(pm(rng), pm(rng), pm(rng)));
      if (r % 2 == 0) {
        const zalrtt_triangle &t = c.list[rng() % n];
        float u = unit(rng), v = unit(rng) * (1 - u);
        o = P(t.corner[0].x + u * (t.corner[1].x - t.corner[0].x) +
                  v * (t.corner[2].x - t.corner[0].x),
              t.corner[0].y + u * (t.corner[1].y - t.corner[0].y) +
                  v * (t.corner[2].y - t.corner[0].y),
              t.corner[0].z + u * (t.corner[1].z - t.corner[0].z) +
                  v * (t.corner[2].z - t.corner[0].z));
        c.shaded = t.index;
      } else {
        o = P(pm(rng) * 7, pm(rng) * 7, pm(rng) * 7);
        c.shaded = -1;
      }
      // Every fifth ray runs along an axis (components of exactly 0) from a
      // triangle's corner, on the planes of the tree's boxes.
      if (r % 5 == 0) {
        dir = P(0, 0, 0);
        (&dir.x)[r % 3] = r % 2 ? 1.0f : -1.0f;
        o = c.list[rng() % n].corner[r % 3];
        c.shaded = -1;
      }
      const float distance = r % 3 == 0 ? 10000 : unit(rng) * 8;
      const bool tree = zalrtt_ray_blocked(o, dir, distance, &c);
      ASSERT_EQ(tree, zalrtt_ray_blocked_plain(o, dir, distance, &c))
          << n << " triangles, ray " << r;
      blocked += tree;
    }
    // Both answers occur, so the comparison means something.
    if (n < 100) continue;
    EXPECT_GT(blocked, rays / 20) << n;
    EXPECT_LT(blocked, rays - rays / 20) << n;
  }
}

// Records whose boxes share a centre cannot be parted: two such clusters,
// far apart, end in leaves of up to eight records each, tested four at a
// time. Every record of a leaf must be tested, wherever it lies in the leaf,
// and a lane past the last record must never answer: each cluster holds one
// triangle pointing the other way, the only one that some rays meet, moved
// through every place in the list. Each record in turn is the shaded one.
TEST(TexbakeRays, EveryRecordOfALeafIsTested) {
  for (int copies : {1, 2, 4, 5, 7, 8, 9, 13}) {
    for (int odd = 0; odd < copies; odd++) {
      zalrtt_context c;
      for (float x : {0.0f, 50.0f})
        for (int i = 0; i < copies; i++) {
          // Both shapes span [-1, 1] in x and z around (x, 0, 0).
          const int index = (int)c.list.size();
          c.list.push_back(i == odd ? record(P(x - 1, 0, -1), P(x + 1, 0, -1), P(x, 0, 1), index)
                                    : record(P(x - 1, 0, 1), P(x + 1, 0, 1), P(x, 0, -1), index));
        }
      ASSERT_EQ(zalrtt_buildtree(&c), 1);
      for (int shaded = -1; shaded < (int)c.list.size(); shaded++) {
        c.shaded = shaded;
        for (float x : {0.0f, 50.0f})
          for (const Point3 o : {P(x + 0.8f, -1, -0.8f), P(x + 0.8f, 1, 0.8f), P(x, -1, 0)}) {
            const Point3 d = P(0, o.y < 0 ? 1.0f : -1.0f, 0);
            ASSERT_EQ(zalrtt_ray_blocked(o, d, 10, &c), zalrtt_ray_blocked_plain(o, d, 10, &c))
                << copies << " copies, the odd one at " << odd << ", shaded " << shaded << ", ray at " << o.x
                << " " << o.z;
          }
      }
      // Only the odd triangle lies under (0.8, -0.8).
      c.shaded = -1;
      EXPECT_TRUE(zalrtt_ray_blocked(P(50.8f, -1, -0.8f), P(0, 1, 0), 10, &c));
      c.shaded = copies + odd;
      EXPECT_FALSE(zalrtt_ray_blocked(P(50.8f, -1, -0.8f), P(0, 1, 0), 10, &c));
    }
  }
}
