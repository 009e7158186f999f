// The primitive shapes: counts, bounds, closedness through the edge table,
// outward or view-facing normals, texture coordinates, and the degenerate
// counts and codes that must not produce broken geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "shapes/disk.h"
#include "quib/edge.h"
#include "quib/normals.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"

namespace {

// Every preference the builders read, put back after each test.
class PrimitiveTest : public ::testing::Test {
 protected:
  std::vector<std::pair<int *, int>> saved;
  void SetUp() override {
    init_classes();
    for (int *p : {&prefs_num_surface_div, &prefs_sphere_triangles, &prefs_cylinder_segments,
                   &prefs_cylinder_has_ends, &prefs_disk_segments, &prefs_ellipse_segments,
                   &prefs_meshx, &prefs_meshy, &prefs_mesh_triangles, &prefs_grid_object_x,
                   &prefs_grid_object_y, &prefs_blockx, &prefs_blocky, &prefs_blockz})
      saved.emplace_back(p, *p);
  }
  void TearDown() override {
    for (auto &s : saved) *s.first = s.second;
  }
};

std::vector<Surface *> surfaces_of(QBObject *o) {
  std::vector<Surface *> out;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) out.push_back((Surface *)l->data);
  return out;
}

std::vector<SVertex *> corners_of(Surface *s) {
  std::vector<SVertex *> out;
  for (listitem *c = s->svlist; c; c = c->next) out.push_back((SVertex *)c->data);
  return out;
}

struct Box3 {
  Point3 min{INFINITY, INFINITY, INFINITY}, max{-INFINITY, -INFINITY, -INFINITY};
  bool finite = true;
};

Box3 bounds(QBObject *o) {
  Box3 b;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (!std::isfinite(v->x) || !std::isfinite(v->y) || !std::isfinite(v->z)) b.finite = false;
    b.min = {std::fmin(b.min.x, v->x), std::fmin(b.min.y, v->y), std::fmin(b.min.z, v->z)};
    b.max = {std::fmax(b.max.x, v->x), std::fmax(b.max.y, v->y), std::fmax(b.max.z, v->z)};
  }
  return b;
}

// Every edge borders exactly two surfaces (the edge table of the object).
bool every_edge_shared_twice(QBObject *o) {
  listitem *edges = qb_object_get_edges(o);
  bool ok = edges != nullptr;
  for (listitem *l = edges; l; l = l->next)
    if (((QBEdge_t *)l->data)->num_surfaces != 2) ok = false;
  qb_edgelist_free(&edges);
  return ok;
}

// Number of surfaces whose normal points towards the centroid of the
// vertices (for convex solids: faces pointing inwards).
int inward_faces(QBObject *o) {
  Box3 b = bounds(o);
  Point3 c = {(b.min.x + b.max.x) / 2, (b.min.y + b.max.y) / 2, (b.min.z + b.max.z) / 2};
  int inward = 0;
  for (Surface *s : surfaces_of(o)) {
    Point3 d = {s->centre.x - c.x, s->centre.y - c.y, s->centre.z - c.z};
    if (s->normal.x * d.x + s->normal.y * d.y + s->normal.z * d.z <= 0) inward++;
  }
  return inward;
}

bool uv_within_unit_square(QBObject *o) {
  const float e = 1e-5f;
  for (Surface *s : surfaces_of(o))
    for (SVertex *c : corners_of(s))
      if (!(c->u >= -e && c->u <= 1 + e && c->v >= -e && c->v <= 1 + e)) return false;
  return true;
}

// Largest span of u (or v) over the corners of one surface.
float largest_span(QBObject *o, bool u) {
  float worst = 0;
  for (Surface *s : surfaces_of(o)) {
    float lo = INFINITY, hi = -INFINITY;
    for (SVertex *c : corners_of(s)) {
      lo = std::fmin(lo, u ? c->u : c->v);
      hi = std::fmax(hi, u ? c->u : c->v);
    }
    worst = std::fmax(worst, hi - lo);
  }
  return worst;
}

const Point3 kFront[6] = {{0, 0, 1}, {-1, 0, 0}, {0, 1, 0}, {0, 0, -1}, {1, 0, 0}, {0, -1, 0}};

