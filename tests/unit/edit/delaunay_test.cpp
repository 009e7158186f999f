// Delaunay triangulation of selected vertices: small fixtures with exact
// triangles, the refusals, vertices of two objects, undo and redo; the
// triangles of points in general position against qhull's qdelaunay, and of
// degenerate point sets (twins, lines, circles) checked as a Delaunay
// triangulation; ties on a circle independent of the list's order.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "edit_fixtures.h"
#include "model/math/plane_predicates.h"
#include "quib/delaunay.h"
#include "quib/undo.h"
#include "random_seeds.h"

namespace {

using Triple = std::array<int, 3>;

// A triangle as its corners rotated so the smallest index comes first (the
// winding is kept).
Triple canonical(int a, int b, int c) {
  if (b < a && b < c) return {b, c, a};
  if (c < a && c < b) return {c, a, b};
  return {a, b, c};
}

// The triangles of the object as canonical triples of positions' indexes in
// `points` (matched exactly).
std::set<Triple> triangles_of(QBObject *o, const std::vector<Position> &points) {
  std::set<Triple> out;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    std::vector<int> idx;
    for (listitem *c = s->svlist; c; c = c->next) {
      Vertex *v = ((SVertex *)c->data)->vertex;
      Position p{v->x, v->y, v->z};
      idx.push_back((int)(std::find(points.begin(), points.end(), p) - points.begin()));
    }
    EXPECT_EQ(idx.size(), 3u);
    if (idx.size() == 3) out.insert(canonical(idx[0], idx[1], idx[2]));
  }
  return out;
}

// One object "points" of loose vertices, all selected in vertex mode.
QBObject *add_points(EditTest &t, QBWorld *world, const std::vector<Position> &points) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, "points");
  for (const Position &p : points) object_add_vertex(o, new_vertex_set(p[0], p[1], p[2]));
  object_add_child(world, o);
  SelectionTest::select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  qb_selection_select_vertexlist(o->geom.vertexlist);
  (void)t;
  return o;
}

}  // namespace

TEST_F(EditTest, DelaunayTable) {
  struct Case {
    const char *name;
    int axis;
    std::vector<Position> points;
    std::set<Triple> triangles;  // canonical, counter-clockwise seen from the plane's normal side
    const char *dialog;          // when refused
  } cases[] = {
      {"triangle with a point inside: three triangles at the inner point", 0,
       {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, 0}}, {{0, 1, 3}, {0, 3, 2}, {1, 2, 3}}, nullptr},
      {"four corners of a square lie on one circle", 0,
       {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {},
       "Unable to perform this function\nbecause one or more points are in the same position or plane"},
      {"a duplicate adds no triangle", 0,
       {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, 0}, {1, 1, 0}}, {{0, 1, 3}, {0, 3, 2}, {1, 2, 3}}, nullptr},
      {"all on one line", 0, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {},
       "Unable to perform this function\nbecause one or more points are in the same position or plane"},
      {"ZY plane: x is ignored", 1,
       {{5, 0, 0}, {-3, 0, 4}, {2, 4, 0}, {7, 1, 1}}, {{0, 1, 3}, {0, 3, 2}, {1, 2, 3}}, nullptr},
      {"XZ plane", 2,
       {{0, 9, 0}, {4, -2, 0}, {0, 3, 4}, {1, 0, 1}}, {{0, 1, 3}, {0, 3, 2}, {1, 2, 3}}, nullptr},
      {"three vertices are too few", 0, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {},
       "Please select 4 or more vertices."},
      {"axis 3 is refused", 3, {{0, 0, 0}, {4, 0, 0}, {0, 4, 0}, {1, 1, 0}}, {},
       "delaunay: the axis must be 0 (XY), 1 (ZY) or 2 (XZ)."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    edit_dialogs.clear();
    QBObject *o = add_points(*this, world, c.points);
    SceneSnapshot before = take_scene_snapshot();
    const int steps = undo_count;
    EXPECT_EQ(run_command({"delaunay", std::to_string(c.axis)}), "");
    if (c.dialog) {
      EXPECT_TRUE(said(edit_dialogs, c.dialog)) << (edit_dialogs.empty() ? "(none)" : edit_dialogs.back());
      EXPECT_EQ(undo_count, steps);
      EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
      continue;
    }
    EXPECT_TRUE(edit_dialogs.empty());
    ASSERT_EQ(undo_count, steps + 1);
    EXPECT_EQ(edit_undo_label, "create mesh");
    EXPECT_EQ(list_count(world->children), 1);
    EXPECT_EQ(o->geom.numvert, (int)c.points.size());
    EXPECT_EQ(triangles_of(o, c.points), c.triangles);
    // The new triangles are the selection (their corners, in vertex mode).
    listitem *chosen = qb_selection_get_vertices();
    EXPECT_EQ(list_count(chosen), (int)c.points.size() - (c.points.size() == 5 ? 1 : 0));
    list_free(&chosen);
    SceneSnapshot after = take_scene_snapshot();
    expect_undo_redo(before, after);
  }
}

