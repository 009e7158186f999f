// Triangulation of polygons and new surfaces from selected vertices: the
// tessellator's triangles against the polygon's own area, the commands as a
// table of small fixtures with counts, messages and undo/redo back to the
// exact scenes, and the cases the table cannot show.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "edit_fixtures.h"
#include "quib/create_surface.h"
#include "quib/hierarchy.h"
#include "quib/triangulate.h"

namespace {

// Half the length of the cross product of two sides. It has no sign, so a triangle turned the
// wrong way gives the same area. For (0,0,0), (1,0,0), (0,1,0) the cross product is (0, 0, 1) and
// the area 0.5.
double triangle_area(const Vertex *a, const Vertex *b, const Vertex *c) {
  const double ux = b->x - a->x, uy = b->y - a->y, uz = b->z - a->z;
  const double vx = c->x - a->x, vy = c->y - a->y, vz = c->z - a->z;
  const double cx = uy * vz - uz * vy, cy = uz * vx - ux * vz, cz = ux * vy - uy * vx;
  return 0.5 * std::sqrt(cx * cx + cy * cy + cz * cz);
}

// Area of a planar polygon through the vector sum of its corner crosses.
double polygon_area(Surface *s) {
  double x = 0, y = 0, z = 0;
  // Each corner is crossed with the next one, and the last with the first. Over a closed loop the
  // position relative to the origin cancels out, and concave parts are subtracted by their sign.
  // The unit square (0,0), (1,0), (1,1), (0,1) adds 0 + 1 + 1 + 0 = 2 in z, so its area is 1.
  for (listitem *l = s->svlist; l; l = l->next) {
    const Vertex *a = ((SVertex *)l->data)->vertex;
    const Vertex *b = ((SVertex *)(l->next ? l->next : s->svlist)->data)->vertex;
    // The casts come before the multiplication, so that the products and the sums of this
    // reference value are formed in double.
    x += (double)a->y * b->z - (double)a->z * b->y;
    y += (double)a->z * b->x - (double)a->x * b->z;
    z += (double)a->x * b->y - (double)a->y * b->x;
  }
  return 0.5 * std::sqrt(x * x + y * y + z * z);
}

// Unit normal of a polygon by the sum of its corner crosses (right for
// concave corners too).
std::array<double, 3> newell(Surface *s) {
  double x = 0, y = 0, z = 0;
  for (listitem *l = s->svlist; l; l = l->next) {
    const Vertex *a = ((SVertex *)l->data)->vertex;
    const Vertex *b = ((SVertex *)(l->next ? l->next : s->svlist)->data)->vertex;
    // Difference times sum for each side of the polygon. For the counterclockwise unit square just
    // the side from (1,1) to (0,1) adds to z, with 1 * 2 = 2, which gives the normal (0, 0, 1).
    // Clockwise order turns the sign.
    x += ((double)a->y - b->y) * ((double)a->z + b->z);
    y += ((double)a->z - b->z) * ((double)a->x + b->x);
    z += ((double)a->x - b->x) * ((double)a->y + b->y);
  }
  const double n = std::sqrt(x * x + y * y + z * z);
  // A polygon whose sum is zero would divide by zero here, so the argument must enclose an area.
  return {x / n, y / n, z / n};
}
// For two unit normals this is the cosine of the angle between them: 1 for the same side, -1 for
// opposite sides.
double dot(const std::array<double, 3> &a, const std::array<double, 3> &b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// A polygon object from points in the plane, placed by the frame (origin,
// two axes), texture coordinates from the plane coordinates.
QBObject *planar_polygon(const std::vector<std::array<double, 2>> &points, const Position &origin,
                         const Position &ax, const Position &ay) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, "poly");
  Surface *s = new_surface();
  for (const auto &p : points) {
    // The axes are expected to be perpendicular and of length 1, so that areas in the plane carry
    // over to space. With origin (1, 2, 3) and axes (0.6, 0.8, 0) and (0, 0, 1), the point (3, 1)
    // lands at (2.8, 4.4, 4).
    Vertex *v = new_vertex_set(origin[0] + p[0] * ax[0] + p[1] * ay[0], origin[1] + p[0] * ax[1] + p[1] * ay[1],
                               origin[2] + p[0] * ax[2] + p[1] * ay[2]);
    object_add_vertex(o, v);
    // The surface corner refers to the object's own vertex. Since no two points of a shape
    // coincide, the plane coordinates give each corner its own texture pair, and a corner copied
    // from the wrong place is noticed.
    surface_add_vertex(s, v, (float)p[0], (float)p[1]);
  }
  object_add_surface(o, s);
  object_add_child(qb_get_world(), o);
  // Done last, when the corner list is complete.
  object_calc_normals_force(o);
  return o;
}

}  // namespace