struct SolidCase {
  std::string name;
  std::function<void()> prefs;
  std::function<QBObject *()> build;
  int vertices, surfaces;
  Point3 min, max;
  const char *object_name;
};

void PrintTo(const SolidCase &c, std::ostream *os) { *os << c.name; }

class SolidShapes : public PrimitiveTest, public ::testing::WithParamInterface<SolidCase> {};

TEST_P(SolidShapes, CountsBoundsClosedOutwardAndUnitTextureSquare) {
  const SolidCase &k = GetParam();
  k.prefs();
  QBObject *o = k.build();
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->geom.numvert, k.vertices);
  EXPECT_EQ(o->geom.numsurface, k.surfaces);
  EXPECT_EQ(list_count(o->geom.vertexlist), k.vertices);
  if (k.object_name) {
    EXPECT_STREQ(qb_object_get_name(o), k.object_name);
  }
  Box3 b = bounds(o);
  ASSERT_TRUE(b.finite);
  const float e = 1e-5f;
  EXPECT_NEAR(b.min.x, k.min.x, e); EXPECT_NEAR(b.min.y, k.min.y, e); EXPECT_NEAR(b.min.z, k.min.z, e);
  EXPECT_NEAR(b.max.x, k.max.x, e); EXPECT_NEAR(b.max.y, k.max.y, e); EXPECT_NEAR(b.max.z, k.max.z, e);
  EXPECT_TRUE(every_edge_shared_twice(o));
  EXPECT_TRUE(qb_object_is_closed(o));
  EXPECT_EQ(inward_faces(o), 0);
  EXPECT_TRUE(uv_within_unit_square(o));
  for (Surface *s : surfaces_of(o))
    EXPECT_NEAR(s->normal.x * s->normal.x + s->normal.y * s->normal.y + s->normal.z * s->normal.z, 1, 1e-4);
  object_free(o);
}

Point3 p3(float x, float y, float z) { return {x, y, z}; }

