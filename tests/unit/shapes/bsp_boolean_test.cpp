// The boolean on space-partitioning trees: splitting by a plane, planes of
// polygons whose first corners are in line, deep trees, the mesh
// operations, and command_do_boolean3 on objects (volumes, a concave face,
// disjoint operands, interpolated texture coordinates, undo and redo).
#include <cmath>
#include <cstdint>
#include <map>
#include <random>

#include "edit_fixtures.h"
#include "quib/boolean_undo.h"
#include "quib/bsp_boolean.h"
#include "quib/primitives.h"
#include "quib/undo.h"
#include "shapes/bsp_tree.h"
#include "solid_measures.h"

namespace {

BspVertex bv(float x, float y, float z, float u = 0, float v = 0) { return {{x, y, z}, {0, 0, 1}, u, v, 0}; }

BspPolygon polygon(std::vector<BspVertex> vertices) {
  BspPolygon p;
  EXPECT_TRUE(bsp_make_polygon(std::move(vertices), &p));
  return p;
}

// Signed volume enclosed by the polygons (fans; outward normals count positive).
double volume_of(const std::vector<BspPolygon> &polygons) {
  double sum = 0;
  for (const BspPolygon &p : polygons)
    for (size_t k = 2; k < p.vertices.size(); k++) {
      const float *a = p.vertices[0].pos, *b = p.vertices[k - 1].pos, *c = p.vertices[k].pos;
      sum += (double)a[0] * ((double)b[1] * c[2] - (double)b[2] * c[1]) -
             (double)a[1] * ((double)b[0] * c[2] - (double)b[2] * c[0]) +
             (double)a[2] * ((double)b[0] * c[1] - (double)b[1] * c[0]);
    }
  return sum / 6;
}

double volume_of(QBObject *o) { return enclosed_volume(o); }

// The six faces of an axis box, outward, as polygons.
std::vector<BspPolygon> box_polygons(float x0, float y0, float z0, float x1, float y1, float z1) {
  auto p = [&](int i) { return bv(i & 1 ? x1 : x0, i & 2 ? y1 : y0, i & 4 ? z1 : z0); };
  const int faces[6][4] = {{0, 2, 3, 1}, {4, 5, 7, 6}, {0, 1, 5, 4}, {2, 6, 7, 3}, {0, 4, 6, 2}, {1, 3, 7, 5}};
  std::vector<BspPolygon> out;
  for (const auto &f : faces) out.push_back(polygon({p(f[0]), p(f[1]), p(f[2]), p(f[3])}));
  return out;
}

BspMesh box_mesh(float x0, float y0, float z0, float x1, float y1, float z1) {
  BspMesh m;
  for (const BspPolygon &p : box_polygons(x0, y0, z0, x1, y1, z1)) {
    uint32_t base = (uint32_t)m.vertices.size();
    m.vertices.insert(m.vertices.end(), p.vertices.begin(), p.vertices.end());
    for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + k);
  }
  return m;
}

// True when every surface of the object turns one way (no notch).
bool all_surfaces_convex(QBObject *o) {
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    std::vector<Vertex *> c;
    for (listitem *k = ((Surface *)l->data)->svlist; k; k = k->next) c.push_back(((SVertex *)k->data)->vertex);
    double nx = 0, ny = 0, nz = 0;  // Newell's normal
    for (size_t i = 0; i < c.size(); i++) {
      const Vertex *p = c[i], *q = c[(i + 1) % c.size()];
      nx += (double)(p->y - q->y) * (p->z + q->z);
      ny += (double)(p->z - q->z) * (p->x + q->x);
      nz += (double)(p->x - q->x) * (p->y + q->y);
    }
    for (size_t i = 0; i < c.size(); i++) {
      const Vertex *p = c[i], *q = c[(i + 1) % c.size()], *r = c[(i + 2) % c.size()];
      double e[3] = {q->x - p->x, q->y - p->y, q->z - p->z}, f[3] = {r->x - q->x, r->y - q->y, r->z - q->z};
      double turn = (e[1] * f[2] - e[2] * f[1]) * nx + (e[2] * f[0] - e[0] * f[2]) * ny + (e[0] * f[1] - e[1] * f[0]) * nz;
      if (turn < -1e-9) return false;
    }
  }
  return true;
}

