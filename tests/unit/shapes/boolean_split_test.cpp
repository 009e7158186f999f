// Boolean solids: the vertex and face rules, the breaking of one triangle
// by one cutter for every kind of cut, and the classification of faces
// against a solid.
#include <string>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

#include "boolean_fixtures.h"
#include "model/feedback.h"
#include "object_fixtures.h"
#include "quib/vertex.h"
#include "boolean_shapes.h"
#include "shapes/booleans/box_tree.h"
#include "shapes/booleans/bsolid.h"
#include "shapes/booleans/result_assembly.h"

using namespace boolean_op;

namespace {

using Tri = std::array<std::array<double, 3>, 3>;

// A solid of loose triangles whose faces all come from one marked surface.
struct SolidOf {
  Surface *surface = new_surface();
  BSolid solid;
  explicit SolidOf(const std::vector<Tri> &tris) {
    surface->flags |= SURFACE_MARKED;
    for (const Tri &t : tris) {
      BVertex *k[3];
      for (int i = 0; i < 3; i++) k[i] = solid.add_vertex(t[i][0], t[i][1], t[i][2], V_UNKNOWN);
      BFace *f = BSolid::make_face(k[0], k[1], k[2], surface);
      if (f) solid.faces.push_back(f);
    }
    solid.compute_bound();
  }
  ~SolidOf() { surface_free(surface); }
};

const Tri kTriangle = {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}};

double face_area_sum(const BSolid &s) {
  double a = 0;
  for (const BFace *f : s.faces) a += f->area();
  return a;
}

TEST(BooleanSolid, VertexRuleReusesAnEqualPositionAndTakesTheStatus) {
  BSolid s;
  BVertex *a = s.add_vertex(1, 2, 3, V_UNKNOWN);
  BVertex *b = s.add_vertex(1 + 5e-9, 2 - 5e-9, 3, V_BOUNDARY);
  BVertex *c = s.add_vertex(1 + 2e-8, 2, 3, V_UNKNOWN);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->status, V_BOUNDARY);
  EXPECT_NE(a, c);
  // Near a cell border of the lookup grid the first equal vertex still wins.
  BVertex *d = s.add_vertex(1.0 / 1024 - 4e-9, 0, 0, V_UNKNOWN);
  EXPECT_EQ(s.add_vertex(1.0 / 1024 + 4e-9, 0, 0, V_UNKNOWN), d);
}

// Split points join vertices a few float steps away once the join distance
// follows the solids' size: two cuts through one point worked out from
// different float faces must give one vertex, or a sliver is left that no
// later cut can break.
TEST(BooleanSolid, SplitPointsJoinWithinAFewFloatStepsOfTheSolidsSize) {
  struct {
    double largest, apart;
    bool joined;
  } cases[] = {{0.75, 2.1e-8, true}, {0.75, 2e-7, false}, {1000, 5e-5, true}, {1000, 5e-4, false},
               {1e-3, 2e-8, false}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.largest);
    BSolid a, b;
    a.add_vertex(c.largest, 0, 0, V_UNKNOWN);
    b.add_vertex(-c.largest, 0, 0, V_UNKNOWN);
    BVertex *p = a.add_vertex(c.largest / 3, c.largest / 5, 0, V_UNKNOWN);
    a.compute_bound();
    b.compute_bound();
    set_join_distance(&a, &b);
    BVertex *q = a.add_vertex(c.largest / 3 + c.apart, c.largest / 5 - c.apart, 0, V_BOUNDARY);
    EXPECT_EQ(p == q, c.joined);
    // The grid, rebuilt for the new distance, still finds every vertex.
    EXPECT_EQ(a.add_vertex(c.largest, 0, 0, V_UNKNOWN), a.vertices[0]);
  }
}