INSTANTIATE_TEST_SUITE_P(
    Primitives, SolidShapes,
    ::testing::Values(
        SolidCase{"cube", [] {}, [] { return create_regular_cube(); }, 8, 6, p3(-.5f, -.5f, -.5f),
                  p3(.5f, .5f, .5f), "box"},
        SolidCase{"cube_at", [] {}, [] { Point3 p = {1, 2, 3}; return create_regular_cube_at(&p); },
                  8, 6, p3(.5f, 1.5f, 2.5f), p3(1.5f, 2.5f, 3.5f), "box"},
        SolidCase{"cube_view_sizes", [] {},
                  [] { return object_add_cube_view(qb_new_object(), 2, 4, 6); }, 8, 6,
                  p3(-1, -2, -3), p3(1, 2, 3), nullptr},
        SolidCase{"add_cube_reversed_corners", [] {},
                  [] { Point3 a = {1, 2, 3}, b = {-1, 0, 0}; return add_cube(0, &a, &b); }, 8, 6,
                  p3(-1, 0, 0), p3(1, 2, 3), "box"},
        SolidCase{"sphere_defaults", [] {}, [] { return create_regular_sphere(); }, 134, 144,
                  p3(-.5f, -.5f, -.5f), p3(.5f, .5f, .5f), "sphere"},
        SolidCase{"sphere_triangles", [] { prefs_sphere_triangles = 1; },
                  [] { return create_regular_sphere(); }, 134, 264, p3(-.5f, -.5f, -.5f),
                  p3(.5f, .5f, .5f), "sphere"},
        SolidCase{"sphere_odd_segments", [] { prefs_num_surface_div = 3; },
                  [] { return create_regular_sphere(); }, 8, 9, p3(-.2165064f, -.5f, -.375f),
                  p3(.4330127f, .5f, .375f), "sphere"},
        SolidCase{"sphere_between_corners", [] { prefs_num_surface_div = 4; },
                  [] { Point3 a = {2, 0, 0}, b = {0, 4, 6}; return add_sphere(0, &a, &b); }, 14,
                  16, p3(0, 0, 0), p3(2, 4, 6), "sphere"},
        SolidCase{"sphere_view", [] {}, [] { return object_add_sphere_view(qb_new_object(), 2); },
                  134, 144, p3(-2, -2, -2), p3(2, 2, 2), nullptr},
        SolidCase{"cylinder_y", [] {}, [] { return new_cylinder(2); }, 26, 36, p3(-.5f, -.5f, -.5f),
                  p3(.5f, .5f, .5f), "cylinder"},
        SolidCase{"cylinder_z", [] { prefs_cylinder_segments = 4; }, [] { return new_cylinder(3); },
                  10, 12, p3(-.5f, -.5f, -.5f), p3(.5f, .5f, .5f), "cylinder"},
        SolidCase{"cylinder_x", [] { prefs_cylinder_segments = 7; }, [] { return new_cylinder(4); },
                  16, 21, p3(-.5f, -.5f * std::cos(3.14159265f / 14), -.5f * 0.9009689f),
                  p3(.5f, .5f * std::cos(3.14159265f / 14), .5f), "cylinder"},
        SolidCase{"cylinder_view", [] {},
                  [] { return object_add_cylinder_view(qb_new_object(), 0, 2, 3, 1, 1); }, 26, 36,
                  p3(-2, -2, -1.5f), p3(2, 2, 1.5f), nullptr},
        SolidCase{"block_ones", [] { prefs_blockx = prefs_blocky = prefs_blockz = 1; },
                  [] { return create_regular_block(); }, 8, 6, p3(-.5f, -.5f, -.5f),
                  p3(.5f, .5f, .5f), "block"},
        SolidCase{"block_threes", [] {}, [] { return create_regular_block(); }, 56, 54,
                  p3(-.5f, -.5f, -.5f), p3(.5f, .5f, .5f), "block"},
        SolidCase{"block_mixed", [] { prefs_blockx = 2, prefs_blocky = 3, prefs_blockz = 4; },
                  [] { return create_regular_block(); }, 54, 52, p3(-.5f, -.5f, -.5f),
                  p3(.5f, .5f, .5f), "block"},
        SolidCase{"block_counts_raised", [] { prefs_blockx = 0, prefs_blocky = -2, prefs_blockz = 1; },
                  [] { return create_regular_block(); }, 8, 6, p3(-.5f, -.5f, -.5f),
                  p3(.5f, .5f, .5f), "block"},
        SolidCase{"icosahedron", [] {}, [] { return create_ico(); }, 12, 20,
                  p3(-.8506508f, -.8506508f, -.8506508f), p3(.8506508f, .8506508f, .8506508f),
                  nullptr}),
    [](const ::testing::TestParamInfo<SolidCase> &info) { return info.param.name; });