QBObject *box_object(float x0, float y0, float z0, float x1, float y1, float z1) {
  Point3 a = {x0, y0, z0}, b = {x1, y1, z1};
  QBObject *o = add_cube(0, &a, &b);
  object_add_child(qb_get_world(), o);
  return o;
}

}  // namespace

TEST(BspSplit, Table) {
  // One triangle (facing +z) against a plane, with the list each part lands in.
  const BspPolygon tri = polygon({bv(0, 0, 0, 0, 0), bv(2, 0, 0, 1, 0), bv(0, 2, 0, 0, 1)});
  struct Case {
    const char *name;
    BspPlane plane;
    size_t coplanar_front, coplanar_back, front, back;
  } cases[] = {
      {"wholly in front", {{0, 0, 1}, -1}, 0, 0, 1, 0},
      {"wholly behind", {{0, 0, 1}, 1}, 0, 0, 0, 1},
      {"in the plane, same facing", {{0, 0, 1}, 0}, 1, 0, 0, 0},
      {"in the plane within 1e-5", {{0, 0, 1}, 5e-6f}, 1, 0, 0, 0},
      {"in the plane, facing away", {{0, 0, -1}, 0}, 0, 1, 0, 0},
      {"spanning", {{1, 0, 0}, 1}, 0, 0, 1, 1},
      {"touching at a corner only", {{1, 0, 0}, 2}, 0, 0, 0, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<BspPolygon> cf, cb, f, b;
    bsp_split_polygon(c.plane, tri, &cf, &cb, &f, &b);
    EXPECT_EQ(cf.size(), c.coplanar_front);
    EXPECT_EQ(cb.size(), c.coplanar_back);
    EXPECT_EQ(f.size(), c.front);
    EXPECT_EQ(b.size(), c.back);
  }
}

TEST(BspSplit, SpanningEdgeGetsOneSharedInterpolatedVertex) {
  BspPolygon tri = polygon({bv(0, 0, 0, 0, 0), bv(4, 0, 0, 1, 0), bv(0, 4, 0, 0, 1)});
  tri.vertices[0].normal[0] = 1, tri.vertices[0].normal[2] = 0;  // normal (1, 0, 0) at the first corner
  std::vector<BspPolygon> cf, cb, f, b;
  bsp_split_polygon({{1, 0, 0}, 1}, tri, &cf, &cb, &f, &b);
  ASSERT_EQ(f.size(), 1u);
  ASSERT_EQ(b.size(), 1u);
  ASSERT_EQ(f[0].vertices.size(), 3u);  // (1,0) (4,0) (1,3)
  ASSERT_EQ(b[0].vertices.size(), 4u);  // (0,0) (1,0) (1,3) (0,4)
  // The new point on the edge (0,0)-(4,0) is the same in both halves.
  const BspVertex &m1 = f[0].vertices[0], &m2 = b[0].vertices[1];
  for (int k = 0; k < 3; k++) EXPECT_EQ(m1.pos[k], m2.pos[k]);
  EXPECT_FLOAT_EQ(m1.pos[0], 1);
  EXPECT_FLOAT_EQ(m1.u, 0.25f);
  EXPECT_FLOAT_EQ(m1.normal[0], 0.75f);  // a quarter of the way from (1,0,0) to (0,0,1)
  EXPECT_FLOAT_EQ(m1.normal[2], 0.25f);
  EXPECT_EQ(m1.spare, 0);
  // The point on the edge (4,0)-(0,4) at x = 1.
  const BspVertex &n1 = f[0].vertices[2];
  EXPECT_FLOAT_EQ(n1.pos[1], 3);
  EXPECT_FLOAT_EQ(n1.u, 0.25f);
  EXPECT_FLOAT_EQ(n1.v, 0.75f);
}

TEST(BspPlane, FirstNonCollinearTripleAndDroppedPolygons) {
  // A square whose first three corners lie on a line still faces +z.
  BspPolygon p;
  ASSERT_TRUE(bsp_make_polygon({bv(0, 0, 0), bv(1, 0, 0), bv(2, 0, 0), bv(2, 2, 0), bv(0, 2, 0)}, &p));
  EXPECT_FLOAT_EQ(p.plane.n[2], 1);
  EXPECT_FLOAT_EQ(p.plane.w, 0);
  // Repeated first corner: the plane comes from a later pair.
  ASSERT_TRUE(bsp_make_polygon({bv(0, 0, 1), bv(0, 0, 1), bv(1, 0, 1), bv(0, 1, 1)}, &p));
  EXPECT_FLOAT_EQ(p.plane.n[2], 1);
  EXPECT_FLOAT_EQ(p.plane.w, 1);
  // All on one line, or all in one place: no plane, and the tree never sees it.
  EXPECT_FALSE(bsp_make_polygon({bv(0, 0, 0), bv(1, 1, 1), bv(3, 3, 3)}, &p));
  EXPECT_FALSE(bsp_make_polygon({bv(1, 1, 1), bv(1, 1, 1), bv(1, 1, 1)}, &p));
  EXPECT_FALSE(p.plane.is_set());
}

TEST(BspTree, DeepTreesNeedNoRecursion) {
  // A chain of 300000 nodes, each behind the one before: walked, cloned,
  // inverted, clipped through and freed on the heap's stacks.
  const int depth = 300000;
  std::unique_ptr<BspNode> root(new BspNode);
  BspNode *n = root.get();
  for (int i = 0; i < depth; i++) {
    n->plane = {{0, 0, 1}, (float)-i};
    if (i + 1 < depth) {
      n->back.reset(new BspNode);
      n = n->back.get();
    }
  }
  n->polygons.push_back(polygon({bv(0, 0, 0), bv(1, 0, 0), bv(0, 1, 0)}));
  EXPECT_EQ(root->all_polygons().size(), 1u);
  // A triangle behind every plane reaches the last node, which has no back: dropped.
  EXPECT_TRUE(root->clip_polygons({polygon({bv(0, 0, -2e6f), bv(1, 0, -2e6f), bv(0, 1, -2e6f)})}).empty());
  std::unique_ptr<BspNode> copy = root->clone();
  copy->invert();
  EXPECT_EQ(copy->all_polygons().size(), 1u);
  EXPECT_TRUE(copy->front && !copy->back);
  copy->clip_to(*root);
  copy.reset();
  root.reset();
}

TEST(BspTree, APolygonOffItsOwnPlaneEndsTheBuild) {
  // Rounding can leave a sliver's corners farther than the tolerance from
  // the plane computed from them; here the plane is set off on purpose. The
  // polygon that gives a node its plane joins that node all the same.
  BspPolygon off = polygon({bv(0, 0, 0), bv(1, 0, 0), bv(0, 1, 0)});
  off.plane.w = -1;  // every corner 1 in front of it
  BspPolygon other = polygon({bv(0, 0, 2), bv(1, 0, 2), bv(0, 1, 2)});
  BspWork work(1000, nullptr);  // a build that did not end would run into this
  std::unique_ptr<BspNode> tree;
  ASSERT_NO_THROW(tree = bsp_tree_of({off, other}));
  ASSERT_EQ(tree->polygons.size(), 1u);
  EXPECT_EQ(tree->polygons[0].plane.w, -1);
  ASSERT_TRUE(tree->front);
  EXPECT_EQ(tree->front->polygons.size(), 1u);
  EXPECT_FALSE(tree->back);
  EXPECT_FALSE(tree->front->front || tree->front->back);
}

// Triangles in general position (a fixed draw) split each other a lot.
std::vector<BspPolygon> scattered_triangles(int n, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<float> at(-1, 1);
  std::vector<BspPolygon> out;
  while ((int)out.size() < n) {
    BspPolygon p;
    if (bsp_make_polygon({bv(at(rng), at(rng), at(rng)), bv(at(rng), at(rng), at(rng)), bv(at(rng), at(rng), at(rng))},
                         &p))
      out.push_back(std::move(p));
  }
  return out;
}

TEST(BspWork, TheBoundAndStopEndAnOperationAndTheScopeNests) {
  const std::vector<BspPolygon> a = scattered_triangles(60, 1), b = scattered_triangles(60, 2);
  size_t unbounded = 0;
  {
    BspWork all(SIZE_MAX, nullptr);
    bsp_subtract(*bsp_tree_of(a), *bsp_tree_of(b));
    unbounded = all.made();
  }
  ASSERT_GT(unbounded, 8192u);
  {
    BspWork bounded(unbounded / 2, nullptr);
    EXPECT_THROW(bsp_subtract(*bsp_tree_of(a), *bsp_tree_of(b)), BspTooLarge);
  }
  {
    static int asked;
    asked = 0;
    BspWork stopped(SIZE_MAX, [] { return ++asked == 2 ? 1 : 0; });
    EXPECT_THROW(bsp_subtract(*bsp_tree_of(a), *bsp_tree_of(b)), BspStopped);
    EXPECT_EQ(asked, 2);
    EXPECT_LT(stopped.made(), unbounded);
    {
      BspWork inner(SIZE_MAX, nullptr);  // its own count; the outer one waits
      bsp_tree_of(a);
      EXPECT_GT(inner.made(), 0u);
    }
    const size_t outer = stopped.made();
    bsp_tree_of({a[0]});
    EXPECT_EQ(stopped.made(), outer + 1);
  }
  // Outside every scope nothing is counted or bounded.
  EXPECT_NO_THROW(bsp_subtract(*bsp_tree_of(a), *bsp_tree_of(b)));
}

TEST(BspMeshOperations, OffsetCubesVolumes) {
  const BspMesh a = box_mesh(0, 0, 0, 2, 2, 2), b = box_mesh(1, 1, 1, 3, 3, 3);
  auto volume = [](const BspMesh &m) {
    std::vector<BspPolygon> tris;
    EXPECT_EQ(m.indices.size() % 3, 0u);
    for (size_t t = 0; t < m.indices.size(); t += 3) {
      EXPECT_EQ(m.indices[t], t);  // every triangle has vertices of its own, in order
      tris.push_back({{m.vertices[m.indices[t]], m.vertices[m.indices[t + 1]], m.vertices[m.indices[t + 2]]}, {}});
    }
    return volume_of(tris);
  };
  EXPECT_NEAR(volume(bsp_mesh_subtract(a, b)), 7, 1e-4);
  EXPECT_NEAR(volume(bsp_mesh_intersect(a, b)), 1, 1e-4);
  EXPECT_NEAR(volume(bsp_mesh_union(a, b)), 15, 1e-4);
  // Disjoint: subtraction leaves A, intersection nothing, union both.
  const BspMesh far = box_mesh(5, 5, 5, 6, 6, 6);
  EXPECT_NEAR(volume(bsp_mesh_subtract(a, far)), 8, 1e-4);
  EXPECT_TRUE(bsp_mesh_intersect(a, far).indices.empty());
  EXPECT_NEAR(volume(bsp_mesh_union(a, far)), 9, 1e-4);
}

TEST_F(EditTest, Boolean3SubtractsOffsetCubesAsOneUndoStep) {
  clear_world();
  QBObject *a = box_object(0, 0, 0, 2, 2, 2);
  QBObject *b = box_object(1, 1, 1, 3, 3, 3);
  qb_object_set_name(a, "first");
  select_objects({a, b});
  const SceneSnapshot before = take_scene_snapshot();
  command_do_boolean3();
  EXPECT_EQ(edit_undo_label, "Boolean");
  ASSERT_EQ(world->numchildren, 1);
  QBObject *r = (QBObject *)world->children->data;
  EXPECT_STREQ(r->name, "object");
  EXPECT_EQ(r->flags & OBJECT_SELECTED, OBJECT_SELECTED);
  EXPECT_NEAR(volume_of(r), 7, 1e-4);
  for (listitem *l = r->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    EXPECT_EQ(s->col, 1);
    EXPECT_EQ(s->source, nullptr);
  }
  const SceneSnapshot after = take_scene_snapshot();
  UNDO();
  EXPECT_EQ(scene_difference(without_selection(take_scene_snapshot()), without_selection(before)), "");
  EXPECT_EQ(a->flags & OBJECT_SELECTED, OBJECT_SELECTED);
  EXPECT_EQ(b->flags & OBJECT_SELECTED, OBJECT_SELECTED);
  EXPECT_EQ(r->flags & OBJECT_SELECTED, 0u);
  REDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), after), "");
  EXPECT_EQ(a->flags & OBJECT_SELECTED, 0u);
  EXPECT_EQ(selection_count_mismatch(), "");
  clear_world();
}