// Planar simple polygons: corners - 2 triangles covering exactly the
// polygon's area, each corner a copy of a polygon corner (same vertex and
// texture coordinates), facing the polygon's side.
TEST_F(EditTest, TriangulationCoversSimplePolygonsExactly) {
  const double pi = std::acos(-1.0);
  std::vector<std::vector<std::array<double, 2>>> shapes = {
      {{0, 0}, {1, 0}, {1, 1}, {0, 1}},                          // quad
      {{0, 0}, {2, 0}, {2, 2}, {1, 0.5}, {0, 2}},                // concave pentagon
      {{0, 0}, {3, 0}, {3, 1}, {1, 1}, {1, 3}, {0, 3}},          // L
      {{0, 0}, {4, 0}, {4, 1}, {1, 1}, {1, 2}, {4, 2}, {4, 3}, {0, 3}},  // E without its middle bar: a C
  };
  std::vector<std::array<double, 2>> star, round;
  for (int i = 0; i < 10; i++) {
    // Odd corners are pulled in to radius 0.4, which makes five of the ten corners concave.
    const double a = 2 * pi * i / 10, r = (i % 2) ? 0.4 : 1.0;
    star.push_back({r * std::cos(a), r * std::sin(a)});
  }
  for (int i = 0; i < 40; i++) round.push_back({std::cos(2 * pi * i / 40), std::sin(2 * pi * i / 40)});
  shapes.push_back(star);
  shapes.push_back(round);
  // The second frame makes the shapes face -x, because z cross y is -x, so counterclockwise input
  // does not always look along a positive axis. The third is parallel to none of the coordinate
  // planes.
  const std::vector<std::array<Position, 3>> frames = {
      {Position{0, 0, 0}, Position{1, 0, 0}, Position{0, 1, 0}},
      {Position{5, -2, 1}, Position{0, 0, 1}, Position{0, 1, 0}},                          // ZY, turned
      {Position{1, 2, 3}, Position{0.6f, 0.8f, 0}, Position{0, 0, 1}},                      // slanted
  };
  for (size_t k = 0; k < shapes.size(); k++)
    for (size_t f = 0; f < frames.size(); f++) {
      SCOPED_TRACE("shape " + std::to_string(k) + " frame " + std::to_string(f));
      QBObject *o = planar_polygon(shapes[k], frames[f][0], frames[f][1], frames[f][2]);
      Surface *s = surface_at(o, 0);
      listitem *tris = surface_get_triangulations(s);
      ASSERT_NE(tris, nullptr);
      EXPECT_EQ(list_count(tris), (int)shapes[k].size() - 2);
      double area = 0;
      for (listitem *l = tris; l; l = l->next) {
        Surface *t = (Surface *)l->data;
        ASSERT_EQ(t->numvert, 3);
        EXPECT_EQ(t->col, s->col);
        SVertex *c[3];
        for (int i = 0; i < 3; i++) {
          c[i] = (SVertex *)list_get_item(t->svlist, i);
          // The search goes by vertex pointer and not by position, so a new vertex at the same
          // place would fail.
          SVertex *own = surface_get_svertex(s, c[i]->vertex);
          ASSERT_NE(own, nullptr);
          EXPECT_EQ(c[i]->u, own->u);
          EXPECT_EQ(c[i]->v, own->v);
        }
        area += triangle_area(c[0]->vertex, c[1]->vertex, c[2]->vertex);
        // Needed beside the area check, since triangle_area has no sign and a turned triangle
        // would pass there.
        EXPECT_GT(dot(newell(t), newell(s)), 0.99);
      }
      // The tolerance grows with areas above 1: the L has area 5 and may be off by 5e-6.
      EXPECT_NEAR(area, polygon_area(s), 1e-6 * std::max(1.0, polygon_area(s)));
      // The triangles are separate from the object and belong to the caller, so they are freed
      // here, before the object that owns their vertices.
      qb_surfacelist_free(&tris);
      object_delete(o);
    }
}