TEST_F(PrimitiveTest, CubeCornersCarryTheUnitSquareAndTheFacesTheirOrder) {
  QBObject *o = create_regular_cube();
  // Prepended one by one: the +x side (made last) comes first.
  std::vector<Surface *> s = surfaces_of(o);
  ASSERT_EQ(s.size(), 6u);
  EXPECT_NEAR(s[0]->normal.x, 1, 1e-6);
  EXPECT_NEAR(s[5]->normal.y, -1, 1e-6);
  const float uv[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (Surface *f : s) {
    std::vector<SVertex *> c = corners_of(f);
    ASSERT_EQ(c.size(), 4u);
    for (int i = 0; i < 4; i++) {
      EXPECT_EQ(c[(size_t)i]->u, uv[i][0]);
      EXPECT_EQ(c[(size_t)i]->v, uv[i][1]);
    }
    EXPECT_TRUE(surface_get_twosided(f));
  }
  object_free(o);
}

TEST_F(PrimitiveTest, BoxBetweenCornersIsOneSidedAndCentredBetweenThem) {
  Point3 a = {1, 2, 3}, b = {-1, 0, 0};
  QBObject *o = add_cube(7, &a, &b);
  for (Surface *s : surfaces_of(o)) {
    EXPECT_FALSE(surface_get_twosided(s));
    EXPECT_TRUE(surface_get_shading(s));
  }
  EXPECT_EQ(o->loc.x, 0); EXPECT_EQ(o->loc.y, 1); EXPECT_EQ(o->loc.z, 1.5f);
  // The face at the lowest z (made first, listed last) maps x to 1 - u.
  std::vector<SVertex *> bottom = corners_of(surfaces_of(o).back());
  EXPECT_EQ(bottom[0]->u, 1); EXPECT_EQ(bottom[0]->v, 0);
  EXPECT_EQ(bottom[2]->vertex->x, 1); EXPECT_EQ(bottom[2]->u, 0);
  object_free(o);
}

TEST_F(PrimitiveTest, SphereBandsAreUnbrokenOnlyTheSeamWraps) {
  for (int triangles : {0, 1}) {
    prefs_sphere_triangles = triangles;
    QBObject *o = create_regular_sphere();
    const float h = 1.0f / 12;
    EXPECT_LE(largest_span(o, true), h + 1e-5f);
    EXPECT_LE(largest_span(o, false), h + 1e-5f);
    // Away from the poles a vertex has one v wherever it is a corner, and one
    // u except on the seam (u 1 on the first column, 0 after the last).
    std::map<Vertex *, std::vector<SVertex *>> at;
    for (Surface *s : surfaces_of(o))
      for (SVertex *c : corners_of(s)) at[c->vertex].push_back(c);
    for (auto &entry : at) {
      if (std::fabs(entry.first->y) == 0.5f) continue;  // the poles
      for (SVertex *c : entry.second) {
        EXPECT_EQ(c->v, entry.second[0]->v);
        if (c->u != entry.second[0]->u) {
          EXPECT_NEAR(std::fabs(c->u - entry.second[0]->u), 1, 1e-5);
        }
      }
    }
    for (Surface *s : surfaces_of(o)) {
      EXPECT_FALSE(surface_get_twosided(s));
      EXPECT_TRUE(surface_get_shading(s));
    }
    EXPECT_EQ(qb_object_get_crease_angle(o), 45);
    object_free(o);
  }
}

TEST_F(PrimitiveTest, SpherePolesTakeHalfStepsOnlyInTheNewObject) {
  prefs_num_surface_div = 4;
  Point3 radii = {1, 1, 1}, centre = {0, 0, 0};
  QBObject *sphere = add_sphere_size_centre(&radii, &centre);
  QBObject *view = object_add_sphere_view(qb_new_object(), 1);
  // The south pole's u in each cap triangle: half a step in from the
  // column's edge in the new object, on it in the other.
  auto pole_us = [](QBObject *o) {
    std::vector<float> us;
    for (Surface *s : surfaces_of(o))
      for (SVertex *c : corners_of(s))
        if (c->vertex->y == -1) {
          us.push_back(c->u);
          EXPECT_EQ(c->v, 0);
        }
    std::sort(us.begin(), us.end());
    return us;
  };
  EXPECT_EQ(pole_us(sphere), (std::vector<float>{0.125f, 0.375f, 0.625f, 0.875f}));
  EXPECT_EQ(pole_us(view), (std::vector<float>{0.25f, 0.5f, 0.75f, 1}));
  // Vertices: prepended in the new object (north pole first), appended in
  // the other (south pole first).
  EXPECT_EQ(((Vertex *)sphere->geom.vertexlist->data)->y, 1);
  EXPECT_EQ(((Vertex *)view->geom.vertexlist->data)->y, -1);
  object_free(sphere);
  object_free(view);
}

TEST_F(PrimitiveTest, SphereWithFewSegments) {
  prefs_num_surface_div = 2;
  QBObject *two = create_regular_sphere();
  EXPECT_EQ(two->geom.numvert, 4);
  EXPECT_EQ(two->geom.numsurface, 4);  // caps only
  object_free(two);
  // No rings at all below 1: an empty, finite object.
  for (int n : {0, -3}) {
    prefs_num_surface_div = n;
    QBObject *o = create_regular_sphere();
    EXPECT_EQ(o->geom.numvert, 0);
    EXPECT_EQ(o->geom.numsurface, 0);
    object_free(o);
  }
  prefs_num_surface_div = 1;
  QBObject *one = create_regular_sphere();
  EXPECT_TRUE(bounds(one).finite);
  object_free(one);
}

TEST_F(PrimitiveTest, AddSphereRefusesFewerThanThreeSegments) {
  prefs_num_surface_div = 2;
  Point3 a = {0, 0, 0}, b = {1, 1, 1};
  testing::internal::CaptureStderr();
  EXPECT_EQ(add_sphere(0, &a, &b), nullptr);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("Please set sphere segments to 3 or above"),
            std::string::npos);
}

