// Delaunay triangulation of selected vertices: small fixtures with exact
// triangles, the refusals, vertices of two objects, undo and redo, and the
// triangles of scattered points against qhull's qdelaunay.
#include <array>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <unistd.h>

#include "edit_fixtures.h"
#include "quib/delaunay.h"
#include "quib/undo.h"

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

TEST_F(EditTest, DelaunayMatchesQdelaunayOnScatteredPoints) {
  // Jittered grid points: well spaced, in general position.
  for (unsigned seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    std::vector<double> a, b;
    for (int i = 0; i < 12; i++)
      for (int j = 0; j < 10; j++) {
        a.push_back(i + jitter(rng));
        b.push_back(j + jitter(rng));
      }
    std::vector<int> ours;
    const char *message = nullptr;
    ASSERT_EQ(delaunay_triangles(a, b, &ours, &message), 1);
    std::set<Triple> mine;
    for (size_t t = 0; t < ours.size(); t += 3) {
      std::array<int, 3> s{ours[t], ours[t + 1], ours[t + 2]};
      std::sort(s.begin(), s.end());
      mine.insert(s);
    }
    // qdelaunay's triangles ("i": one line per facet, vertex indexes).
    std::string input = "/tmp/quib_delaunay_" + std::to_string(::getpid()) + ".txt";
    FILE *f = std::fopen(input.c_str(), "w");
    ASSERT_TRUE(f);
    std::fprintf(f, "2\n%zu\n", a.size());
    for (size_t n = 0; n < a.size(); n++) std::fprintf(f, "%.17g %.17g\n", a[n], b[n]);
    std::fclose(f);
    FILE *p = popen(("qdelaunay i Qt < " + input).c_str(), "r");
    ASSERT_TRUE(p);
    std::set<Triple> theirs;
    int count = 0;
    ASSERT_EQ(std::fscanf(p, "%d", &count), 1);
    for (int k = 0; k < count; k++) {
      std::array<int, 3> s;
      ASSERT_EQ(std::fscanf(p, "%d %d %d", &s[0], &s[1], &s[2]), 3);
      std::sort(s.begin(), s.end());
      theirs.insert(s);
    }
    pclose(p);
    std::remove(input.c_str());
    EXPECT_EQ(mine.size(), ours.size() / 3);
    EXPECT_EQ(mine, theirs);
    // Every triangle turns counter-clockwise in the plane.
    for (size_t t = 0; t < ours.size(); t += 3) {
      const int i = ours[t], j = ours[t + 1], k = ours[t + 2];
      EXPECT_GT((a[j] - a[i]) * (b[k] - b[i]) - (b[j] - b[i]) * (a[k] - a[i]), 0);
    }
  }
}

// Three points a few millionths apart and four more: a lifted point lies
// within the volume tolerance of some faces and not of others, so the faces
// it sees leave no closed horizon. The hull is refused instead of walking
// a cone edge that has only one face.
TEST(DelaunayHull, InconsistentHorizonIsNoHull) {
  const std::vector<double> a = {-0.23254933999999999, -0.42785456799999999, -0.53140783300000005,
                                 -0.53140771399999998, -0.53140795200000002, -0.5, -0.5};
  const std::vector<double> b = {1.2829320399999999, 1.38648558, 1.2829318000000001, 1.2829320399999999,
                                 1.2829321600000001, 0.5, -0.5};
  std::vector<int> triangles;
  const char *message = nullptr;
  EXPECT_EQ(delaunay_triangles(a, b, &triangles, &message), 0);
  ASSERT_NE(message, nullptr);
  EXPECT_NE(std::string(message).find("same position or plane"), std::string::npos);
}

// Points a rounding step apart (found by the random undo walk): the hull
// either comes out or is refused with its message, never a crash.
TEST(DelaunayTriangles, NearlyCoincidentPointsDoNotBreakTheHull) {
  std::vector<double> a = {-0.177854538, -0.884961128, -0.531407833, -0.177854538,
                           -0.177854538, -0.531407833, 0.5, -0.5};
  std::vector<double> b = {1.63648558, 0.929378629, 1.2829318, 0.92937851, 0.92937839, 0.575825214, 0.5, 0.5};
  std::vector<int> triangles;
  const char *message = nullptr;
  int made = delaunay_triangles(a, b, &triangles, &message);
  if (made == 1) {
    EXPECT_FALSE(triangles.empty());
  } else {
    EXPECT_EQ(made, 0);
    EXPECT_NE(message, nullptr);
  }
}