TEST_F(EditTest, TriangulationOfRejectedPolygons) {
  // A bow-tie quad: the first diagonal, (0, 1, 2) then (0, 2, 3).
  QBObject *bow = add_object("bow", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  Surface *s = surface_at(bow, 0);
  listitem *tris = surface_get_triangulations(s);
  ASSERT_EQ(list_count(tris), 2);
  // Expected vertex indices for each triangle, in corner order. Both start at corner 0, the first
  // end of the diagonal 0-2.
  const int want[2][3] = {{0, 1, 2}, {0, 2, 3}};
  for (int t = 0; t < 2; t++)
    for (int i = 0; i < 3; i++) {
      SVertex *c = (SVertex *)list_get_item(((Surface *)list_get_item(tris, t))->svlist, i);
      EXPECT_EQ(c->vertex, vertex_at(bow, want[t][i])) << t << " " << i;
      // The fixture gives vertex i the coordinate u = 0.25 * i, so the corner at vertex 3 must
      // carry 0.75.
      EXPECT_EQ(c->u, 0.25f * want[t][i]);
    }
  qb_surfacelist_free(&tris);
  // A self-crossing hexagon, and a line of two corners: nothing.
  QBObject *hex = add_object("hex", {{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}, {0, 2, 0}, {2, 2, 0}},
                             {{0, 1, 2, 3, 4, 5}});
  // The first-diagonal fallback holds for four corners. With more corners that cross, the result
  // is null and callers have to treat the polygon as not triangulated.
  EXPECT_EQ(surface_get_triangulations(surface_at(hex, 0)), nullptr);
  QBObject *two = add_object("two", {{0, 0, 0}, {1, 0, 0}}, {{0, 1}});
  EXPECT_EQ(surface_get_triangulations(surface_at(two, 0)), nullptr);
  // surface_triangulate leaves triangles and short surfaces alone.
  QBObject *tri = add_triangle();
  EXPECT_EQ(surface_triangulate(tri, surface_at(tri, 0)), nullptr);
  EXPECT_EQ(tri->geom.numsurface, 1);
  // Unlike surface_get_triangulations, this changes the object: the quad leaves and its two
  // triangles take its place.
  listitem *made = surface_triangulate(bow, surface_at(bow, 0));
  EXPECT_EQ(list_count(made), 2);
  EXPECT_EQ(bow->geom.numsurface, 2);
  // Releases the links alone, since the triangles are surfaces of the object now.
  list_free(&made);
}

namespace {

// One row of the table. The build function also makes the selection, because that is the command's
// whole input, and the remaining fields say what the world must look like after the run.
struct BuildCase {
  const char *name;
  std::function<void(EditTest &)> build;  // builds and selects
  const char *command;
  const char *object;                     // the object counted afterwards
  int vertices, surfaces;                 // -1: the object is gone
  int children;                           // children of the world afterwards
  int recorded;                           // undo steps added
  // Searched in the status messages and in the dialogs alike, so a row does not fix which of the
  // two shows it.
  const char *message;                    // a status-line or dialog text
  const char *step;                       // the newest step's name when recorded
};

// Two quads meeting at the corner (1, 1): the notch between their free
// edges from (1, 1) to (2, 1) and from (1, 1) to (1, 2).
QBObject *add_notch(EditTest &t) {
  // The quads form an L around vertex 2 at (1, 1). The edges 1-2 and 2-3 have a quad on both
  // sides, while 2-5 and 2-6 have one quad each, which is what creating a quad across the notch
  // requires. All three are wound counterclockwise and face +z.
  return t.add_object("notch", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 2, 0}},
                      {{0, 1, 2, 3}, {1, 4, 5, 2}, {3, 2, 6, 7}});
}

}  // namespace