TEST_F(PrimitiveTest, CylinderSidesCapsAndOpenEnds) {
  QBObject *o = new_cylinder(2);
  int sides = 0, caps = 0;
  for (Surface *s : surfaces_of(o)) {
    EXPECT_FALSE(surface_get_twosided(s));
    if (s->numvert == 4) {
      sides++;
      EXPECT_TRUE(surface_get_shading(s));
      EXPECT_NEAR(s->normal.y, 0, 1e-6);
    } else {
      caps++;
      EXPECT_FALSE(surface_get_shading(s));
      EXPECT_NEAR(std::fabs(s->normal.y), 1, 1e-6);
    }
  }
  EXPECT_EQ(sides, 12);
  EXPECT_EQ(caps, 24);
  EXPECT_LE(largest_span(o, true), 1.0f / 12 + 1e-5f);
  object_free(o);

  prefs_cylinder_has_ends = 0;
  o = new_cylinder(2);
  EXPECT_EQ(o->geom.numvert, 24);
  EXPECT_EQ(o->geom.numsurface, 12);
  EXPECT_FALSE(every_edge_shared_twice(o));
  for (Surface *s : surfaces_of(o)) EXPECT_TRUE(surface_get_twosided(s));
  EXPECT_EQ(inward_faces(o), 0);
  object_free(o);
}

TEST_F(PrimitiveTest, CylinderWithoutSegmentsHasFiniteCapCentres) {
  prefs_cylinder_segments = 0;
  QBObject *o = new_cylinder(0);
  EXPECT_EQ(o->geom.numvert, 2);
  EXPECT_EQ(o->geom.numsurface, 0);
  Box3 b = bounds(o);
  EXPECT_TRUE(b.finite);
  EXPECT_EQ(b.min.z, -0.5f);
  EXPECT_EQ(b.max.z, 0.5f);
  object_free(o);
}

// Flat shapes for every plane code: the front faces the view.
TEST_F(PrimitiveTest, FlatShapesFaceTheirView) {
  for (int plane = 0; plane < 6; plane++) {
    SCOPED_TRACE("plane " + std::to_string(plane));
    Point3 a = {-1, -2, -3}, b = {1, 2, 3};
    struct Built {
      const char *what;
      QBObject *o;
      int vertices, surfaces;
    };
    std::vector<Built> shapes = {
        {"disk", create_regular_disk(plane), 13, 12},
        {"disk between corners", add_disk(plane, &a, &b), 13, 12},
        {"rect", add_rect(plane, &a, &b), 4, 1},
        {"unit rect", create_regular_rect(plane), 4, 1},
        {"mesh", add_mesh(plane, &a, &b), 81, 64},
    };
    prefs_mesh_triangles = 1;
    shapes.push_back({"triangle mesh", create_regular_mesh(plane), 81, 128});
    prefs_mesh_triangles = 0;
    for (Built &s : shapes) {
      SCOPED_TRACE(s.what);
      EXPECT_EQ(s.o->geom.numvert, s.vertices);
      EXPECT_EQ(s.o->geom.numsurface, s.surfaces);
      EXPECT_TRUE(bounds(s.o).finite);
      EXPECT_TRUE(uv_within_unit_square(s.o));
      for (Surface *f : surfaces_of(s.o)) {
        EXPECT_NEAR(f->normal.x, kFront[plane].x, 1e-5);
        EXPECT_NEAR(f->normal.y, kFront[plane].y, 1e-5);
        EXPECT_NEAR(f->normal.z, kFront[plane].z, 1e-5);
      }
      object_free(s.o);
    }
  }
}

