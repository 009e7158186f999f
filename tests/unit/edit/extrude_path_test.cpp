// Extrusion along a path: the rings of the new object (counts, mitre and end
// positions) for open, straight and closed paths, profiles that give no
// turning axis, the refusals, and undo.
#include <cmath>

#include "edit_fixtures.h"
#include "quib/extrude_path.h"
#include "quib/undo.h"

namespace {

// The newest child of the world (the sweep's result goes last).
QBObject *newest(QBWorld *world) { return (QBObject *)list_get_item(world->children, list_count(world->children) - 1); }

// Ring k of the result (its vertices k m .. k m + m - 1).
std::vector<Position> ring(QBObject *o, int k, int m) {
  std::vector<Position> out;
  int i = 0;
  // With m = 4, ring 1 is vertices 4 to 7. This relies on the sweep adding its vertices ring by
  // ring.
  for (listitem *l = o->geom.vertexlist; l; l = l->next, i++)
    if (i >= k * m && i < (k + 1) * m) {
      Vertex *v = (Vertex *)l->data;
      out.push_back({v->x, v->y, v->z});
    }
  // Sorted by x, then y, then z, so a comparison does not depend on where a ring starts or which
  // way it runs. The collinear test also needs this to find the ends of its rings.
  std::sort(out.begin(), out.end());
  return out;
}

// An object of the world with one surface through all the points in order.
QBObject *add_single(QBWorld *world, const char *name, const std::vector<Position> &points, int type) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, name);
  Surface *s = new_surface();
  surface_set_type(s, type);
  for (const Position &p : points) {
    Vertex *v = new_vertex_set(p[0], p[1], p[2]);
    // The vertex goes into the object's list as well as the surface's corners; a surface only
    // refers to vertices that its object holds.
    object_add_vertex(o, v);
    surface_add_vertex(s, v, 0, 0);
  }
  object_add_surface(o, s);
  object_add_child(world, o);
  // The surface was built by hand, so its normals are calculated here before the sweep uses the
  // profile.
  object_calc_normals_force(o);
  return o;
}

struct PathCase {
  const char *name;
  std::vector<Position> profile;
  int profile_type;
  std::vector<Position> path;
  int path_type;
  // One ring for each path point, and one quad for each profile edge between neighbouring rings. A
  // square along three points gives 2 x 4 = 8; an open two-point profile has one edge and gives 2
  // x 1 = 2. A closed path gets no quads from its last ring back to its first, so four points give
  // 3 x 4 = 12.
  int rings, surfaces;
  // Left empty, only the counts are checked.
  std::vector<std::vector<Position>> expected;  // sorted rings, from ring 0 (when given)
};

}  // namespace