TEST_F(EditTest, DelaunayOfTwoObjectsMakesANewObject) {
  QBObject *a = add_object("a", {{0, 0, 0}, {4, 0, 0}}, {});
  QBObject *b = add_object("b", {{0, 4, 0}, {1, 1, 0}}, {});
  SelectionTest::select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  qb_selection_select_vertexlist(a->geom.vertexlist);
  qb_selection_select_vertexlist(b->geom.vertexlist);
  SceneSnapshot before = take_scene_snapshot();
  selected_delaunay(0);
  EXPECT_TRUE(said(edit_dialogs,
                   "A new object containing copies of the selected vertices was created\nbecause all of the selected "
                   "vertices were not owned by the same object"));
  ASSERT_EQ(list_count(world->children), 3);
  QBObject *made = (QBObject *)list_get_item(world->children, 2);
  EXPECT_EQ(made->geom.numvert, 4);
  EXPECT_EQ(made->geom.numsurface, 3);
  EXPECT_EQ(a->geom.numsurface + b->geom.numsurface, 0);
  SceneSnapshot after = take_scene_snapshot();
  expect_undo_redo(before, after);
  UNDO();
  EXPECT_EQ(list_count(world->children), 2);
}

namespace {

// The triangles as sorted index triples, one each.
std::set<Triple> sorted_triples(const std::vector<int> &triangles) {
  std::set<Triple> out;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    Triple s{triangles[t], triangles[t + 1], triangles[t + 2]};
    std::sort(s.begin(), s.end());
    out.insert(s);
  }
  return out;
}

// qdelaunay's triangles of the points ("i": one line per facet, vertex
// indexes), through a file of the points.
std::set<Triple> qdelaunay_triples(const std::vector<double> &a, const std::vector<double> &b) {
  std::set<Triple> theirs;
  std::string input = "/tmp/quib_delaunay_" + std::to_string(::getpid()) + ".txt";
  FILE *f = std::fopen(input.c_str(), "w");
  EXPECT_TRUE(f);
  if (!f) return theirs;
  std::fprintf(f, "2\n%zu\n", a.size());
  for (size_t n = 0; n < a.size(); n++) std::fprintf(f, "%.17g %.17g\n", a[n], b[n]);
  std::fclose(f);
  FILE *p = popen(("qdelaunay i Qt < " + input).c_str(), "r");
  EXPECT_TRUE(p);
  int count = 0;
  if (p && std::fscanf(p, "%d", &count) == 1) {
    for (int k = 0; k < count; k++) {
      Triple s;
      if (std::fscanf(p, "%d %d %d", &s[0], &s[1], &s[2]) != 3) break;
      std::sort(s.begin(), s.end());
      theirs.insert(s);
    }
  }
  if (p) pclose(p);
  std::remove(input.c_str());
  return theirs;
}

