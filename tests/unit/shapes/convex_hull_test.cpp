// The convex hull of selected vertices: a table of selections through the
// command, the 2D scan, coordinates past the 32-bit range, memory running
// out, the hull checks, the builder against the plain algorithm on awkward
// points, and random points against qhull's qconvex.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>

#include "convex_hull_reference.h"
#include "edit_fixtures.h"
#include "quib/convex_hull.h"
#include "quib/undo.h"
#include "shapes/convex_hull.h"
#include "solid_measures.h"

namespace {

// One object "points" of loose vertices, all selected in vertex mode.
QBObject *select_points(QBWorld *world, const std::vector<Position> &points) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, "points");
  for (const Position &p : points) object_add_vertex(o, new_vertex_set(p[0], p[1], p[2]));
  object_add_child(world, o);
  SelectionTest::select_mode_raw_and_clear(SELECT_MODE_VERTEX);
  qb_selection_select_vertexlist(o->geom.vertexlist);
  return o;
}

std::vector<Position> cube_corners() {
  std::vector<Position> c;
  for (int i = 0; i < 8; i++) c.push_back({(float)(i & 1), (float)((i >> 1) & 1), (float)((i >> 2) & 1)});
  return c;
}

// Each surface's corners turn outward: every other vertex is on or behind it.
bool faces_outward(QBObject *o) {
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    std::vector<Vertex *> c = corner_vertices((Surface *)l->data);
    double u[3] = {(double)c[1]->x - c[0]->x, (double)c[1]->y - c[0]->y, (double)c[1]->z - c[0]->z};
    double v[3] = {(double)c[2]->x - c[0]->x, (double)c[2]->y - c[0]->y, (double)c[2]->z - c[0]->z};
    double n[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0]};
    for (listitem *k = o->geom.vertexlist; k; k = k->next) {
      Vertex *w = (Vertex *)k->data;
      double d = n[0] * (w->x - c[0]->x) + n[1] * (w->y - c[0]->y) + n[2] * (w->z - c[0]->z);
      // Positions are floats: allow their rounding.
      if (d > 1e-6 * std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2])) return false;
    }
  }
  return true;
}

}  // namespace