TEST_F(EditTest, ExtrudeAlongPathTable) {
  // A unit square round the origin in the plane z = 0. At the bend of the L, from +z to +x at (0,
  // 0, 2), its points slide along z onto the plane z = 2 - x: x = -0.5 lands at 2.5 and x = 0.5 at
  // 1.5. The last ring then stands upright in x = 2. In the straight case each ring is the profile
  // moved by its path point less the first one, so z = 5 becomes 5, 6, 7 and 9.
  const std::vector<Position> square = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  const PathCase cases[] = {
      {"square along an L: start, mitre in the halving plane, end",
       square, SURFACE_POLYGON, {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}}, SURFACE_LINE, 3, 8,
       {{{-0.5f, -0.5f, 0}, {-0.5f, 0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}},
        {{-0.5f, -0.5f, 2.5f}, {-0.5f, 0.5f, 2.5f}, {0.5f, -0.5f, 1.5f}, {0.5f, 0.5f, 1.5f}},
        {{2, -0.5f, 1.5f}, {2, -0.5f, 2.5f}, {2, 0.5f, 1.5f}, {2, 0.5f, 2.5f}}}},
      {"straight path of four points, profile away from the path: copies moved",
       {{4.5f, 4.5f, 5}, {5.5f, 4.5f, 5}, {5.5f, 5.5f, 5}, {4.5f, 5.5f, 5}}, SURFACE_POLYGON,
       {{0, 0, 0}, {0, 0, 1}, {0, 0, 2}, {0, 0, 4}}, SURFACE_LINE, 4, 12,
       {{{4.5f, 4.5f, 5}, {4.5f, 5.5f, 5}, {5.5f, 4.5f, 5}, {5.5f, 5.5f, 5}},
        {{4.5f, 4.5f, 6}, {4.5f, 5.5f, 6}, {5.5f, 4.5f, 6}, {5.5f, 5.5f, 6}},
        {{4.5f, 4.5f, 7}, {4.5f, 5.5f, 7}, {5.5f, 4.5f, 7}, {5.5f, 5.5f, 7}},
        {{4.5f, 4.5f, 9}, {4.5f, 5.5f, 9}, {5.5f, 4.5f, 9}, {5.5f, 5.5f, 9}}}},
      {"open profile along the L: no closing quad",
       {{-0.5f, 0, 0}, {0.5f, 0, 0}}, SURFACE_LINE, {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}}, SURFACE_LINE, 3, 2, {}},
      {"closed square path: four rings, one side open",
       square, SURFACE_POLYGON, {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}, {2, 0, 0}}, SURFACE_POLYGON, 4, 12, {}},
  };
  for (const PathCase &c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    QBObject *profile = add_single(world, "profile", c.profile, c.profile_type);
    QBObject *path = add_single(world, "path", c.path, c.path_type);
    // The order matters: the profile is selected first, then the path.
    select_objects({profile, path});
    SceneSnapshot before = take_scene_snapshot();
    ASSERT_EQ(extrude_along_path(), 1);
    EXPECT_EQ(edit_undo_label, "Extrude along path");
    QBObject *r = newest(world);
    const int m = (int)c.profile.size();
    EXPECT_EQ(r->geom.numvert, c.rings * m);
    EXPECT_EQ(r->geom.numsurface, c.surfaces);
    for (listitem *l = r->geom.surfacelist; l; l = l->next) EXPECT_EQ(((Surface *)l->data)->numvert, 4);
    for (size_t k = 0; k < c.expected.size(); k++) {
      SCOPED_TRACE(k);
      // A small tolerance, because turned rings carry float rounding.
      expect_near(ring(r, (int)k, m), c.expected[k], 1e-5f);
    }
    // The selected objects stay as they were.
    EXPECT_EQ(profile->geom.numvert, m);
    EXPECT_EQ(path->geom.numsurface, 1);
    SceneSnapshot after = take_scene_snapshot();
    expect_undo_redo(before, after);
    // The helper ends with the sweep redone; undoing it once more must leave just the profile and
    // the path.
    UNDO();
    EXPECT_EQ(list_count(world->children), 2);
  }
}