TEST_F(PrimitiveTest, PlanarTextureCoordinatesFollowTheVertexPositions) {
  // Top view: u runs with x, v against z; the mapping fills the unit square.
  Point3 a = {0, 0, 0}, b = {2, 0, 4};
  QBObject *o = add_mesh(2, &a, &b);
  for (Surface *s : surfaces_of(o))
    for (SVertex *c : corners_of(s)) {
      EXPECT_FLOAT_EQ(c->u, c->vertex->x / 2);
      EXPECT_FLOAT_EQ(c->v, 1 - c->vertex->z / 4);
    }
  EXPECT_FLOAT_EQ(largest_span(o, true), 0.125f);
  EXPECT_EQ(qb_object_get_crease_angle(o), 180);
  object_free(o);
}

TEST_F(PrimitiveTest, MeshIsACheckerboardOfMaterialsZeroAndOne) {
  prefs_meshx = prefs_meshy = 1;
  QBObject *one = create_regular_mesh(0);
  ASSERT_EQ(one->geom.numsurface, 1);
  EXPECT_EQ(surfaces_of(one)[0]->col, 0);
  object_free(one);

  prefs_meshx = 3, prefs_meshy = 2;
  Point3 a = {0, 0, 0}, b = {3, 2, 0};
  QBObject *o = add_mesh(0, &a, &b);
  for (Surface *s : surfaces_of(o)) {
    const int cell = (int)std::floor(s->centre.x) + (int)std::floor(s->centre.y);
    EXPECT_EQ(s->col, cell % 2) << s->centre.x << " " << s->centre.y;
    EXPECT_TRUE(surface_get_shading(s));
  }
  EXPECT_EQ(o->loc.x, 1.5f); EXPECT_EQ(o->loc.y, 1);
  object_free(o);
}

TEST_F(PrimitiveTest, MeshWithoutCellsHasFinitePositions) {
  for (auto counts : {std::pair<int, int>{0, 3}, {3, 0}, {0, 0}}) {
    prefs_meshx = counts.first, prefs_meshy = counts.second;
    QBObject *o = create_regular_mesh(0);
    EXPECT_EQ(o->geom.numsurface, 0);
    EXPECT_EQ(o->geom.numvert, (counts.first + 1) * (counts.second + 1));
    EXPECT_TRUE(bounds(o).finite);
    object_free(o);
  }
}

TEST_F(PrimitiveTest, EqualCornersGiveAUnitSquareAboutThePoint) {
  Point3 p = {2, 3, 4};
  QBObject *rect = add_rect(1, &p, &p);
  Box3 b = bounds(rect);
  EXPECT_EQ(b.min.x, 2); EXPECT_EQ(b.max.x, 2);
  EXPECT_EQ(b.min.y, 2.5f); EXPECT_EQ(b.max.y, 3.5f);
  EXPECT_EQ(b.min.z, 3.5f); EXPECT_EQ(b.max.z, 4.5f);
  EXPECT_EQ(p.y, 3);  // the caller's point is left alone
  object_free(rect);

  Point3 a, c, centre = {1, 1, 1};
  make_regular_shape(2, &a, &c, &centre, 0);
  EXPECT_EQ(a.x, 0.5f); EXPECT_EQ(a.y, 1); EXPECT_EQ(c.z, 1.5f);
  make_regular_shape(2, &a, &c, &centre, 1);
  EXPECT_EQ(a.y, 0.5f); EXPECT_EQ(c.y, 1.5f);
}

TEST_F(PrimitiveTest, GridIsLinesAcrossTheRectangle) {
  QBObject *o = create_regular_grid(0);
  EXPECT_EQ(o->geom.numvert, 36);
  EXPECT_EQ(o->geom.numsurface, 18);
  for (Surface *s : surfaces_of(o)) {
    EXPECT_EQ(surface_get_type(s), SURFACE_LINE);
    EXPECT_EQ(s->numvert, 2);
    EXPECT_EQ(surface_get_vertex(s, 0)->z, -0.5f);
  }
  object_free(o);
  prefs_grid_object_x = 0, prefs_grid_object_y = -1;  // raised to one cell
  o = create_regular_grid(2);
  EXPECT_EQ(o->geom.numsurface, 4);
  object_free(o);
}