TEST_F(EditTest, TriangulateAndNewSurfacesTable) {
  const BuildCase cases[] = {
      {"triangulate a convex pentagon and a triangle: only the pentagon counts", [](EditTest &t) {
         // Five corners give 3 triangles, and the triangle that was there makes 4 surfaces. No
         // vertex is added, so the 8 remain.
         QBObject *o = t.add_object("pent", {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}, {5, 5, 0},
                                             {6, 5, 0}, {5, 6, 0}},
                                    {{0, 1, 2, 3, 4}, {5, 6, 7}});
         select_surfaces({surface_at(o, 0), surface_at(o, 1)});
       }, "surface_triangulate", "pent", 8, 4, 1, 1, "polygons triangulated: 1", "triangulate"},
      {"triangulate in vertex mode: the wholly selected quad", [](EditTest &t) {
         t.build_scene();
         // The first four vertices complete one quad. The fifth alone does not complete the other,
         // which stays: 2 triangles + 1 quad = 3 surfaces.
         select_vertices({t.qv[0], t.qv[1], t.qv[2], t.qv[3], t.qv[4]});
       }, "surface_triangulate", "quads", 6, 3, 2, 1, "polygons triangulated: 1", "triangulate"},
      {"triangulate a bow-tie and a crossing hexagon and a line", [](EditTest &t) {
         // The bow-tie yields 2 triangles through its first diagonal and the hexagon stays whole,
         // which makes 3 surfaces. The message counts the hexagon as the one failed polygon and
         // the polyline as the one ignored line.
         QBObject *o = t.add_object("bad", {{0, 0, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {2, 0, 1},
                                            {0, 1, 1}, {2, 1, 1}, {0, 2, 1}, {2, 2, 1}},
                                    {{0, 1, 2, 3}, {4, 5, 6, 7, 8, 9}});
         QBObject *l = t.add_object("line4", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {{0, 1, 2, 3}},
                                    SURFACE_LINE);
         select_surfaces({surface_at(o, 0), surface_at(o, 1), surface_at(l, 0)});
       }, "surface_triangulate", "bad", 10, 3, 2, 1,
       "Some surfaces were not triangulated (this is probably due to overlapping edges - move the vertices) "
       ":\n\npolys not triangulated: 1\nlines/polylines ignored: 1", "triangulate"},
      {"triangulate with nothing selected", [](EditTest &t) { t.add_cube(); }, "surface_triangulate", "box", 8, 6, 1,
       0, "Triangulate: select one or more surfaces, if selecting vertices,\nall vertices of a surface must be "
          "selected.", nullptr},
      {"create quad on a notch", [](EditTest &t) {
         QBObject *o = add_notch(t);
         // Vertex 2 is the shared corner, 5 and 6 are the free ends. The fourth corner is a new
         // vertex, hence 9 vertices and 4 surfaces.
         select_vertices({vertex_at(o, 5), vertex_at(o, 2), vertex_at(o, 6)});
       }, "create_quad", "notch", 9, 4, 1, 1, "Quad created", "create quad"},
      {"create quad in surface mode", [](EditTest &t) { select_surfaces({surface_at(add_notch(t), 0)}); },
       "create_quad", "notch", 8, 3, 1, 0,
       "Create Quad: switch to Vertex select-mode first, then select three edge vertices", nullptr},
      {"create quad with two vertices", [](EditTest &t) {
         QBObject *o = add_notch(t);
         select_vertices({vertex_at(o, 5), vertex_at(o, 2)});
       }, "create_quad", "notch", 8, 3, 1, 0,
       "Create Quad: select three vertices, one of the vertices must be shared between two surfaces", nullptr},
      {"create quad on an inner edge", [](EditTest &t) {
         t.build_scene();
         select_vertices({t.qv[0], t.qv[1], t.qv[2]});
       }, "create_quad", "quads", 6, 2, 2, 0, "Create Quad: each edge may only have one connected surface",
       nullptr},
      {"create surface through three vertices of one object", [](EditTest &t) {
         QBObject *o = add_notch(t);
         // Existing vertices are used, so the object gains a surface and stays at 8 vertices.
         select_vertices({vertex_at(o, 4), vertex_at(o, 5), vertex_at(o, 6)});
       }, "createsurface", "notch", 8, 4, 1, 1, "new surface created", "create surface"},
      {"create surface across two objects: a new object", [](EditTest &t) {
         QBObject *a = t.add_triangle();
         QBObject *b = t.add_object("other", {{5, 0, 0}, {6, 0, 0}}, {{0, 1}});
         // The counts show that the first object is left alone. The new object is the third child
         // of the world.
         select_vertices({vertex_at(a, 0), vertex_at(a, 1), vertex_at(b, 0)});
       }, "createsurface", "triangle", 3, 1, 3, 1,
       "Create surface: all vertices were not in the same object\nso a new object with a single surface was "
       "created", "Create surface-object"},
      {"create surface with nothing selected", [](EditTest &t) { t.add_cube(); }, "createsurface", "box", 8, 6, 1, 0,
       "Create surface: No vertices selected", nullptr},
      {"two cube faces to an object", [](EditTest &t) {
         QBObject *c = t.add_cube();
         // The box keeps all 8 vertices: three faces meet in each corner of a cube, and two
         // removed faces leave at least one of them.
         select_surfaces({surface_at(c, 0), surface_at(c, 1)});
       }, "surface_create_object", "box", 8, 4, 2, 1, "new object created", "cut away object"},
      {"a whole strip to an object: the emptied one goes, the copy is all that is named so", [](EditTest &t) {
         t.build_scene();
         // The world still has 2 children, since one object goes and one comes.
         select_surfaces({surface_at(t.quads, 0), surface_at(t.quads, 1)});
       }, "surface_create_object", "quads", 6, 2, 2, 1, "new object created", "cut away object"},
      {"one quad of the strip to an object: its own vertices go", [](EditTest &t) {
         t.build_scene();
         // Of the strip's 6 vertices the 2 used by no other quad go, while the 2 on the common
         // edge stay, which leaves 4.
         select_surfaces({surface_at(t.quads, 0)});
       }, "surface_create_object", "quads", 4, 1, 3, 1, "new object created", "cut away object"},
      {"an object in object mode: copied, nothing removed", [](EditTest &t) { select_objects({t.add_cube()}); },
       "surface_create_object", "box", 8, 6, 2, 1, "new object created", "cut away object"},
  };
  for (const BuildCase &c : cases) {
    SCOPED_TRACE(c.name);
    // Each row starts in an empty world with empty message lists, so neither objects nor texts of
    // the previous row can satisfy its checks.
    clear_world();
    edit_messages.clear();
    edit_dialogs.clear();
    c.build(*this);
    SceneSnapshot before = take_scene_snapshot();
    // The count is compared as a difference, so the steps of earlier rows do not matter.
    const int steps = undo_count;
    EXPECT_EQ(run_command({c.command}), "");
    EXPECT_EQ(undo_count, steps + c.recorded);
    QBObject *o = child_named(world, c.object);
    if (c.vertices < 0) {
      EXPECT_EQ(o, nullptr);
    } else {
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->geom.numvert, c.vertices);
      EXPECT_EQ(o->geom.numsurface, c.surfaces);
    }
    EXPECT_EQ(world->numchildren, c.children);
    EXPECT_TRUE(said(edit_messages, c.message) || said(edit_dialogs, c.message)) << c.message;
    // This check and the next return a description of the first problem, or an empty text when the
    // tree and the selection counters agree with the scene.
    EXPECT_EQ(tree_inconsistency(world), "");
    EXPECT_EQ(selection_count_mismatch(), "");
    // The recorded count is tested first because rows without a step hold a null name, from which
    // no std::string may be built.
    if (c.recorded && std::string(c.step) == "cut away object") {
      // A whole-world step gives the world back with nothing selected.
      EXPECT_EQ(edit_undo_label, c.step);
      SceneSnapshot after = without_selection(take_scene_snapshot());
      UNDO();
      // The undone scene is compared with its selection left in, so a selection that survives the
      // undo is a failure. After redo both sides are stripped, and the selection is not judged.
      EXPECT_EQ(scene_difference(take_scene_snapshot(), without_selection(before)), "") << "after undo";
      REDO();
      EXPECT_EQ(scene_difference(without_selection(take_scene_snapshot()), after), "") << "after redo";
    } else if (c.recorded) {
      EXPECT_EQ(edit_undo_label, c.step);
      expect_undo_redo(before, take_scene_snapshot());
    } else {
      // A refused command must leave the scene as it was, the selection included.
      EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
    }
  }
}