TEST(BooleanSolid, FaceRuleRefusesEqualCornersAndThinFaces) {
  BSolid s;
  BVertex *a = s.add_vertex(0, 0, 0, 1), *b = s.add_vertex(1, 0, 0, 1);
  BVertex *near_a = new BVertex{5e-9, 5e-9, 0, 1};
  BVertex *sliver = s.add_vertex(0.5, 1e-9, 0, 1), *c = s.add_vertex(0, 1, 0, 1);
  EXPECT_EQ(BSolid::make_face(a, b, near_a, nullptr), nullptr);
  EXPECT_EQ(BSolid::make_face(a, b, sliver, nullptr), nullptr);
  BFace *f = BSolid::make_face(a, b, c, nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_DOUBLE_EQ(f->nz, 1);
  EXPECT_EQ(f->status, F_UNKNOWN);
  delete f;
  // Small is not thin: a corner of 1e-4 sides (area 5e-9) is a face.
  BVertex *e = s.add_vertex(1e-4, 0, 0, 1), *g = s.add_vertex(0, 1e-4, 0, 1);
  BFace *small = BSolid::make_face(a, e, g, nullptr);
  EXPECT_NE(small, nullptr);
  delete small;
  delete near_a;
}

TEST(BooleanSolid, SolidOfAnObjectOnlyOfDegenerateTrianglesHasNoFaces) {
  init_classes();
  QBObject *o = new_object(0);
  Vertex *a = new_vertex_set(0, 0, 0), *b = new_vertex_set(1, 0, 0), *c = new_vertex_set(2, 0, 0);
  for (Vertex *v : {a, b, c}) object_add_vertex(o, v);
  qb_object_add_triangle(o, a, b, c);
  BSolid *s = build_solid(o);
  EXPECT_EQ(s->faces.size(), 0u);
  EXPECT_EQ(s->vertices.size(), 3u);
  delete s;
  object_free(o);
}

struct CutCase {
  const char *name;
  Tri cutter;
  size_t faces;          // faces of the triangle afterwards
  int boundary_corner;   // corner (0..2) that must be a boundary vertex, or -1
};

// Cutters in planes through or across the triangle (0,0,0) (4,0,0) (0,4,0).
const CutCase kCuts[] = {
    // Through corner k1 and the opposite edge: in two.
    {"corner to edge", {{{-10, -10, -10}, {10, 10, -10}, {0, 0, 20}}}, 2, 0},
    // From corner k1 to a point inside: in three around the point.
    {"corner to inside", {{{-10, -10, -1}, {-10, -10, 1}, {1, 1, 0}}}, 3, 0},
    // Across two edges: in three.
    {"edge to edge", {{{1, -10, -10}, {1, 10, -10}, {1, 0, 20}}}, 3, -1},
    // From an edge to a point inside: in four.
    {"edge to inside", {{{1, -10, -1}, {1, -10, 1}, {1, 1, 0}}}, 4, -1},
    // Both ends inside: in five.
    {"inside to inside", {{{1, 0.5, -1}, {1, 0.5, 1}, {1, 1.5, 0}}}, 5, -1},
    // Touching corner k2 only: not broken, k2 on the boundary.
    {"vertex to vertex", {{{4, -5, -5}, {4, 5, -5}, {4, 0, 5}}}, 1, 1},
    // Apart: nothing happens.
    {"apart", {{{10, -5, -5}, {10, 5, -5}, {10, 0, 5}}}, 1, -1},
};

TEST(BooleanSplit, OneTriangleAgainstOneCutter) {
  for (const CutCase &c : kCuts) {
    SCOPED_TRACE(c.name);
    SolidOf s({kTriangle}), o({c.cutter});
    BVertex *corners[3] = {s.solid.faces[0]->k1, s.solid.faces[0]->k2, s.solid.faces[0]->k3};
    EXPECT_EQ(split_solid(&s.solid, &o.solid), 1);
    EXPECT_EQ(s.solid.faces.size(), c.faces);
    // The pieces cover the triangle exactly, all facing the same way.
    EXPECT_NEAR(face_area_sum(s.solid), 8, 1e-9);
    for (const BFace *f : s.solid.faces) EXPECT_NEAR(f->nz, 1, 1e-12);
    if (c.boundary_corner >= 0) {
      EXPECT_EQ(corners[c.boundary_corner]->status, V_BOUNDARY);
    }
    // New vertices are boundary vertices; the cutter is left whole.
    for (size_t v = 3; v < s.solid.vertices.size(); v++)
      EXPECT_EQ(s.solid.vertices[v]->status, V_BOUNDARY);
    EXPECT_EQ(o.solid.faces.size(), 1u);
  }
}

TEST(BooleanSplit, ARefusedBreakLeavesTheFaceAsItWas) {
  // The cut from k3 lands 5e-7 from k1 on an edge that meets k1 at a very
  // small angle: the sliver (k1, P, k3) is thinner than the tolerance, so
  // the whole break is not done (and P, that close to k1's edge, is not
  // put in on its own either).
  const Tri thin = {{{0, 0, 0}, {4, 0, 0}, {4, 0.04, 0}}};
  const double px = 5e-7, vx = 4 - 5e-7, vy = 0.04;
  const Tri cutter = {{{px - 10 * vx, -10 * vy, -5}, {px + 11 * vx, 11 * vy, -5},
                       {px + 0.5 * vx, 0.5 * vy, 10}}};
  SolidOf s({thin}), o({cutter});
  BFace *before = s.solid.faces[0];
  EXPECT_EQ(split_solid(&s.solid, &o.solid), 1);
  ASSERT_EQ(s.solid.faces.size(), 1u);
  EXPECT_EQ(s.solid.faces[0], before);
  EXPECT_TRUE(s.solid.retired.empty());
}

TEST(BooleanSplit, ASmallPieceThatIsNotThinIsMade) {
  // The cut from k3 lands 5e-8 from k1 on an edge square to k1's other
  // edge: the piece (k1, P, k3) is tiny in area but 5e-8 thick, so it is
  // made and the face broken in two.
  const Tri right = {{{0, 0, 0}, {4, 0, 0}, {0, 0.1, 0}}};
  const double px = 5e-8, vx = -5e-8, vy = 0.1;
  const Tri cutter = {{{px - 10 * vx, -10 * vy, -5}, {px + 11 * vx, 11 * vy, -5},
                       {px + 0.5 * vx, 0.5 * vy, 10}}};
  SolidOf s({right}), o({cutter});
  EXPECT_EQ(split_solid(&s.solid, &o.solid), 1);
  EXPECT_EQ(s.solid.faces.size(), 2u);
  EXPECT_NEAR(face_area_sum(s.solid), 0.2, 1e-12);
}

TEST(BooleanSplit, APointTheTableTakesForInsideButLiesOnAnEdgeIsPutInOnItsOwn) {
  // The cutter's plane holds k1 and passes 2e-8 from k2, and the cutter ends
  // 5e-9 from the edge (k1, k2): its end P is taken for a point inside the
  // face, and the break in three around it would leave the flat piece
  // (k1, k2, P). P is put in across the edge instead.
  const Tri face = {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}};
  const Tri cutter = {{{-1, -5e-9, -1}, {-1, -5e-9, 1}, {1, 5e-9, 0}}};
  SolidOf s({face}), o({cutter});
  EXPECT_EQ(split_solid(&s.solid, &o.solid), 1);
  ASSERT_EQ(s.solid.faces.size(), 2u);
  EXPECT_NEAR(face_area_sum(s.solid), 8, 1e-7);  // P lies 5e-9 off the edge
  for (const BFace *f : s.solid.faces) EXPECT_NEAR(f->nz, 1, 1e-12);
  const BVertex *p = s.solid.vertices.back();
  EXPECT_NEAR(p->x, 1, 1e-12);
  EXPECT_EQ(p->status, V_BOUNDARY);
}