TEST_F(EditTest, ExtrudeAlongPathWithoutATurningAxisKeepsTheRing) {
  // A collinear profile has no normal; a reversal and a zero-length segment
  // have no bend axis. Each ring keeps its three distinct points.
  struct Case {
    const char *name;
    std::vector<Position> path;
  } cases[] = {
      {"collinear profile along an L", {{0, 0, 0}, {0, 0, 2}, {2, 0, 2}}},
      {"path turning straight back", {{0, 0, 0}, {0, 0, 2}, {0, 0, 1}}},
      {"zero-length segment", {{0, 0, 0}, {0, 0, 2}, {0, 0, 2}, {0, 0, 3}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    // Three points along x from -1 to 1, so the ring is 2 long and its ends are easy to recognise.
    QBObject *profile = add_object("profile", {{-1, 0, 0}, {0, 0, 0}, {1, 0, 0}}, {{0, 1, 2}}, SURFACE_LINE);
    QBObject *path = add_single(world, "path", c.path, SURFACE_LINE);
    select_objects({profile, path});
    ASSERT_EQ(extrude_along_path(), 1);
    QBObject *r = newest(world);
    const int rings = r->geom.numvert / 3;
    // A repeated path point still gets a ring of its own.
    EXPECT_EQ(rings, (int)c.path.size());
    for (int k = 0; k < rings; k++) {
      std::vector<Position> p = ring(r, k, 3);
      for (const Position &q : p)
        for (float x : q) EXPECT_TRUE(std::isfinite(x));
      EXPECT_NE(p[0], p[1]) << "ring " << k;
      EXPECT_NE(p[1], p[2]) << "ring " << k;
      // After sorting, the first and last points are the ends of the line. The bound leaves room
      // for rounding and turning but catches a ring shrunk to less than half its length.
      float span = std::hypot(p[2][0] - p[0][0], p[2][1] - p[0][1], p[2][2] - p[0][2]);
      EXPECT_GT(span, 1.0f) << "ring " << k;
    }
  }
}

TEST_F(EditTest, ExtrudeAlongPathTurnsAtMostAQuarter) {
  // A bend of 135 degrees: the ring after it is turned by 90 only, so the
  // last ring of a profile facing +z lies flat in a plane x = const.
  QBObject *profile = add_object("profile", {{-1, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  // The second segment runs along (2, 0, -2), 135 degrees away from the first one's +z. Following
  // it fully would tilt the last ring; stopping at 90 leaves it facing +x.
  QBObject *path = add_object("path", {{0, 0, 0}, {0, 0, 2}, {2, 0, 0}}, {{0, 1, 2}}, SURFACE_LINE);
  select_objects({profile, path});
  ASSERT_EQ(extrude_along_path(), 1);
  std::vector<Position> last = ring(newest(world), 2, 3);
  // Compared with the ring's own first point, so this tests that the ring is flat in x and not
  // where it stands.
  for (const Position &p : last) EXPECT_NEAR(p[0], last[0][0], 1e-5f);
}

TEST_F(EditTest, ExtrudeAlongPathRefusals) {
  struct Case {
    const char *name;
    int objects;        // 1 or 2 selected
    // These flags shape the second object only; the profile is a plain triangle in each row.
    bool second_surface, child, short_path;
    const char *dialog;
  } cases[] = {
      {"one object", 1, false, false, false,
       "extrude path: can only operate on exactly two objects. Select the profile then shift-select the path."},
      {"two surfaces", 2, true, false, false, "extrude path: objects must have exactly one surface and no children."},
      {"path of two points", 2, false, false, true, "extrude path: path must have at least 3 vertices."},
      {"a path with a child", 2, false, true, false, "extrude path: objects must have exactly one surface and no children."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    clear_world();
    // Two rows expect the same dialog, so an old one must not be left to match.
    edit_dialogs.clear();
    QBObject *profile = add_triangle();
    // The cube stands for a path with several surfaces. The plain line is a valid path, so the
    // rows that use it are refused for their other reason.
    QBObject *path = c.short_path ? add_object("path", {{0, 0, 0}, {0, 0, 1}}, {{0, 1}}, SURFACE_LINE)
                     : c.second_surface ? add_cube()
                                         : add_line();
    // The child hangs under the path and not the world, so the world still counts two children
    // below.
    if (c.child) object_add_child(path, qb_new_object());
    if (c.objects == 1)
      select_objects({profile});
    else
      select_objects({profile, path});
    const int before = undo_count;
    // The command returns 1 even when it refuses, so the refusal has to be seen in the dialog, the
    // unchanged undo count and the missing result object.
    EXPECT_EQ(qb_extrude_along_path(), 1);
    EXPECT_EQ(undo_count, before);
    EXPECT_EQ(list_count(world->children), 2);
    EXPECT_TRUE(said(edit_dialogs, c.dialog)) << (edit_dialogs.empty() ? "" : edit_dialogs.back());
  }
}