TEST_F(EditTest, TriangulatedPolygonKeepsItsTextureAndEndsSelected) {
  QBObject *o = add_object("pent", {{0, 0, 0}, {2, 0, 0}, {3, 1, 0}, {1, 2, 0}, {-1, 1, 0}}, {{0, 1, 2, 3, 4}});
  select_surfaces({surface_at(o, 0)});
  ASSERT_EQ(selected_surface_triangulate(), 1);
  // A pentagon gives 5 - 2 = 3 triangles, and all of them end up selected.
  EXPECT_EQ(selection_get_num_surfaces(), 3);
  for (listitem *l = o->geom.surfacelist; l; l = l->next)
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
      SVertex *sv = (SVertex *)c->data;
      // The fixture's u encodes the vertex index, so each corner can be checked without knowing
      // which diagonals were chosen. This relies on the vertex list keeping its order.
      EXPECT_EQ(sv->u, 0.25f * list_index(o->geom.vertexlist, sv->vertex));
      EXPECT_EQ(sv->v, 0.5f);
    }
}

TEST_F(EditTest, CreateQuadFacesLikeItsNeighbourAndSelectsTheMidpoint) {
  QBObject *o = add_notch(*this);
  select_vertices({vertex_at(o, 5), vertex_at(o, 2), vertex_at(o, 6)});
  ASSERT_EQ(selected_create_quad_from_three_vertices(), 1);
  // The quad command appends its surface, so it is found at the end of the list.
  Surface *quad = (Surface *)list_last_item(o->geom.surfacelist);
  ASSERT_EQ(quad->numvert, 4);
  Vertex *m = ((SVertex *)list_get_item(quad->svlist, 3))->vertex;
  Vertex *first = ((SVertex *)quad->svlist->data)->vertex;
  // The midpoint is the fourth corner or the first, depending on the direction of winding. A first
  // corner that is neither 5 nor 6 is taken for it. Between (2, 1) and (1, 2) it lies at (1.5,
  // 1.5).
  if (first != vertex_at(o, 5) && first != vertex_at(o, 6)) m = first;  // the M, P, Q, S order
  EXPECT_EQ((Position{m->x, m->y, m->z}), (Position{1.5f, 1.5f, 0}));
  EXPECT_TRUE(m->flags & VERTEX_SELECTED);
  // The three vertices chosen before are no longer selected; the new one has replaced them.
  EXPECT_EQ(selection_get_num_vertices(), 1);
  // Its edge along the shared corner runs opposite to the neighbour's, so
  // the normals agree (all the notch faces +z).
  object_calc_normals_force(o);
  EXPECT_GT(quad->normal.z, 0.99f);
}