TEST(BooleanSplit, ASecondCutThroughAPointReusesItsVertex) {
  // A square of two triangles cut along its other diagonal: both halves are
  // broken at the square's centre, which becomes one vertex.
  const Tri t1 = {{{0, 0, 0}, {4, 0, 0}, {0, 4, 0}}}, t2 = {{{4, 0, 0}, {4, 4, 0}, {0, 4, 0}}};
  SolidOf s({t1, t2}), o({Tri{{{-10, -10, -10}, {10, 10, -10}, {0, 0, 20}}}});
  EXPECT_EQ(split_solid(&s.solid, &o.solid), 1);
  EXPECT_EQ(s.solid.faces.size(), 4u);
  ASSERT_EQ(s.solid.vertices.size(), 5u);
  const BVertex *centre = s.solid.vertices[4];
  EXPECT_NEAR(centre->x, 2, 1e-12);
  EXPECT_NEAR(centre->y, 2, 1e-12);
  EXPECT_EQ(centre->status, V_BOUNDARY);
}

TEST(BooleanSplit, APointOnOneSideOfAnEdgeIsPutIntoTheFaceAcrossIt) {
  // A square of two triangles whose first half was broken at the middle of
  // the diagonal they share, the second half not: the second half's
  // diagonal is used one way only, and the point on it goes in across it.
  const Tri first_a = {{{0, 0, 0}, {4, 0, 0}, {2, 2, 0}}}, first_b = {{{0, 0, 0}, {2, 2, 0}, {0, 4, 0}}};
  const Tri second = {{{4, 0, 0}, {4, 4, 0}, {0, 4, 0}}};
  SolidOf s({first_a, first_b, second});
  ASSERT_EQ(s.solid.faces.size(), 3u);
  const BFace *whole = s.solid.faces[2];
  EXPECT_EQ(close_edge_gaps(&s.solid), 1);
  ASSERT_EQ(s.solid.faces.size(), 4u);
  EXPECT_EQ(std::find(s.solid.faces.begin(), s.solid.faces.end(), whole), s.solid.faces.end());
  EXPECT_NEAR(face_area_sum(s.solid), 16, 1e-12);
  // Every edge inside the square is now used both ways; its outline alone
  // stays open, with no point on it to put in.
  const BVertex *middle = s.solid.vertices[2];
  ASSERT_NEAR(middle->x, 2, 1e-12);
  int with_middle = 0;
  for (const BFace *f : s.solid.faces) {
    EXPECT_NEAR(f->nz, 1, 1e-12);
    with_middle += f->k1 == middle || f->k2 == middle || f->k3 == middle;
  }
  EXPECT_EQ(with_middle, 4);
  EXPECT_EQ(close_edge_gaps(&s.solid), 0);
}