TEST_F(EditTest, Boolean3TriangulatesAConcaveFaceFirst) {
  // A U-shaped prism (concave caps) minus a box across the tops of both
  // arms. Taken whole, each cap would come back as one concave U-shaped
  // surface; the trees are meant for convex pieces only.
  clear_world();
  QBObject *a = add_object("U",
                           {{0, 0, 0}, {3, 0, 0}, {3, 3, 0}, {2, 3, 0}, {2, 1, 0}, {1, 1, 0}, {1, 3, 0}, {0, 3, 0},
                            {0, 0, 1}, {3, 0, 1}, {3, 3, 1}, {2, 3, 1}, {2, 1, 1}, {1, 1, 1}, {1, 3, 1}, {0, 3, 1}},
                           {{7, 6, 5, 4, 3, 2, 1, 0},
                            {8, 9, 10, 11, 12, 13, 14, 15},
                            {0, 1, 9, 8},
                            {1, 2, 10, 9},
                            {2, 3, 11, 10},
                            {3, 4, 12, 11},
                            {4, 5, 13, 12},
                            {5, 6, 14, 13},
                            {6, 7, 15, 14},
                            {7, 0, 8, 15}});
  ASSERT_NEAR(volume_of(a), 7, 1e-6);
  QBObject *b = box_object(-1, 2, -1, 4, 4, 2);
  select_objects({a, b});
  command_do_boolean3();
  ASSERT_EQ(world->numchildren, 1);
  QBObject *r = (QBObject *)world->children->data;
  EXPECT_NEAR(volume_of(r), 7 - 2, 1e-4);
  EXPECT_TRUE(all_surfaces_convex(r));
  clear_world();
}

