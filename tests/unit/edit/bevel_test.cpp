// Bevel, indent, thicken and triangulate over one table of small polygons
// (counts, finite positions, faces turned the right way, undo and redo back
// to the exact scenes), then the exact shapes of a unit square, a straight
// corner, a box, and Escape.
#include <cmath>
#include <functional>
#include <string>

#include "edit_fixtures.h"
#include "quib/bevel.h"
#include "quib/hierarchy.h"
#include "quib/pref_values.h"
#include "quib/triangulate.h"

namespace {

using Vec3 = std::array<double, 3>;

Vec3 sub(const Point3 &a, const Point3 &b) { return {(double)a.x - b.x, (double)a.y - b.y, (double)a.z - b.z}; }
Vec3 cross(const Vec3 &a, const Vec3 &b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
double dot(const Vec3 &a, const Vec3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// The unit normal of a polygon by the sum of its corner crosses.
Vec3 newell(Surface *s) {
  Vec3 n = {0, 0, 0};
  for (listitem *l = s->svlist; l; l = l->next) {
    const Vertex *a = ((SVertex *)l->data)->vertex;
    const Vertex *b = ((SVertex *)(l->next ? l->next : s->svlist)->data)->vertex;
    n[0] += ((double)a->y - b->y) * ((double)a->z + b->z);
    n[1] += ((double)a->z - b->z) * ((double)a->x + b->x);
    n[2] += ((double)a->x - b->x) * ((double)a->y + b->y);
  }
  const double l = std::sqrt(dot(n, n));
  return l > 0 ? Vec3{n[0] / l, n[1] / l, n[2] / l} : n;
}

Vertex *corner_vertex(Surface *s, int i) { return ((SVertex *)list_get_item(s->svlist, i))->vertex; }

// Every coordinate of every vertex in the world is a finite number.
bool all_finite(QBObject *o) {
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) return false;
  }
  for (listitem *k = o->children; k; k = k->next)
    if (!all_finite((QBObject *)k->data)) return false;
  return true;
}

struct Shape {
  const char *name;
  std::vector<Position> points;
  bool simple;    // a polygon whose faces have a meaningful side
  int triangles;  // surfaces after triangulation
};

struct Counts {
  int vertices, surfaces;
};

}  // namespace