TEST(BooleanSplit, ParallelLinesGiveNoPointAndNoBreak) {
  BLine l = BLine::make(0, 0, 0, 1, 0, 0), m = BLine::make(0, 1, 0, 1, 0, 0);
  double p[3] = {7, 7, 7};
  EXPECT_FALSE(lines_intersection(l, m, p));
  BLine n = BLine::make(2, -1, 0, 0, 1, 0);
  ASSERT_TRUE(lines_intersection(l, n, p));
  EXPECT_NEAR(p[0], 2, 1e-12);
  EXPECT_NEAR(p[1], 0, 1e-12);
}

TEST(BooleanSplit, EscapeStopsTheSplitAndKeepsWhatWasDone) {
  int (*previous)(void) = model_feedback.escape_pressed;
  model_feedback.escape_pressed = [] { return 1; };
  SolidOf s({kTriangle}), o({kCuts[2].cutter});
  EXPECT_EQ(split_solid(&s.solid, &o.solid), 0);
  EXPECT_EQ(s.solid.faces.size(), 1u);
  model_feedback.escape_pressed = previous;
}

TEST(BooleanSplit, AFaceBoundEndsTheSplit) {
  // Two cutters: the first breaks the triangle in five, the second breaks
  // some pieces again. A bound of three faces ends the split after the first
  // break, which is kept whole.
  const CutCase *first = nullptr, *second = nullptr;
  for (const CutCase &c : kCuts) {
    if (std::string(c.name) == "inside to inside") first = &c;
    if (std::string(c.name) == "edge to edge") second = &c;
  }
  ASSERT_TRUE(first && second);
  SolidOf whole({kTriangle}), o({first->cutter, second->cutter});
  ASSERT_EQ(split_solid(&whole.solid, &o.solid), 1);
  ASSERT_GT(whole.solid.faces.size(), 5u);
  SolidOf s({kTriangle});
  EXPECT_EQ(split_solid(&s.solid, &o.solid, 3), -1);
  EXPECT_EQ(s.solid.faces.size(), 5u);
  EXPECT_NEAR(face_area_sum(s.solid), 8, 1e-9);
}

// ---------------------------------------------------------------- classification

class BooleanClassify : public SceneTest {};

struct RayCase {
  const char *name;
  Tri face;
  int status;
};