// Twice the area of the convex hull of the points (monotone chain).
long double hull_area2(std::vector<std::array<double, 2>> p) {
  std::sort(p.begin(), p.end());
  p.erase(std::unique(p.begin(), p.end()), p.end());
  if (p.size() < 3) return 0;
  auto cross = [](const std::array<double, 2> &o, const std::array<double, 2> &a, const std::array<double, 2> &b) {
    return (long double)(a[0] - o[0]) * (b[1] - o[1]) - (long double)(a[1] - o[1]) * (b[0] - o[0]);
  };
  std::vector<std::array<double, 2>> h(2 * p.size());
  size_t k = 0;
  for (size_t i = 0; i < p.size(); i++) {
    while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) k--;
    h[k++] = p[i];
  }
  for (size_t i = p.size() - 1, lower = k + 1; i > 0; i--) {
    while (k >= lower && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0) k--;
    h[k++] = p[i - 1];
  }
  h.resize(k - 1);
  long double area = 0;
  for (size_t i = 0; i < h.size(); i++) {
    const auto &u = h[i], &w = h[(i + 1) % h.size()];
    area += (long double)u[0] * w[1] - (long double)u[1] * w[0];
  }
  return area;
}

// What makes the triangles a Delaunay triangulation of the points (a, b)
// as given: every triangle counter-clockwise with no point strictly inside
// its circle (exact tests), together covering the points' hull, and of
// points at one place exactly the first in the list used. (ox, oy), a place
// near the points, keeps the hull's area exact far from the origin.
void expect_delaunay(const std::vector<double> &a, const std::vector<double> &b, const std::vector<int> &triangles,
                     double ox = 0, double oy = 0) {
  std::vector<std::array<double, 2>> p, near;
  for (size_t i = 0; i < a.size(); i++) p.push_back({a[i], b[i]}), near.push_back({a[i] - ox, b[i] - oy});
  long double area = 0;
  for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
    const double *u = p[(size_t)triangles[t]].data(), *v = p[(size_t)triangles[t + 1]].data(),
                 *w = p[(size_t)triangles[t + 2]].data();
    ASSERT_GT(orient_2d(u, v, w), 0) << "triangle " << t / 3 << " turns clockwise or is flat";
    area += ((long double)v[0] - u[0]) * ((long double)w[1] - u[1]) -
            ((long double)v[1] - u[1]) * ((long double)w[0] - u[0]);
    for (size_t i = 0; i < p.size(); i++)
      ASSERT_LE(in_circle_2d(u, v, w, p[i].data(), 0), 0) << "point " << i << " inside triangle " << t / 3;
  }
  const long double hull = hull_area2(near);
  EXPECT_LE(std::fabs((double)(area - hull)), 1e-9 * (double)hull) << "the triangles do not cover the hull";
  std::vector<bool> used(p.size(), false);
  for (int v : triangles) used[(size_t)v] = true;
  for (size_t i = 0; i < p.size(); i++) {
    size_t first = (size_t)(std::find(p.begin(), p.end(), p[i]) - p.begin());
    EXPECT_EQ(used[i], first == i) << "point " << i << (first == i ? " left out" : " used beside an earlier twin");
  }
}

}  // namespace

TEST(DelaunayTriangles, MatchQdelaunayOnPointsInGeneralPosition) {
  // Jittered grid points (well spaced) and points scattered uniformly; more
  // seeds with QUIB_DELAUNAY_SEEDS.
  const char *more = std::getenv("QUIB_DELAUNAY_SEEDS");
  const unsigned seeds = more ? (unsigned)std::atoi(more) : 3u;
  for (unsigned seed = first_seed(); seed < first_seed() + seeds; seed++) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::vector<std::pair<std::vector<double>, std::vector<double>>> sets(2);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3), spread(-50, 50);
    for (int i = 0; i < 12; i++)
      for (int j = 0; j < 10; j++) {
        sets[0].first.push_back(i + jitter(rng));
        sets[0].second.push_back(j + jitter(rng));
      }
    for (int i = 0; i < 3000; i++) {
      sets[1].first.push_back(spread(rng));
      sets[1].second.push_back(spread(rng));
    }
    for (auto &[a, b] : sets) {
      std::vector<int> ours;
      const char *message = nullptr;
      ASSERT_EQ(delaunay_triangles(a, b, &ours, &message), 1);
      std::set<Triple> mine = sorted_triples(ours);
      EXPECT_EQ(mine.size(), ours.size() / 3);
      EXPECT_EQ(mine, qdelaunay_triples(a, b));
      // Every triangle turns counter-clockwise in the plane.
      for (size_t t = 0; t < ours.size(); t += 3) {
        const int i = ours[t], j = ours[t + 1], k = ours[t + 2];
        EXPECT_GT((a[j] - a[i]) * (b[k] - b[i]) - (b[j] - b[i]) * (a[k] - a[i]), 0);
      }
    }
  }
}