TEST_F(EditTest, BevelIndentThickenTriangulateTable) {
  const Shape shapes[] = {
      {"quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, true, 2},
      {"concave pentagon", {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}, {1, 0.5f, 0}, {0, 2, 0}}, true, 3},
      // Split along the first diagonal when the tessellator refuses it.
      {"bow-tie quad", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, false, 2},
      // A corner of under six degrees: its inset is held at ten times the
      // distance. A triangle is not triangulated again.
      {"spike", {{0, 0, 0}, {10, 0, 0}, {0, 1, 0}}, true, 1},
      // Two corners at one place: the tessellator drops the empty triangle.
      {"zero-length edge", {{0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, false, 2},
  };
  // Counts afterwards by command, per shape of n corners.
  struct Command {
    const char *name;
    std::function<void()> run;
    const char *step;
    std::function<Counts(const Shape &)> counts;
  };
  const Command commands[] = {
      {"bevel", [] { run_command({"surface_bevel"}); }, "bevel", [](const Shape &s) { return Counts{2 * (int)s.points.size(), (int)s.points.size() + 1}; }},
      {"indent", [] { run_command({"surface_indent"}); }, "indent",
       [](const Shape &s) { return Counts{2 * (int)s.points.size(), (int)s.points.size() + 1}; }},
      {"thicken", [] { run_command({"selected_thicken", "1", "0.2"}); }, "thicken",
       [](const Shape &s) { return Counts{2 * (int)s.points.size(), (int)s.points.size() + 2}; }},
      {"triangulate", [] { run_command({"surface_triangulate"}); }, "triangulate",
       [](const Shape &s) { return Counts{(int)s.points.size(), s.triangles}; }},
  };
  for (const Command &c : commands)
    for (const Shape &shape : shapes) {
      SCOPED_TRACE(std::string(c.name) + " of the " + shape.name);
      clear_world();
      QBObject *o = qb_new_object();
      qb_object_set_name(o, "shape");
      Surface *s = new_surface();
      for (const Position &p : shape.points) {
        Vertex *v = new_vertex_set(p[0], p[1], p[2]);
        object_add_vertex(o, v);
        surface_add_vertex(s, v, p[0], p[1]);
      }
      object_add_surface(o, s);
      object_add_child(world, o);
      object_calc_normals_force(o);
      const Vec3 up = newell(s);
      if (std::string(c.name) == "thicken") select_objects({o});
      else select_surfaces({s});
      SceneSnapshot before = take_scene_snapshot();
      c.run();
      EXPECT_EQ(edit_undo_label, c.step);
      const int n = (int)shape.points.size();
      const Counts want = c.counts(shape);
      EXPECT_EQ(o->geom.numvert, want.vertices);
      EXPECT_EQ(o->geom.numsurface, want.surfaces);
      EXPECT_TRUE(all_finite(world));
      if (shape.simple) {
        for (listitem *l = o->geom.surfacelist; l; l = l->next) {
          Surface *f = (Surface *)l->data;
          const Vec3 facing = newell(f);
          if (std::string(c.name) != "thicken") {
            EXPECT_GT(dot(facing, up), 0) << "surface " << list_index(o->geom.surfacelist, f);
            continue;
          }
          // Thicken: the front faces up, the back down, each wall away
          // from the polygon across its edge (corners 0 and 3 are the
          // polygon's own, moved up).
          if (std::fabs(dot(facing, up)) < 0.5) {
            Vec3 edge = sub(*corner_vertex(f, 3), *corner_vertex(f, 0));
            const double l = std::sqrt(dot(edge, edge));
            edge = {edge[0] / l, edge[1] / l, edge[2] / l};
            EXPECT_GT(dot(facing, cross(edge, up)), 0.5) << "wall " << list_index(o->geom.surfacelist, f);
          } else {
            const bool front = corner_vertex(f, 0)->z > 0.1f;
            EXPECT_GT(dot(facing, up) * (front ? 1 : -1), 0.99);
          }
        }
      }
      if (std::string(c.name) == "bevel" || std::string(c.name) == "indent") {
        // No inner corner strays beyond ten times the inset from its corner.
        const float inset = (float)(c.name[0] == 'b' ? prefs_bevel_indent : prefs_indent_distance);
        for (int i = 0; i < n; i++) {
          Vertex *outer = vertex_at(o, i), *inner = vertex_at(o, n + i);
          const Vec3 d = sub(*inner, *outer);
          EXPECT_LE(std::sqrt(dot(d, d)), 10 * inset + prefs_bevel_out + 1e-5) << "corner " << i;
        }
        EXPECT_EQ(selection_get_num_surfaces(), 1);
      }
      EXPECT_EQ(tree_inconsistency(world), "");
      EXPECT_EQ(selection_count_mismatch(), "");
      expect_undo_redo(before, take_scene_snapshot());
    }
}

TEST_F(EditTest, IndentAndBevelOfAUnitSquare) {
  const double saved[3] = {prefs_indent_distance, prefs_bevel_indent, prefs_bevel_out};
  prefs_indent_distance = 0.1;
  prefs_bevel_indent = 0.05;
  prefs_bevel_out = 0.05;
  struct Case {
    const char *command;
    float low, high, z;
  } cases[] = {{"surface_indent", 0.1f, 0.9f, 0}, {"surface_bevel", 0.05f, 0.95f, 0.05f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.command);
    clear_world();
    QBObject *o = add_object("square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    select_surfaces({surface_at(o, 0)});
    SceneSnapshot before = take_scene_snapshot();
    run_command({c.command});
    listitem *selected = qb_selection_get_surfaces();
    ASSERT_EQ(list_count(selected), 1);
    Surface *inner = (Surface *)selected->data;
    list_free(&selected);
    std::vector<Position> got;
    for (listitem *l = inner->svlist; l; l = l->next) {
      Vertex *v = ((SVertex *)l->data)->vertex;
      got.push_back({v->x, v->y, v->z});
    }
    expect_near(got, {{c.low, c.low, c.z}, {c.high, c.low, c.z}, {c.high, c.high, c.z}, {c.low, c.high, c.z}}, 1e-6f);
    UNDO();
    EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
    EXPECT_EQ(o->geom.numsurface, 1);
  }
  // A straight corner is set in across its edge, and an open line is left
  // alone (counted in the run, not as bevelled).
  clear_world();
  QBObject *o = add_object("flat", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 1, 0}}, {{0, 1, 2, 3}});
  QBObject *line = add_line();
  select_surfaces({surface_at(o, 0), surface_at(line, 0)});
  run_command({"surface_indent"});
  EXPECT_NEAR(vertex_at(o, 5)->x, 1, 1e-6);
  EXPECT_NEAR(vertex_at(o, 5)->y, 0.1, 1e-6);
  EXPECT_NEAR(vertex_at(o, 5)->z, 0, 1e-6);
  EXPECT_EQ(line->geom.numsurface, 1);
  EXPECT_TRUE(said(edit_messages, "indenting 2 surfaces..."));
  EXPECT_TRUE(said(edit_messages, "surfaces indented: 1"));
  prefs_indent_distance = saved[0];
  prefs_bevel_indent = saved[1];
  prefs_bevel_out = saved[2];
}

TEST_F(EditTest, ThickenMovesByDirection) {
  struct Case {
    int direction;
    float front, back;  // z of the quad and of its reversed copy
  } cases[] = {{1, 0.2f, 0}, {0, 0.1f, -0.1f}, {-1, 0, -0.2f}, {7, 0.2f, -0.2f}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.direction);
    clear_world();
    QBObject *o = add_object("quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
    Surface *quad = surface_at(o, 0);
    select_objects({o});
    SceneSnapshot before = take_scene_snapshot();
    command_selected_objects_thicken(c.direction, 0.2f);
    for (listitem *l = quad->svlist; l; l = l->next) EXPECT_NEAR(((SVertex *)l->data)->vertex->z, c.front, 1e-6);
    int backs = 0;
    for (listitem *l = o->geom.vertexlist; l; l = l->next) backs += std::fabs(((Vertex *)l->data)->z - c.back) < 1e-6;
    EXPECT_EQ(backs, 4);
    EXPECT_EQ(o->geom.numsurface, 6);
    UNDO();
    EXPECT_EQ(scene_difference(take_scene_snapshot(), before, 1e-6f), "");
  }
}

TEST_F(EditTest, ThickenOfAClosedBoxMakesNestedBoxesAndRemovesLines) {
  QBObject *box = add_cube();
  QBObject *line = add_line();
  select_objects({box, line});
  SceneSnapshot before = take_scene_snapshot();
  Position low_before = positions(box).front();
  command_selected_objects_thicken(1, 0.25f);
  // No edge of a box has one surface: six faces and six back faces.
  EXPECT_EQ(box->geom.numvert, 16);
  EXPECT_EQ(box->geom.numsurface, 12);
  std::vector<Position> p = positions(box);
  EXPECT_NEAR(p.front()[0], low_before[0] - 0.25f, 1e-5);
  EXPECT_NEAR(p.front()[1], low_before[1] - 0.25f, 1e-5);
  EXPECT_NEAR(p.front()[2], low_before[2] - 0.25f, 1e-5);
  // A line gives a ribbon: two side walls, the line itself goes.
  EXPECT_EQ(line->geom.numvert, 6);
  EXPECT_EQ(line->geom.numsurface, 2);
  for (listitem *l = line->geom.surfacelist; l; l = l->next) {
    Surface *wall = (Surface *)l->data;
    EXPECT_EQ(wall->type, SURFACE_POLYGON) << "a wall is a polygon, not a copy of the line's type";
    EXPECT_EQ(wall->numvert, 4);
  }
  EXPECT_EQ(edit_undo_label, "thicken");
  UNDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before, 1e-6f), "");
  clear_world();
  command_selected_objects_thicken(1, 0.25f);
  EXPECT_TRUE(said(edit_messages, "Thicken: no objects selected"));
  add_cube();
  select_objects({(QBObject *)world->children->data});
  command_selected_objects_thicken(1, NAN);
  EXPECT_EQ(((QBObject *)world->children->data)->geom.numsurface, 6);
}