TEST_F(EditTest, SurfaceByVertexOrderTakesTextureCoordinatesOfTheFirstUse) {
  QBObject *o = add_notch(*this);
  // The order of selection counts here: it becomes the corner order of the new surface, 6, 5, 4.
  select_vertices({vertex_at(o, 6), vertex_at(o, 5), vertex_at(o, 4)});
  selected_create_surface();
  // This command puts the new surface at the front of the list, where the quad command uses the
  // end.
  Surface *made = surface_at(o, 0);
  ASSERT_EQ(made->numvert, 3);
  const int order[3] = {6, 5, 4};
  for (int i = 0; i < 3; i++) {
    SVertex *c = (SVertex *)list_get_item(made->svlist, i);
    EXPECT_EQ(c->vertex, vertex_at(o, order[i]));
    // The new surface has moved the old ones up by one. Vertex 6 belongs to the quad that was at
    // index 2 and is now at 3, and vertices 5 and 4 belong to the one that went from 1 to 2.
    SVertex *first_use = surface_get_svertex(surface_at(o, order[i] == 6 ? 3 : 2), c->vertex);
    EXPECT_EQ(c->u, first_use->u);
  }
  // Either outcome is accepted: the new surface selected, or the three vertices still selected.
  EXPECT_TRUE(made->flags & SURFACE_SELECTED || selection_get_num_vertices() == 3);
  // An empty list counts as lying in one object.
  EXPECT_EQ(qb_vertexlist_in_same_object(nullptr), 1);
}