TEST(DelaunayTriangles, DegeneratePointSetsGiveADelaunayTriangulation) {
  struct Case {
    const char *name;
    std::vector<double> a, b;
  } cases[] = {
      // Three points a few millionths apart and four more (the old hull
      // refused them: their lifted volumes fell within its tolerance).
      {"points millionths apart",
       {-0.23254933999999999, -0.42785456799999999, -0.53140783300000005, -0.53140771399999998,
        -0.53140795200000002, -0.5, -0.5},
       {1.2829320399999999, 1.38648558, 1.2829318000000001, 1.2829320399999999, 1.2829321600000001, 0.5, -0.5}},
      {"points a rounding step apart",
       {-0.177854538, -0.884961128, -0.531407833, -0.177854538, -0.177854538, -0.531407833, 0.5, -0.5},
       {1.63648558, 0.929378629, 1.2829318, 0.92937851, 0.92937839, 0.575825214, 0.5, 0.5}},
      {"a square grid (every cell on one circle)", {}, {}},
      {"a regular dodecagon and its centre", {}, {}},
      {"two columns of points and a twin", {0, 0, 0, 0, 1, 1, 1, 0.5, 0}, {0, 1, 2, 3, 0, 1, 2, 1.5, 2}},
      // Four points rounded off one circle and one beside them: scaled
      // before they were triangulated, the points crossed the circle.
      {"points rounded off one circle",
       {0.25, 0.091909453580852091, 0.056887668399001848, -0.038716906605310943, -0.098812847348345001},
       {0, -0.039403709755163857, -0.082242283432095969, 0.092200873872841524, -0.015362981446082339}},
  };
  for (int j = 0; j < 5; j++)
    for (int i = 0; i < 6; i++) cases[2].a.push_back(0.1 * i), cases[2].b.push_back(0.1 * j);
  for (int k = 0; k < 12; k++)
    cases[3].a.push_back(3 * std::cos(k * M_PI / 6)), cases[3].b.push_back(3 * std::sin(k * M_PI / 6));
  cases[3].a.push_back(0), cases[3].b.push_back(0);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> triangles;
    const char *message = nullptr;
    ASSERT_EQ(delaunay_triangles(c.a, c.b, &triangles, &message), 1) << (message ? message : "");
    expect_delaunay(c.a, c.b, triangles);
  }
  // Random clouds on a small integer lattice: twins, lines and circles
  // everywhere.
  for (unsigned seed = 1; seed <= 40; seed++) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::vector<double> a, b;
    const int n = 8 + (int)(rng() % 120);
    for (int i = 0; i < n; i++) a.push_back((double)(rng() % 7)), b.push_back((double)(rng() % 7));
    std::vector<int> triangles;
    const char *message = nullptr;
    if (delaunay_triangles(a, b, &triangles, &message) == 1) expect_delaunay(a, b, triangles);
  }
}