TEST_F(EditTest, Boolean3EscapeStopsTheRunAndChangesNothing) {
  // Two overlapping spheres: enough work for Escape to be asked.
  clear_world();
  Point3 p = {0, 0, 0}, q = {0.3f, 0.2f, 0.1f};
  QBObject *a = create_regular_sphere_at(&p), *b = create_regular_sphere_at(&q);
  object_add_child(world, a);
  object_add_child(world, b);
  select_objects({a, b});
  const SceneSnapshot before = take_scene_snapshot();
  int (*saved)(void) = model_feedback.escape_pressed;
  model_feedback.escape_pressed = [] { return 1; };
  command_do_boolean3();
  model_feedback.escape_pressed = saved;
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  EXPECT_EQ(undo_count, 0);
  EXPECT_TRUE(said(edit_messages, "Boolean interupted"));
  EXPECT_TRUE(edit_dialogs.empty());
  // Without Escape the same run finishes.
  command_do_boolean3();
  EXPECT_EQ(undo_count, 1);
  clear_world();
}

TEST_F(EditTest, Boolean3DisjointOperandsGiveBackTheFirst) {
  clear_world();
  QBObject *a = box_object(0, 0, 0, 1, 1, 1);
  for (listitem *l = a->geom.surfacelist; l; l = l->next) surface_set_col((Surface *)l->data, 7);
  QBObject *b = box_object(3, 0, 0, 4, 1, 1);
  // Corners as (position, u, v) of A before.
  std::multimap<std::array<float, 5>, int> want;
  for (listitem *l = a->geom.surfacelist; l; l = l->next)
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
      SVertex *s = (SVertex *)c->data;
      want.insert({{s->vertex->x, s->vertex->y, s->vertex->z, s->u, s->v}, 0});
    }
  select_objects({a, b});
  command_do_boolean3();
  ASSERT_EQ(world->numchildren, 1);
  QBObject *r = (QBObject *)world->children->data;
  EXPECT_EQ(r->geom.numsurface, 6);
  EXPECT_EQ(r->geom.numvert, 8);
  std::multimap<std::array<float, 5>, int> got;
  for (listitem *l = r->geom.surfacelist; l; l = l->next) {
    EXPECT_EQ(((Surface *)l->data)->col, 1);
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
      SVertex *s = (SVertex *)c->data;
      got.insert({{s->vertex->x, s->vertex->y, s->vertex->z, s->u, s->v}, 0});
    }
  }
  EXPECT_EQ(got, want);
  EXPECT_NEAR(volume_of(r), 1, 1e-6);
  clear_world();
}