TEST_F(PrimitiveTest, EllipseIsOneClosedLineInPointOrder) {
  QBObject *o = create_regular_elipse(0);
  EXPECT_STREQ(qb_object_get_name(o), "ellipse");
  ASSERT_EQ(o->geom.numsurface, 1);
  Surface *s = surfaces_of(o)[0];
  EXPECT_EQ(surface_get_type(s), SURFACE_CLOSED_LINE);
  EXPECT_EQ(s->numvert, 16);
  EXPECT_EQ(o->geom.numvert, 16);
  std::vector<SVertex *> c = corners_of(s);
  EXPECT_FLOAT_EQ(c[0]->vertex->x, 0.5f);
  EXPECT_NEAR(c[4]->vertex->y, 0.5f, 1e-6);  // a quarter turn later
  EXPECT_EQ((Vertex *)o->geom.vertexlist->data, c[0]->vertex);
  object_free(o);

  // Between corners: radii from the plane's axes; too few points raised to 3.
  prefs_ellipse_segments = 2;
  Point3 a = {0, 0, 0}, b = {4, 2, 6};
  o = add_circle(2, &a, &b);
  EXPECT_EQ(o->geom.numvert, 3);
  Box3 box = bounds(o);
  EXPECT_FLOAT_EQ(box.max.x, 2);
  EXPECT_EQ(box.max.y, 0);
  object_free(o);
}

TEST_F(PrimitiveTest, ArcPointCounts) {
  struct Case {
    float start, end;
    int segments, points;
  } cases[] = {{90, 90, 24, 25}, {0, 1, 24, 3}, {180, 0, 24, 13}, {0, 90, -5, 3}};
  for (const Case &k : cases) {
    QBObject *o = new_arc(0, 1, k.start, k.end, k.segments);
    ASSERT_EQ(o->geom.numsurface, 1);
    Surface *s = surfaces_of(o)[0];
    EXPECT_EQ(surface_get_type(s), SURFACE_LINE);
    EXPECT_EQ(s->numvert, k.points) << k.start << " " << k.end;
    EXPECT_EQ(o->geom.numvert, k.points);
    std::vector<SVertex *> c = corners_of(s);
    const float lo = std::fmin(k.start, k.end) * 3.14159265f / 180;
    EXPECT_NEAR(c.front()->vertex->x, k.start == k.end ? 1 : std::cos(lo), 1e-6);
    if (k.start == k.end) {
      EXPECT_NEAR(c.front()->vertex->x, c.back()->vertex->x, 1e-6);
      EXPECT_NEAR(c.front()->vertex->y, c.back()->vertex->y, 1e-6);
    }
    object_free(o);
  }
}

TEST_F(PrimitiveTest, DegeneratePlaneCodesDoNotFail) {
  Point3 a = {0, 0, 0}, b = {1, 1, 1};
  for (int code : {-1, 6, 9}) {
    std::vector<QBObject *> made = {create_regular_disk(code), create_regular_elipse(code),
                                    create_regular_rect(code), create_regular_grid(code),
                                    create_regular_mesh(code), new_cylinder(code),
                                    add_disk(code, &a, &b), add_circle(code, &a, &b),
                                    new_arc(code, 1, 0, 90, 12)};
    for (QBObject *o : made) {
      ASSERT_NE(o, nullptr);
      EXPECT_TRUE(bounds(o).finite);
      object_free(o);
    }
  }
}

TEST_F(PrimitiveTest, DiskIntoAnObjectLeavesNormalsAndMappingToTheCaller) {
  QBObject *o = object_add_disk_view(qb_new_object(), 0, 1, 2, 4);
  EXPECT_EQ(o->geom.numvert, 5);
  ASSERT_EQ(o->geom.numsurface, 4);
  EXPECT_EQ(((Vertex *)list_last_item(o->geom.vertexlist))->x, 0);  // centre last
  for (Surface *s : surfaces_of(o)) {
    EXPECT_EQ(s->numvert, 3);
    EXPECT_TRUE(s->flags & SURFACE_NORMAL_DIRTY);
  }
  Box3 b = bounds(o);
  EXPECT_FLOAT_EQ(b.max.y, 2);
  object_free(o);
  QBObject *none = object_add_disk_view(qb_new_object(), 0, 1, 1, 0);
  EXPECT_EQ(none->geom.numvert, 1);
  EXPECT_EQ(none->geom.numsurface, 0);
  object_free(none);
}

}  // namespace