// Every surface of an object and of its only child leave: both objects are
// emptied, and deleting the child also deletes the parent it leaves empty.
TEST_F(EditTest, SurfacesToObjectEmptyingAParentAndItsChild) {
  // The order of selection may decide which original is emptied and deleted first, so both orders
  // must give the same result.
  for (bool child_first : {true, false}) {
    SCOPED_TRACE(child_first ? "child's surface first" : "parent's surface first");
    clear_world();
    QBObject *outer = add_object("outer", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
    QBObject *inner = add_object("inner", {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}}, {{0, 1, 2}});
    // The fixture adds the object under the world, so it is taken out there before it becomes the
    // child of the other one.
    object_remove_child_nocleanup(world, inner);
    object_add_child(outer, inner);
    if (child_first)
      select_surfaces({surface_at(inner, 0), surface_at(outer, 0)});
    else
      select_surfaces({surface_at(outer, 0), surface_at(inner, 0)});
    // Taken without the selection, because undoing a whole-world step leaves nothing selected.
    SceneSnapshot before = without_selection(take_scene_snapshot());
    EXPECT_EQ(run_command({"surface_create_object"}), "");
    EXPECT_EQ(edit_undo_label, "cut away object");
    EXPECT_EQ(tree_inconsistency(world), "");
    EXPECT_EQ(selection_count_mismatch(), "");
    SceneSnapshot after = without_selection(take_scene_snapshot());
    int surfaces = 0, objects = 0;
    walk_tree(world, [&](QBObject *o) {
      surfaces += o->geom.numsurface;
      // The walk visits the world too, which is left out of the object count. The surfaces are
      // summed over the whole tree, so copies are counted at whatever depth they hang.
      objects += o != world;
    });
    EXPECT_EQ(objects, 2);  // the copies only: the emptied originals went
    EXPECT_EQ(surfaces, 2);
    UNDO();
    EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
    REDO();  // the fixture's world is the live one again
    EXPECT_EQ(scene_difference(without_selection(take_scene_snapshot()), after), "");
  }
}