// Faces against the unit cube about the origin.
const RayCase kRays[] = {
    {"inside, facing up", {{{-0.1, -0.1, 0}, {0.1, -0.1, 0}, {0, 0.1, 0}}}, F_INSIDE},
    {"above, facing up: meets nothing", {{{-0.1, -0.1, 2}, {0.1, -0.1, 2}, {0, 0.1, 2}}}, F_OUTSIDE},
    {"below, facing up: the near wall decides",
     {{{-0.1, -0.1, -2}, {0.1, -0.1, -2}, {0, 0.1, -2}}}, F_OUTSIDE},
    {"on the top, facing the same way", {{{-0.1, -0.1, 0.5}, {0.1, -0.1, 0.5}, {0, 0.1, 0.5}}}, F_SAME},
    {"on the top, facing the other way",
     {{{-0.1, -0.1, 0.5}, {0, 0.1, 0.5}, {0.1, -0.1, 0.5}}}, F_OPPOSITE},
    {"beside, facing away", {{{2, -0.1, -0.1}, {2, 0.1, -0.1}, {2, 0, 0.1}}}, F_OUTSIDE},
};

TEST_F(BooleanClassify, ByRayAgainstACube) {
  QBObject *cube = create_regular_cube();
  BSolid *o = build_solid(cube);
  for (const RayCase &c : kRays) {
    SCOPED_TRACE(c.name);
    SolidOf s({c.face});
    unsigned seed = 1;
    classify_faces(&s.solid, o, &seed);
    EXPECT_EQ(s.solid.faces[0]->status, c.status);
    // The face hands its status to its unknown corners.
    EXPECT_EQ(s.solid.faces[0]->k1->status, c.status);
  }
  delete o;
  object_free(cube);
}

// Whether a face holds a point of its plane, with the tolerance on every
// edge: a point on an edge shared by two faces is in both, whichever way the
// edge runs, and a face leaning a hair off an axis plane is seen whole.
TEST(BooleanContains, PointsOnSharedEdgesAndFacesOffAnAxisPlane) {
  struct {
    const char *name;
    Tri face;
    double p[3];
    bool in;
  } cases[] = {
      // A fan about the origin; the edge to (3e-17, 0.5) runs along y and the
      // point lies between its ends' x.
      {"left of an edge along y", {{{0, 0, 0.5}, {3.06161713e-17, 0.5, 0.5}, {-0.129409522, 0.482962906, 0.5}}},
       {1.85037171e-17, 0.227670898, 0.5}, true},
      {"right of the same edge", {{{0, 0, 0.5}, {0.129409522, 0.482962906, 0.5}, {3.06161713e-17, 0.5, 0.5}}},
       {1.85037171e-17, 0.227670898, 0.5}, true},
      {"on a corner", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {1, 0, 0}, true},
      {"beyond the long side", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {0.5 + 1e-6, 0.5, 0}, false},
      {"beyond a corner", {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}}, {-1e-6, -1e-6, 0}, false},
      // Nearly the plane y = 0 (normal 1e-6 off y towards x).
      {"a face a hair off y = 0", {{{0, 0, 0}, {0, 0, 1}, {1, 1e-6, 0}}}, {0.25, 0.25e-6, 0.25}, true},
      {"beside that face", {{{0, 0, 0}, {0, 0, 1}, {1, 1e-6, 0}}}, {0.75, 0.75e-6, 0.75}, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    SolidOf s({c.face});
    ASSERT_EQ(s.solid.faces.size(), 1u);
    EXPECT_EQ(face_contains(s.solid.faces[0], c.p), c.in);
  }
}

TEST_F(BooleanClassify, KnownCornersDecideInOrderAndBoundaryCornersNever) {
  QBObject *cube = create_regular_cube();
  BSolid *o = build_solid(cube);
  struct {
    int k1, k2, k3, status;
  } cases[] = {
      {V_INSIDE, V_OUTSIDE, V_UNKNOWN, F_INSIDE},
      {V_BOUNDARY, V_OUTSIDE, V_INSIDE, F_OUTSIDE},
      {F_SAME, F_OPPOSITE, V_INSIDE, F_INSIDE},
      // Only boundary corners: the ray decides (the face lies inside).
      {V_BOUNDARY, V_BOUNDARY, V_BOUNDARY, F_INSIDE},
  };
  for (const auto &c : cases) {
    SolidOf s({Tri{{{-0.1, -0.1, 0}, {0.1, -0.1, 0}, {0, 0.1, 0}}}});
    BFace *f = s.solid.faces[0];
    f->k1->status = c.k1, f->k2->status = c.k2, f->k3->status = c.k3;
    unsigned seed = 1;
    classify_faces(&s.solid, o, &seed);
    EXPECT_EQ(f->status, c.status);
  }
  delete o;
  object_free(cube);
}