TEST_F(EditTest, Boolean3InterpolatesTextureCoordinatesOnSplitEdges) {
  // Every corner of A carries (u, v) = (x, y); B cuts through A's side
  // faces, so the new corners must carry their own position too.
  clear_world();
  QBObject *a = box_object(0, 0, 0, 1, 1, 1);
  for (listitem *l = a->geom.surfacelist; l; l = l->next)
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
      SVertex *s = (SVertex *)c->data;
      s->u = s->vertex->x;
      s->v = s->vertex->y;
    }
  QBObject *b = box_object(0.3f, -1, -1, 2, 0.6f, 2);
  select_objects({a, b});
  command_do_boolean3();
  QBObject *r = (QBObject *)world->children->data;
  EXPECT_NEAR(volume_of(r), 1 - 0.7 * 0.6, 1e-4);
  // B's faces left in the result lie in x = 0.3 or y = 0.6 and carry B's own
  // coordinates; every other surface comes from A.
  int cut_corners = 0;
  for (listitem *l = r->geom.surfacelist; l; l = l->next) {
    bool on_x = true, on_y = true;
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
      Vertex *v = ((SVertex *)c->data)->vertex;
      on_x = on_x && v->x == 0.3f;
      on_y = on_y && v->y == 0.6f;
    }
    if (on_x || on_y) continue;
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
      SVertex *s = (SVertex *)c->data;
      EXPECT_NEAR(s->u, s->vertex->x, 1e-5);
      EXPECT_NEAR(s->v, s->vertex->y, 1e-5);
      if ((s->vertex->x != 0 && s->vertex->x != 1) || (s->vertex->y != 0 && s->vertex->y != 1)) cut_corners++;
    }
  }
  EXPECT_GT(cut_corners, 0);  // some of A's corners were made on split edges
  clear_world();
}