// Where points share a circle the triangles follow from the places alone:
// in any order of the list, a grid's cells are all cut the same way.
TEST(DelaunayTriangles, TiesOnACircleDependOnThePlacesAlone) {
  std::vector<std::array<double, 2>> grid;
  for (int j = 0; j < 7; j++)
    for (int i = 0; i < 7; i++) grid.push_back({0.5 * i, 0.5 * j});
  std::mt19937 rng(3);
  std::set<std::array<std::array<double, 2>, 3>> first;
  for (int round = 0; round < 5; round++) {
    std::shuffle(grid.begin(), grid.end(), rng);
    std::vector<double> a, b;
    for (const auto &p : grid) a.push_back(p[0]), b.push_back(p[1]);
    std::vector<int> triangles;
    const char *message = nullptr;
    ASSERT_EQ(delaunay_triangles(a, b, &triangles, &message), 1);
    ASSERT_EQ(triangles.size(), 3u * 2 * 36);
    std::set<std::array<std::array<double, 2>, 3>> places;
    for (size_t t = 0; t < triangles.size(); t += 3) {
      std::array<std::array<double, 2>, 3> corners;
      for (int k = 0; k < 3; k++) corners[(size_t)k] = grid[(size_t)triangles[t + (size_t)k]];
      std::sort(corners.begin(), corners.end());
      places.insert(corners);
      // Each cell's diagonal runs from its lower right to its upper left.
      const double x0 = corners[0][0], y0 = std::min({corners[0][1], corners[1][1], corners[2][1]});
      EXPECT_TRUE(std::find(corners.begin(), corners.end(), std::array<double, 2>{x0 + 0.5, y0}) != corners.end() &&
                  std::find(corners.begin(), corners.end(), std::array<double, 2>{x0, y0 + 0.5}) != corners.end());
    }
    if (round == 0)
      first = places;
    else
      EXPECT_EQ(places, first);
  }
}

// Random point sets of every kind the command meets: scattered, with twins,
// with runs along a line (rounded, so nearly collinear), on a coarse grid,
// far from the origin, stretched thin. Each gives a Delaunay triangulation
// of the points as given; scattered, far and thin sets give qdelaunay's
// triangles (far sets moved back near the origin for qdelaunay, exactly).
// More sets with QUIB_DELAUNAY_SEEDS (times ten).
TEST(DelaunayTriangles, RandomPointSetsOfEveryKind) {
  const char *more = std::getenv("QUIB_DELAUNAY_SEEDS");
  const unsigned seeds = more ? 10 * (unsigned)std::atoi(more) : 36u;
  for (unsigned seed = first_seed(); seed < first_seed() + seeds; seed++) {
    std::mt19937 rng(seed);
    enum { kScattered, kTwins, kLine, kGrid, kFar, kThin, kKinds };
    const int kind = (int)(seed % kKinds);
    SCOPED_TRACE(testing::Message() << "seed " << seed << " kind " << kind);
    std::vector<double> a, b;
    const int n = 8 + (int)(rng() % 300);
    std::uniform_real_distribution<double> u(-1, 1);
    const double far = kind == kFar ? std::ldexp(1.0, 10 + (int)(rng() % 14)) : 0;
    for (int i = 0; i < n; i++) {
      double x = u(rng), y = u(rng);
      if (kind == kTwins && i > 0 && rng() % 3 == 0) {
        const size_t j = rng() % a.size();
        x = a[j], y = b[j];
      } else if (kind == kLine && rng() % 2) {
        const double t = u(rng);
        x = 0.3 + t * 0.7, y = -0.2 + t * 0.4;
      } else if (kind == kGrid) {
        x = (double)(rng() % 9) * 0.125, y = (double)(rng() % 9) * 0.125;
      } else if (kind == kFar) {
        x += far, y += far / 2;
      } else if (kind == kThin) {
        x = (float)(x * 1e3), y = (float)(y * 1e-3);
      }
      a.push_back(x), b.push_back(y);
    }
    std::vector<int> triangles;
    const char *message = nullptr;
    ASSERT_EQ(delaunay_triangles(a, b, &triangles, &message), 1) << (message ? message : "");
    expect_delaunay(a, b, triangles, far, far / 2);
    if (kind == kScattered || kind == kFar || kind == kThin) {
      std::vector<double> near_a = a, near_b = b;
      for (double &x : near_a) x -= far;
      for (double &y : near_b) y -= far / 2;
      EXPECT_EQ(sorted_triples(triangles), qdelaunay_triples(near_a, near_b));
    }
  }
}