TEST_F(BooleanClassify, ARayInAPlaneOfTheOtherSolidIsTurnedReproducibly) {
  // Centroid on the plane x = 0.5 of the cube's side, normal along it: the
  // ray lies in that plane and is turned a little before it decides.
  QBObject *cube = create_regular_cube();
  BSolid *o = build_solid(cube);
  int first = 0;
  for (int run = 0; run < 2; run++) {
    SolidOf s({Tri{{{0.5, -0.1, 0}, {0.6, 0.1, 0}, {0.4, 0.1, 0}}}});
    BFace *f = s.solid.faces[0];
    ASSERT_NEAR(f->nz, 1, 1e-12);
    unsigned seed = 1;
    classify_faces(&s.solid, o, &seed);
    EXPECT_NE(f->status, F_UNKNOWN);
    EXPECT_NE(seed, 1u);  // the generator was used
    if (run == 0) {
      first = f->status;
    } else {
      EXPECT_EQ(f->status, first);
    }
  }
  delete o;
  object_free(cube);
}

}  // namespace

TEST_F(BooleanClassify, TheBoxTreeGivesTheStatusesOfTheFullScan) {
  // Rays cast against the faces the tree finds along them decide as rays
  // cast against every face, over the placements of the property test
  // (grid ones included, where rays run in planes of the other solid).
  int rays = 0;
  for (unsigned seed = 1; seed <= 40; seed++) {
    const boolean_shapes::Placement p = boolean_shapes::placement_of_seed(seed);
    QBObject *a = boolean_shapes::build(boolean_shapes::make_shape(p.ka), p.a);
    QBObject *b = boolean_shapes::build(boolean_shapes::make_shape(p.kb), p.b);
    mark_candidate_surfaces(a, b);
    std::unique_ptr<BSolid> sa(build_solid(a)), sb(build_solid(b));
    ASSERT_EQ(split_solid(sa.get(), sb.get()), 1);
    ASSERT_EQ(split_solid(sb.get(), sa.get()), 1);
    for (auto [s, o] : {std::pair<BSolid *, BSolid *>{sa.get(), sb.get()}, {sb.get(), sa.get()}}) {
      std::vector<BBound> boxes;
      for (const BFace *g : o->faces) boxes.push_back(g->bound);
      const BoxTree tree(boxes);
      for (const BFace *f : s->faces) {
        unsigned scan_seed = 1, tree_seed = 1;
        ASSERT_EQ(classify_by_ray(f, o, &tree_seed, &tree), classify_by_ray(f, o, &scan_seed))
            << "seed " << seed << ": " << p.describe();
        rays++;
      }
    }
    object_free(a);
    object_free(b);
  }
  EXPECT_GT(rays, 10000);
}

namespace {

// A unit cube of 12 triangles (counter-clockwise from outside).
QBObject *cube_with_split_top(bool weld_gap) {
  QBObject *o = new_object(0);
  Vertex *v[8];
  for (int i = 0; i < 8; i++) {
    v[i] = new_vertex_set(i & 1 ? 1 : 0, i & 2 ? 1 : 0, i & 4 ? 1 : 0);
    object_add_vertex(o, v[i]);
  }
  // The top (z = 1) is cut at x = 0.5 into two quads; the front (y = 0) and
  // back (y = 1) faces still run straight past the cut points.
  Vertex *front = new_vertex_set(0.5f, 0, 1), *back = new_vertex_set(0.5f, 1, 1);
  object_add_vertex(o, front);
  object_add_vertex(o, back);
  // A copy of corner 7 a hair away, used by one triangle only.
  Vertex *seven = v[7];
  if (weld_gap) {
    seven = new_vertex_set(1 + 2e-7f, 1, 1);
    object_add_vertex(o, seven);
  }
  auto quad = [&](Vertex *a, Vertex *b, Vertex *c, Vertex *d) {
    qb_object_add_triangle(o, a, b, c);
    qb_object_add_triangle(o, a, c, d);
  };
  quad(v[0], v[2], v[3], v[1]);                        // bottom
  quad(v[4], front, back, v[6]);                       // top, left half
  qb_object_add_triangle(o, front, v[5], seven);       // top, right half
  qb_object_add_triangle(o, front, v[7], back);
  quad(v[0], v[1], v[5], v[4]);                        // front
  quad(v[2], v[6], v[7], v[3]);                        // back
  quad(v[0], v[4], v[6], v[2]);                        // left
  quad(v[1], v[3], v[7], v[5]);                        // right
  return o;
}

}  // namespace