// A closed line thickens into a band of polygon walls, one per edge.
TEST_F(EditTest, ThickenOfAClosedLineMakesPolygonWalls) {
  QBObject *ring = add_object("ring", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}}, SURFACE_CLOSED_LINE);
  select_objects({ring});
  SceneSnapshot before = take_scene_snapshot();
  command_selected_objects_thicken(1, 0.25f);
  EXPECT_EQ(ring->geom.numsurface, 3);
  for (listitem *l = ring->geom.surfacelist; l; l = l->next) {
    EXPECT_EQ(((Surface *)l->data)->type, SURFACE_POLYGON);
    EXPECT_EQ(((Surface *)l->data)->numvert, 4);
  }
  UNDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before, 1e-6f), "");
}

TEST_F(EditTest, EscapeDuringABevelRecordsNothing) {
  QBObject *o = add_quad_grid(world, "grid", 50);
  select_every_surface(o);
  SceneSnapshot before = take_scene_snapshot();
  const int steps = undo_count;
  with_escape_pressed([] { EXPECT_EQ(selected_surfaces_bevel(), 0); });
  EXPECT_EQ(undo_count, steps);
  EXPECT_TRUE(said(edit_messages, "operation cancelled."));
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  EXPECT_EQ(selection_count_mismatch(), "");
}