TEST_F(EditTest, Boolean3RefusalsChangeNothing) {
  clear_world();
  QBObject *a = add_cube("a");
  QBObject *g = add_group();
  QBObject *empty = qb_new_object();
  object_add_child(world, empty);
  QBObject *line = add_line();
  struct Case {
    std::vector<QBObject *> objects;
    int mode;
    const char *message;
  } cases[] = {
      {{a}, SELECT_MODE_OBJECT, "Boolean: select 2 objects"},
      {{}, SELECT_MODE_OBJECT, "Boolean: select 2 objects"},
      {{a, g}, SELECT_MODE_GROUP,
       "Boolean: One of the objects is a group.  Switch to Object mode before using this function."},
      {{a, empty}, SELECT_MODE_OBJECT, "Boolean: One or more of the objects selected has no surfaces"},
      {{line, a}, SELECT_MODE_OBJECT,
       "Boolean: non polygon surfaces detected (lines or polylines). Both objects must be made from polygons "
       "only."},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    select_mode_raw_and_clear(c.mode);
    listitem *list = nullptr;
    for (QBObject *o : c.objects) list_add_item(&list, o);
    qb_selection_select_objectlist(list);
    list_free(&list);
    edit_dialogs.clear();
    edit_undo_label = "";
    const SceneSnapshot before = take_scene_snapshot();
    command_do_boolean3();
    EXPECT_EQ(edit_dialogs, std::vector<std::string>{c.message});
    EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
    EXPECT_EQ(edit_undo_label, "");
  }
  clear_world();
}