TEST_F(EditTest, ConvexHullTable) {
  std::vector<Position> with_inner = {{0.5f, 0.5f, 0.5f}, {0.4f, 0.5f, 0.6f}, {0.45f, 0.3f, 0.5f}, {0.5f, 0.6f, 0.3f}};
  for (const Position &p : cube_corners()) with_inner.push_back(p);
  with_inner.push_back({0.25f, 0.75f, 0.5f});
  struct Case {
    const char *name;
    std::vector<Position> points;
    int surfaces, vertices;  // of the new object; surfaces 0: no object
    double volume;
    const char *object_name, *undo, *dialog;
  } cases[] = {
      {"tetrahedron", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 4, 4, 1.0 / 6, "convexhull", "convex hull", ""},
      {"cube corners", cube_corners(), 12, 8, 1, "convexhull", "convex hull", ""},
      // The first four make the first hull and end up inside the cube.
      {"inner points", with_inner, 12, 8, 1, "convexhull", "convex hull", ""},
      {"coplanar square with border and inner points",
       {{0, 0, 2}, {1, 0, 2}, {1, 1, 2}, {0, 1, 2}, {0.5f, 0, 2}, {0.5f, 0.5f, 2}, {0, 0.25f, 2}},
       1, 4, 0, "", "convex hull 2D", ""},
      {"coplanar at 45 degrees to two axes", {{0, 0, 0}, {1, 1, 0}, {0, 0, 1}, {1, 1, 1}}, 0, 0, 0, "", "", ""},
      {"two points", {{0, 0, 0}, {1, 0, 0}}, 0, 0, 0, "", "", "Select 3 or more points to make a surface from"},
      {"all in one place", {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, 0, 0, 0, "", "",
       "Convex hull failed\nThis may be because there's more than one vertex at the same position\nIf the points "
       "are in different objects, merge them together and optimize the vertices\nbefore selecting this function."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    select_points(world, c.points);
    edit_dialogs.clear();
    edit_undo_label = "";
    const SceneSnapshot before = take_scene_snapshot();
    selected_make_convex_hull();
    EXPECT_EQ(edit_dialogs, c.dialog[0] ? std::vector<std::string>{c.dialog} : std::vector<std::string>{});
    EXPECT_EQ(edit_undo_label, c.undo);
    if (c.surfaces == 0) {
      EXPECT_EQ(world->numchildren, 1);
      EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
      continue;
    }
    ASSERT_EQ(world->numchildren, 2);
    QBObject *h = (QBObject *)world->children->next->data;
    EXPECT_STREQ(h->name, c.object_name);
    EXPECT_EQ(h->geom.numsurface, c.surfaces);
    EXPECT_EQ(h->geom.numvert, c.vertices);
    if (c.surfaces > 1) {
      EXPECT_NEAR(enclosed_volume(h), c.volume, 1e-6);
      EXPECT_TRUE(faces_outward(h));
      for (listitem *l = h->geom.surfacelist; l; l = l->next) EXPECT_EQ(((Surface *)l->data)->numvert, 3);
    }
    const SceneSnapshot after = take_scene_snapshot();
    expect_undo_redo(before, after);
  }
  clear_world();
}

TEST_F(EditTest, ConvexHullAfterAFailureUsesOnlyItsOwnPoints) {
  clear_world();
  select_points(world, {{2, 2, 2}, {2, 2, 2}, {2, 2, 2}, {2, 2, 2}});
  selected_make_convex_hull();
  ASSERT_EQ(edit_dialogs.size(), 1u);
  clear_world();
  select_points(world, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}});
  selected_make_convex_hull();
  ASSERT_EQ(world->numchildren, 2);
  QBObject *h = (QBObject *)world->children->next->data;
  EXPECT_EQ(h->geom.numvert, 4);
  EXPECT_EQ(positions(h), (std::vector<Position>{{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {1, 0, 0}}));
  clear_world();
}

TEST(ConvexHull2d, ScanTable) {
  struct Case {
    const char *name;
    std::vector<HullPoint2> points;
    std::vector<int> hull;
  } cases[] = {
      {"triangle", {{0, 0}, {2, 0}, {1, 1}}, {0, 1, 2}},
      {"point below the line of the others", {{0, 0}, {1, -1}, {2, 0}}, {0, 1, 2}},
      // Lowest first coordinate, highest second among those, comes first.
      {"square with border and inner points", {{1, 1}, {0, 0}, {1, 0}, {0, 1}, {0.5f, 0}, {0.5f, 0.5f}, {1, 0.5f}},
       {3, 1, 2, 0}},
      {"repeated corner", {{0, 0}, {2, 0}, {0, 0}, {1, 2}}, {0, 1, 3}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(convex_hull_2d_order(c.points), c.hull);
  }
}

TEST(ConvexHull3d, CoordinatesPastThe32BitRange) {
  // 30000 model units are 3e9 on the grid: the volumes wrap in 32 bits and
  // the coordinates themselves do not fit; the hull must still be the cube.
  for (float size : {100.0f, 30000.0f}) {
    SCOPED_TRACE(size);
    std::vector<HullPoint> points;
    for (const Position &p : cube_corners()) points.push_back(convex_hull_grid_point({p[0] * size, p[1] * size, p[2] * size}));
    points.push_back(convex_hull_grid_point({size / 2, size / 3, size / 4}));  // inside
    std::vector<HullTriangle> faces;
    ASSERT_EQ(convex_hull_3d(points, &faces), 1);
    EXPECT_EQ(faces.size(), 12u);
    for (const HullTriangle &f : faces)
      for (int i : f) EXPECT_NE(i, 8);
    EXPECT_TRUE(convex_hull_checks(points, faces, false));
  }
  // The volume sign is exact while the 64-bit product holds, and agrees with
  // the double beyond.
  const HullPoint a{0, 0, 0}, b{3000000000, 0, 0}, c{0, 3000000000, 0};
  EXPECT_EQ(convex_hull_volume_sign(a, b, c, {1, 1, 1}), 1);  // the face turns towards +z: seen
  EXPECT_EQ(convex_hull_volume_sign(a, b, c, {1, 1, -1}), -1);
  EXPECT_EQ(convex_hull_volume_sign(a, b, c, {5, 7, 0}), 0);
}

// Inputs where following the faces a point sees could part from testing
// every face: points on the hull's faces and edges and inside, repeated
// points, points in the plane of a face beyond it, near-coplanar points,
// and coordinates so far apart that the volume test rounds (there the
// builder must notice and test every face). Each must give the plain
// algorithm's faces in its order, with and without following.
TEST(ConvexHull3d, SameFacesInTheSameOrderAsThePlainAlgorithm) {
  std::mt19937 rng(21);
  auto shuffled = [&](std::vector<HullPoint> v) {
    std::shuffle(v.begin(), v.end(), rng);
    return v;
  };
  // All points of a lattice cube: corners, edges, faces and inside.
  auto lattice = [](int steps, int64_t spacing, int64_t offset) {
    std::vector<HullPoint> v;
    for (int i = 0; i <= steps; i++)
      for (int j = 0; j <= steps; j++)
        for (int k = 0; k <= steps; k++) v.push_back({offset + i * spacing, offset + j * spacing, offset + k * spacing});
    return v;
  };
  auto ball = [&](int count, float radius) {
    std::uniform_real_distribution<float> c(-1, 1);
    std::vector<HullPoint> v;
    while ((int)v.size() < count) {
      Point3 q = {c(rng), c(rng), c(rng)};
      if (q.x * q.x + q.y * q.y + q.z * q.z <= 1) v.push_back(convex_hull_grid_point({q.x * radius, q.y * radius, q.z * radius}));
    }
    return v;
  };
  std::vector<HullPoint> repeated;
  for (const HullPoint &q : ball(60, 1))
    for (int k = 0; k < 3; k++) repeated.push_back(q);
  // A tetrahedron whose base plane holds points beyond the base, and a
  // plane through three corners holding more.
  std::vector<HullPoint> beyond = {{0, 0, 0}, {40000, 0, 0}, {0, 40000, 0}, {0, 0, 40000}};
  for (int i = -1; i <= 2; i++)
    for (int j = -1; j <= 2; j++) {
      beyond.push_back({i * 20000, j * 20000, 0});
      beyond.push_back({i * 20000, j * 20000, 40000 - (i + j) * 20000});
    }
  // Points on a sphere, rounded to the grid: many nearly coplanar.
  std::vector<HullPoint> sphere;
  for (int i = 0; i < 300; i++) {
    const double z = 1 - 2 * (i + 0.5) / 300, r = std::sqrt(1 - z * z), a = i * 2.39996;
    sphere.push_back(convex_hull_grid_point({(float)(r * std::cos(a)), (float)(r * std::sin(a)), (float)z}));
  }
  struct Case {
    const char *name;
    std::vector<HullPoint> points;
    bool on_every_face;  // the builder finds it must test every face
  } cases[] = {
      {"random points in a ball", ball(400, 1), false},
      {"lattice cube", shuffled(lattice(4, 25000, 0)), false},
      {"lattice cube in list order", lattice(3, 30000, -40000), false},
      {"every point three times", shuffled(repeated), false},
      {"points in the planes of faces, beyond them", beyond, false},
      {"sphere rounded to the grid", shuffled(sphere), false},
      {"lattice where the volume test rounds", shuffled(lattice(4, 123457, 98765432)), true},
      // Centroids of its faces and midpoints of some edges (one twice): the
      // volume test rounds the wrong way both near and far from the faces
      // a point sees.
      {"points on the faces and edges of a large tetrahedron",
       {{-96023388, -30862464, -72868119}, {-17502297, -34179168, -11940993}, {-79119888, -96278496, -90169143},
        {65228160, -16085289, 86562603}, {-64215191, -53773376, -58326085}, {-16099175, -27042307, 584497},
        {-36638372, -47742083, -25491553}, {-10464675, -48847651, -5182511}, {-56762842, -32520816, -42404556},
        {-56762842, -32520816, -42404556}, {-87571638, -63570480, -81518631}, {-48311092, -65228832, -51055068}},
       true},
      {"coordinates too far apart", shuffled(lattice(2, int64_t(1) << 30, 0)), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<HullTriangle> expected;
    ASSERT_EQ(hull_reference::Hull(c.points).run(&expected), 1);
    // Where the volume test rounds, its hull need not even be convex.
    if (!c.on_every_face) {
      EXPECT_TRUE(convex_hull_checks(c.points, expected, false));
    }
    for (bool every_face : {false, true}) {
      SCOPED_TRACE(every_face ? "testing every face" : "following seen faces");
      convex_hull_test_every_face = every_face;
      const size_t runs = convex_hull_runs_on_every_face;
      std::vector<HullTriangle> faces;
      EXPECT_EQ(convex_hull_3d(c.points, &faces), 1);
      convex_hull_test_every_face = false;
      EXPECT_EQ(faces, expected);
      if (!every_face) {
        EXPECT_EQ(convex_hull_runs_on_every_face - runs, c.on_every_face ? 1u : 0u);
      }
    }
  }
  // Failures: both give none.
  for (const std::vector<HullPoint> &points : std::vector<std::vector<HullPoint>>{
           {{0, 0, 0}, {1, 1, 1}, {2, 2, 2}, {5, 5, 5}}, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {3, 7, 0}, {9, 9, 0}}}) {
    std::vector<HullTriangle> faces, expected;
    EXPECT_EQ(hull_reference::Hull(points).run(&expected), 0);
    EXPECT_EQ(convex_hull_3d(points, &faces), 0);
  }
}

TEST_F(EditTest, ConvexHullOutOfMemoryChangesNothing) {
  clear_world();
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> coordinate(-1, 1);
  std::vector<Position> points;
  for (int i = 0; i < 200; i++) points.push_back({coordinate(rng), coordinate(rng), coordinate(rng)});
  select_points(world, points);
  const SceneSnapshot before = take_scene_snapshot();
  const size_t saved = convex_hull_record_limit;
  convex_hull_record_limit = 300;
  selected_make_convex_hull();
  convex_hull_record_limit = saved;
  ASSERT_EQ(edit_dialogs.size(), 1u);
  EXPECT_NE(edit_dialogs[0].find("memory"), std::string::npos);
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  EXPECT_EQ(edit_undo_label, "");
  // The program goes on: the same selection now makes its hull.
  selected_make_convex_hull();
  EXPECT_EQ(world->numchildren, 2);
  EXPECT_EQ(edit_undo_label, "convex hull");
  clear_world();
}

TEST(ConvexHull3d, ChecksFindAFaceTurnedTheWrongWay) {
  std::vector<HullPoint> points;
  for (const Position &p : cube_corners()) points.push_back(convex_hull_grid_point({p[0], p[1], p[2]}));
  std::vector<HullTriangle> faces;
  ASSERT_EQ(convex_hull_3d(points, &faces), 1);
  EXPECT_TRUE(convex_hull_checks(points, faces, true));
  std::swap(faces[3][1], faces[3][2]);
  EXPECT_FALSE(convex_hull_checks(points, faces, false));
  faces.pop_back();
  EXPECT_FALSE(convex_hull_checks(points, faces, false));
}

TEST_F(EditTest, ConvexHullMatchesQconvex) {
  for (unsigned seed : {11u, 12u, 13u}) {
    SCOPED_TRACE(seed);
    clear_world();
    std::mt19937 rng(seed);
    std::uniform_real_distribution<float> coordinate(-1, 1);
    std::vector<Position> points;
    while (points.size() < 300) {
      Position p{coordinate(rng), coordinate(rng), coordinate(rng)};
      if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] <= 1) points.push_back(p);
    }
    select_points(world, points);
    selected_make_convex_hull();
    ASSERT_EQ(world->numchildren, 2);
    QBObject *h = (QBObject *)world->children->next->data;
    // qconvex on the same points rounded to 1e-5 as the hull rounds them.
    std::string input = "/tmp/quib_hull_" + std::to_string(::getpid()) + ".txt";
    FILE *f = std::fopen(input.c_str(), "w");
    ASSERT_TRUE(f);
    std::fprintf(f, "3\n%zu\n", points.size());
    for (const Position &p : points) {
      HullPoint g = convex_hull_grid_point({p[0], p[1], p[2]});
      std::fprintf(f, "%.5f %.5f %.5f\n", g[0] / 1e5, g[1] / 1e5, g[2] / 1e5);
    }
    std::fclose(f);
    FILE *q = popen(("qconvex Qt FA < " + input + " 2>&1").c_str(), "r");
    ASSERT_TRUE(q);
    int facets = -1;
    double area = -1, volume = -1;
    char line[512];
    while (std::fgets(line, sizeof line, q)) {
      std::sscanf(line, " Number of facets: %d", &facets);
      // "Total" when exact, "Approximate" after merging.
      std::sscanf(line, " Total facet area: %lf", &area);
      std::sscanf(line, " Total volume: %lf", &volume);
      std::sscanf(line, " Approximate facet area: %lf", &area);
      std::sscanf(line, " Approximate volume: %lf", &volume);
    }
    pclose(q);
    std::remove(input.c_str());
    EXPECT_EQ(h->geom.numsurface, facets);
    EXPECT_NEAR(surface_area(h), area, 1e-4 * area);
    EXPECT_NEAR(enclosed_volume(h), volume, 1e-4 * volume);
    EXPECT_TRUE(faces_outward(h));
  }
  clear_world();
}