class BooleanSeams : public SceneTest {};

TEST_F(BooleanSeams, SplitPointsOnAnEdgeAndVerticesAHairApartAreJoined) {
  for (bool gap : {false, true}) {
    SCOPED_TRACE(gap ? "with a vertex a hair apart" : "T-junctions only");
    QBObject *o = cube_with_split_top(gap);
    EXPECT_NE(boolean_shapes::seam_fault(o), "");
    seal_seams(o);
    EXPECT_EQ(boolean_shapes::seam_fault(o), "");
    EXPECT_NEAR(object_volume(o), 1, 1e-6);
    EXPECT_EQ(o->geom.numvert, 10);
    EXPECT_EQ(tree_inconsistency(o), "");
    object_free(o);
  }
}

namespace {

// A unit cube with the point p (index 8) on its top, 5e-8 inside from the
// middle of the front edge (or of the left edge): the side face beside that
// edge already has p in its edge, as a cut through p would leave it, and p
// lies on the top's edge at the sealing's distance. The top is made of the
// given polygons (corner indexes; 0-7 the cube's corners, bit 0 x, bit 1 y,
// bit 2 z).
QBObject *cube_with_point_by_its_top(bool left, const std::vector<std::vector<int>> &top) {
  QBObject *o = new_object(0);
  Vertex *v[9];
  for (int i = 0; i < 8; i++) {
    v[i] = new_vertex_set(i & 1 ? 1 : 0, i & 2 ? 1 : 0, i & 4 ? 1 : 0);
    object_add_vertex(o, v[i]);
  }
  v[8] = left ? new_vertex_set(5e-8f, 0.5f, 1) : new_vertex_set(0.5f, 5e-8f, 1);
  object_add_vertex(o, v[8]);
  auto add = [&](const std::vector<int> &corners) {
    Surface *s = new_surface();
    for (int c : corners) surface_add_vertex(s, v[c], 0, 0);
    object_add_surface(o, s);
  };
  add({0, 2, 3, 1});  // bottom
  for (const std::vector<int> &t : top) add(t);
  add(left ? std::vector<int>{0, 1, 5, 4} : std::vector<int>{0, 1, 5, 8, 4});  // front
  add({2, 6, 7, 3});                                                          // back
  add(left ? std::vector<int>{0, 4, 8, 6, 2} : std::vector<int>{0, 4, 6, 2});  // left
  add({1, 3, 7, 5});                                                          // right
  return o;
}

}  // namespace

// Putting a vertex into an edge can close up a polygon narrower than the
// sealing's distance: the vertex is its own corner. The polygon is parted
// at the vertex it then passes twice; a part that only walks an edge there
// and back goes.
TEST_F(BooleanSeams, APolygonThatTakesItsOwnCornerIntoAnEdgeIsPartedThere) {
  const struct {
    const char *what;
    bool left;
    std::vector<std::vector<int>> top;
    int surfaces_after;
  } cases[] = {
      // A sliver between the front edge and p, beside the rest of the top:
      // with p put into its long edge it walks (4, p, 5, p) and goes.
      {"sliver along an edge", false, {{4, 5, 8}, {8, 5, 7, 6, 4}}, 6},
      // One polygon round the top that crosses it to p on the left edge and
      // back (two triangles touching at p), and the triangle between them:
      // with p put into the left edge, two triangles.
      {"two triangles touching at a corner", true, {{4, 5, 8, 7, 6}, {8, 5, 7}}, 8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    QBObject *o = cube_with_point_by_its_top(c.left, c.top);
    EXPECT_NE(boolean_shapes::seam_fault(o), "");
    seal_seams(o);
    EXPECT_EQ(boolean_shapes::seam_fault(o), "");
    EXPECT_EQ(o->geom.numsurface, c.surfaces_after);
    EXPECT_EQ(o->geom.numvert, 9);
    EXPECT_NEAR(object_volume(o), 1, 1e-6);
    EXPECT_EQ(tree_inconsistency(o), "");
    object_free(o);
  }
}
