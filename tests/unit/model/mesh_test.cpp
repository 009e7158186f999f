/*
 * Checks the conversion from objects to triangle meshes and back, the triangulation of polygons
 * and the edge searches. Objects are built through the Geometry helper, turned into triangles or a
 * mesh, and judged by counts, areas, winding and corner data. Edge results are held to two slow
 * reference searches record by record, so the order of the records and the direction of an edge
 * count as much as its content. What a call returns, be it a mesh, an array or a list, is released
 * by the test that asked for it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "geometry_fixtures.h"
#include "quib/mesh.h"
#include "quib/normals.h"
#include "quib/triangulate.h"

namespace {

// The edge searches exactly as first written (quadratic), to hold the
// hashed ones to the same results.
std::vector<QBMeshEdge_t> reference_mesh_edges(const QBMesh_t *m) {
  // New records go in at the front, so the edge found last has index 0; the comparison by position
  // depends on this order.
  std::vector<QBMeshEdge_t> list;  // front = index 0
  for (int t = 0; t < m->num_triangles; t++)
    for (int k = 0; k < 3; k++) {
      int a = m->triangles[t].v[k], b = m->triangles[t].v[(k + 1) % 3];
      bool found = false;
      for (QBMeshEdge_t &e : list)
        if ((e.v[0] == a && e.v[1] == b) || (e.v[0] == b && e.v[1] == a)) {
          // t[0] keeps the first triangle while t[1] is overwritten by each later one, so with
          // three triangles on an edge the middle one drops out. An edge used once keeps the {t,
          // t} it starts with.
          e.t[1] = t;
          found = true;
          break;
        }
      if (!found) list.insert(list.begin(), QBMeshEdge_t{{a, b}, {t, t}});
    }
  return list;
}

std::vector<QBMeshEdge_t> reference_object_edges(QBObject *o) {
  std::vector<Surface *> surfaces;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) surfaces.push_back((Surface *)l->data);
  std::vector<QBMeshEdge_t> list;
  auto holds = [&](int a, int b) {
    for (const QBMeshEdge_t &e : list)
      if ((e.v[0] == a && e.v[1] == b) || (e.v[0] == b && e.v[1] == a)) return true;
    return false;
  };
  for (int s = 0; s < (int)surfaces.size(); s++) {
    Surface *S = surfaces[(size_t)s];
    for (listitem *l = S->svlist; l; l = l->next) {
      listitem *next = l->next;
      if (!next) {
        // An open line ends at its last vertex; the other types wrap round to the first one for a
        // closing edge.
        if (S->type == SURFACE_LINE) break;
        next = S->svlist;
      }
      Vertex *A = ((SVertex *)l->data)->vertex, *B = ((SVertex *)next->data)->vertex;
      int pa = list_index(o->geom.vertexlist, A), pb = list_index(o->geom.vertexlist, B);
      bool any = false;
      for (int t = 0; t < (int)surfaces.size(); t++) {
        if (t == s || !surface_contains_vertex(surfaces[(size_t)t], A) ||
            !surface_contains_vertex(surfaces[(size_t)t], B))
          continue;
        // Set even when the edge is already on the list, so that a shared edge does not get an {s,
        // s} record as well. Once the first partner is recorded, holds() keeps later ones out. A
        // partner only needs both ends among its corners, not next to each other.
        any = true;
        if (!holds(pa, pb)) list.insert(list.begin(), QBMeshEdge_t{{pa, pb}, {s, t}});
      }
      if (!any) list.insert(list.begin(), QBMeshEdge_t{{pa, pb}, {s, s}});
    }
  }
  return list;
}

// ASSERT_EQ leaves only this helper, which keeps the loop within both arrays; the calling test
// carries on. memcmp makes the order of the ends and both triangle numbers count.
void expect_edges_equal(const QBMeshEdge_t *got, int n, const std::vector<QBMeshEdge_t> &want) {
  ASSERT_EQ(n, (int)want.size());
  for (int i = 0; i < n; i++) EXPECT_EQ(std::memcmp(&got[i], &want[(size_t)i], sizeof got[i]), 0) << "edge " << i;
}

// Half the length of the cross product of two sides. It has no sign, so the tests check the
// winding separately.
double triangle_area(const Point3 &a, const Point3 &b, const Point3 &c) {
  double ux = b.x - a.x, uy = b.y - a.y, uz = b.z - a.z, wx = c.x - a.x, wy = c.y - a.y, wz = c.z - a.z;
  double x = uy * wz - uz * wy, y = uz * wx - ux * wz, z = ux * wy - uy * wx;
  return 0.5 * std::sqrt(x * x + y * y + z * z);
}

TEST(Mesh, QuadGivesTwoTrianglesAndFiveEdges) {
  Geometry g;
  build_grid(g, 1, 1);
  QBMesh_t *m = qb_object_to_mesh(g.o);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->num_vertices, 4);
  EXPECT_EQ(m->num_triangles, 2);
  ASSERT_EQ(m->num_edges, 5);
  int diagonals = 0;
  // Two different triangle numbers mark an edge between triangles. The quad's four sides carry
  // equal numbers and its diagonal does not, hence 5 edges and a count of 1.
  for (int i = 0; i < m->num_edges; i++) diagonals += m->edges[i].t[0] != m->edges[i].t[1];
  EXPECT_EQ(diagonals, 1);
  expect_edges_equal(m->edges, m->num_edges, reference_mesh_edges(m));

  int dir = 0;
  // dir tells how the ends were given: 1 in stored order, -1 reversed, and 0 together with index
  // -1 when there is no such edge.
  int i = find_edge_in_meshedges(m, m->edges[2].v[0], m->edges[2].v[1], &dir);
  EXPECT_EQ(i, 2);
  EXPECT_EQ(dir, 1);
  EXPECT_EQ(find_edge_in_meshedges(m, m->edges[2].v[1], m->edges[2].v[0], &dir), 2);
  EXPECT_EQ(dir, -1);
  EXPECT_EQ(find_edge_in_meshedges(m, 0, 99, &dir), -1);
  EXPECT_EQ(dir, 0);
  qb_mesh_free(m);
}

TEST(Mesh, NothingToTriangulateGivesNoMesh) {
  Geometry g;
  for (int i = 0; i < 4; i++) g.vertex((float)i, 0, 0);
  // Lines, closed lines and a surface of two corners yield no triangles, and the result is then
  // null, not a mesh with zero triangles.
  g.surface({0, 1, 2, 3}, SURFACE_LINE);
  g.surface({0, 1, 2}, SURFACE_CLOSED_LINE);
  g.surface({0, 1});
  EXPECT_EQ(qb_object_to_mesh(g.o), nullptr);
}

TEST(Mesh, TriangleWithARepeatedVertexIsDropped) {
  Geometry g;
  for (int i = 0; i < 3; i++) g.vertex((float)i, (float)(i == 2), 0);
  g.surface({0, 1, 1});
  g.surface({0, 1, 2});
  QBMesh_t *m = qb_object_to_mesh(g.o);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->num_triangles, 1);
  // Vertex 2 occurs only in the second surface, so this shows which of the two survived.
  EXPECT_EQ(m->triangles[0].v[2], 2);
  qb_mesh_free(m);
}

TEST(Mesh, RoundTripKeepsPositionsCornersTextureCoordinatesAndMaterials) {
  // Cube with a material, texture coordinates and flags of its own on every
  // face; once as quads and once already triangulated.
  for (bool pre_triangulated : {false, true}) {
    Geometry g;
    build_cube(g);
    for (size_t f = 0; f < g.s.size(); f++) {
      Surface *s = g.s[f];
      // The material number identifies the face after the round trip: a triangle finds its face
      // again as col - 2.
      surface_set_col(s, (int)f + 2);
      qb_surface_set_flags(s, f % 2 ? SURFACE_FILE_SMOOTH : SURFACE_FILE_TWOSIDED);
      int k = 0;
      for (listitem *l = s->svlist; l; l = l->next, k++) {
        ((SVertex *)l->data)->u = (float)f + 0.1f * (float)k;
        ((SVertex *)l->data)->v = (float)f - 0.2f * (float)k;
      }
    }
    if (pre_triangulated) {
      std::vector<Surface *> quads = g.s;
      g.s.clear();
      for (Surface *q : quads) {
        listitem *tris = surface_get_triangulations(q);
        ASSERT_EQ(list_count(tris), 2);
        for (listitem *t = tris; t; t = t->next) {
          object_add_surface(g.o, (Surface *)t->data);
          g.s.push_back((Surface *)t->data);
        }
        // The triangles now belong to the object and are still used below, so only the list itself
        // is freed here. g.s ends up with the two triangles of face f at 2f and 2f + 1, which the
        // expected normal relies on.
        list_free(&tris);
        object_remove_surface(g.o, q);
        surface_free(q);
      }
    }
    object_calc_normals_force(g.o);

    QBMesh_t *m = qb_object_to_mesh(g.o);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->num_vertices, 8);
    EXPECT_EQ(m->num_triangles, 12);
    EXPECT_EQ(m->num_edges, 18);  // 12 cube edges and 6 diagonals
    expect_edges_equal(m->edges, m->num_edges, reference_mesh_edges(m));
    QBObject *back = qb_mesh_to_object(m);
    ASSERT_EQ(back->geom.numvert, 8);
    ASSERT_EQ(back->geom.numsurface, 12);
    int i = 0;
    for (listitem *l = back->geom.vertexlist; l; l = l->next, i++) {
      Vertex *v = (Vertex *)l->data;
      EXPECT_EQ(v->x, g.v[(size_t)i]->x);
      EXPECT_EQ(v->y, g.v[(size_t)i]->y);
      EXPECT_EQ(v->z, g.v[(size_t)i]->z);
    }
    object_calc_normals_force(back);

    // Each triangle lies in one face of the cube: its corners are corners of
    // that face with the same texture coordinates, its material and flags
    // are the face's, it winds the same way, and the two triangles of a face
    // cover it.
    std::vector<double> covered(6, 0.0);
    for (listitem *l = back->geom.surfacelist; l; l = l->next) {
      Surface *t = (Surface *)l->data;
      ASSERT_EQ(t->numvert, 3);
      int face = t->col - 2;
      ASSERT_GE(face, 0);
      ASSERT_LT(face, 6);
      Surface *orig = pre_triangulated ? nullptr : g.s[(size_t)face];
      Point3 want_normal = pre_triangulated ? g.s[(size_t)face * 2]->normal : orig->normal;
      EXPECT_EQ(qb_surface_get_flags(t), face % 2 ? (int)SURFACE_FILE_SMOOTH : (int)SURFACE_FILE_TWOSIDED);
      EXPECT_NEAR(t->normal.x, want_normal.x, 1e-6f);
      EXPECT_NEAR(t->normal.y, want_normal.y, 1e-6f);
      EXPECT_NEAR(t->normal.z, want_normal.z, 1e-6f);
      Point3 p[3];
      int k = 0;
      for (listitem *c = t->svlist; c; c = c->next, k++) {
        SVertex *corner = (SVertex *)c->data;
        p[k] = *corner->vertex;
        // The same corner in the original face(s) of this material.
        bool found = false;
        for (Surface *s : g.s) {
          if (s->col != t->col) continue;
          for (listitem *o = s->svlist; o; o = o->next) {
            SVertex *oc = (SVertex *)o->data;
            // Coordinates, u and v are expected to be carried over without arithmetic, so they are
            // compared exactly.
            if (oc->vertex->x == corner->vertex->x && oc->vertex->y == corner->vertex->y &&
                oc->vertex->z == corner->vertex->z && oc->u == corner->u && oc->v == corner->v)
              found = true;
          }
        }
        EXPECT_TRUE(found) << "face " << face << " corner " << k;
      }
      covered[(size_t)face] += triangle_area(p[0], p[1], p[2]);
    }
    for (double a : covered) EXPECT_NEAR(a, 1.0, 1e-6);
    qb_mesh_free(m);
    object_free(back);
  }
}

TEST(Triangulation, ConcavePolygonIsCoveredExactly) {
  // An L of area 3: six corners, four triangles, all inside and none wound
  // against the polygon.
  Geometry g;
  // A 2 by 2 square with a 1 by 1 notch cut from its upper right corner: 4 - 1 = 3.
  float xy[6][2] = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  for (auto &p : xy) g.vertex(p[0], p[1], 0);
  Surface *l = g.surface({0, 1, 2, 3, 4, 5});
  listitem *tris = surface_get_triangulations(l);
  ASSERT_EQ(list_count(tris), 4);
  double area = 0;
  for (listitem *t = tris; t; t = t->next) {
    Surface *s = (Surface *)t->data;
    ASSERT_EQ(s->numvert, 3);
    Point3 p[3];
    for (int k = 0; k < 3; k++) p[k] = *surface_get_vertex(s, k);
    area += triangle_area(p[0], p[1], p[2]);
    // This is the z part of the cross product. The polygon runs counter-clockwise, so a triangle
    // wound the same way gives a positive value.
    double cross = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
    // The corner (1, 1) lies on the line from (2, 0) to (0, 2), so a
    // triangle may be flat; none may be turned over.
    EXPECT_GE(cross, 0) << p[0].x << "," << p[0].y << " " << p[1].x << "," << p[1].y << " " << p[2].x << "," << p[2].y;
    // The centroid is outside the notch (x > 1 and y > 1).
    float cx = (p[0].x + p[1].x + p[2].x) / 3, cy = (p[0].y + p[1].y + p[2].y) / 3;
    EXPECT_FALSE(cx > 1 && cy > 1);
  }
  EXPECT_NEAR(area, 3.0, 1e-6);
  qb_surfacelist_free(&tris);

  QBMesh_t *m = qb_object_to_mesh(g.o);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->num_triangles, 4);
  // Four triangles have 12 sides between them: the six outer ones once and the three diagonals
  // twice.
  EXPECT_EQ(m->num_edges, 9);  // six sides, three diagonals
  qb_mesh_free(m);
}

TEST(Triangulation, RejectedPolygons) {
  struct Case {
    const char *name;
    std::vector<std::vector<float>> corners;
    int triangles;  // 0: none
  } cases[] = {
      // Crossing quad: split along its first diagonal.
      {"bow-tie quad", {{0, 0}, {1, 1}, {1, 0}, {0, 1}}, 2},
      {"self-crossing hexagon", {{0, 0}, {2, 0}, {2, 2}, {1, -1}, {0, 2}, {-1, 1}}, 0},
      {"collinear pentagon", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}, 0},
      {"all corners at one point", {{1, 1}, {1, 1}, {1, 1}, {1, 1}, {1, 1}}, 0},
  };
  for (const Case &c : cases) {
    Geometry g;
    Surface *s = new_surface();
    // Each corner gets a vertex of its own, so in the one-point case five different vertices share
    // a position, and the rejection has to rest on coordinates, not on repeated vertices.
    for (auto &p : c.corners) surface_add_vertex(s, g.vertex(p[0], p[1], 0), 0, 0);
    object_add_surface(g.o, s);
    listitem *tris = surface_get_triangulations(s);
    EXPECT_EQ(list_count(tris), c.triangles) << c.name;
    if (c.triangles == 2) {
      Surface *a = (Surface *)tris->data, *b = (Surface *)tris->next->data;
      // The diagonal joins corners 0 and 2, giving (0, 1, 2) and (0, 2, 3), although the sides of
      // the quad cross.
      EXPECT_EQ(surface_get_vertex(a, 0), g.v[0]);
      EXPECT_EQ(surface_get_vertex(a, 1), g.v[1]);
      EXPECT_EQ(surface_get_vertex(a, 2), g.v[2]);
      EXPECT_EQ(surface_get_vertex(b, 0), g.v[0]);
      EXPECT_EQ(surface_get_vertex(b, 1), g.v[2]);
      EXPECT_EQ(surface_get_vertex(b, 2), g.v[3]);
    }
    qb_surfacelist_free(&tris);
    QBMesh_t *m = qb_object_to_mesh(g.o);
    // Without triangles the mesh may be null, and it is still passed to qb_mesh_free, which has to
    // accept that.
    EXPECT_EQ(m ? m->num_triangles : 0, c.triangles) << c.name;
    qb_mesh_free(m);
  }
  // The tessellator still works after the rejections.
  Geometry g;
  build_grid(g, 1, 1);
  listitem *tris = surface_get_triangulations(g.s[0]);
  EXPECT_EQ(list_count(tris), 2);
  qb_surfacelist_free(&tris);
}

TEST(MeshEdges, HashedSearchesMatchTheQuadraticOnes) {
  // A grid, three fins on one edge, a line, a closed line and surfaces with
  // repeated vertices, in one object.
  Geometry g;
  build_grid(g, 3, 2);
  // First index after the grid's vertices. The fins and lines count from here, while the last two
  // surfaces reuse vertices of the grid.
  int base = (int)g.v.size();
  g.vertex(0, 5, 0), g.vertex(1, 5, 0), g.vertex(0, 6, 1), g.vertex(1, 6, -1), g.vertex(0.5f, 7, 0);
  g.surface({base, base + 1, base + 2});
  // This fin runs along the common edge the other way, so the search has to match ends in either
  // order. The third fin exercises the overwriting of t[1] in the mesh.
  g.surface({base + 1, base, base + 3});
  g.surface({base, base + 1, base + 4});
  g.surface({base, base + 2, base + 4}, SURFACE_LINE);
  g.surface({base + 1, base + 3, base + 4}, SURFACE_CLOSED_LINE);
  // The repeated 1 makes an edge from a vertex to itself, and the next surface passes between 2
  // and 3 twice.
  g.surface({0, 1, 1, 5});
  g.surface({2, 3, 2, 6});

  QBMeshEdge_t *edges = nullptr;
  int n = qb_object_find_edges(g.o, &edges);
  expect_edges_equal(edges, n, reference_object_edges(g.o));
  myfree(edges);

  QBMesh_t *m = qb_object_to_mesh(g.o);
  ASSERT_NE(m, nullptr);
  expect_edges_equal(m->edges, m->num_edges, reference_mesh_edges(m));
  listitem *list = qb_mesh_get_edge_list(m);
  std::vector<QBMeshEdge_t> from_list;
  for (listitem *l = list; l; l = l->next) from_list.push_back(*(QBMeshEdge_t *)l->data);
  expect_edges_equal(m->edges, m->num_edges, from_list);
  list_free_all(&list);
  qb_mesh_free(m);
}

TEST(MeshEdges, TwoQuadsSharingAnEdgeGiveSevenRecords) {
  Geometry g;
  // Two rows of three: 0 1 2 at y = 0 and 3 4 5 at y = 1. The quads meet in edge 1-4, so there are
  // 4 + 4 - 1 = 7 records.
  for (int i = 0; i < 6; i++) g.vertex((float)(i % 3), (float)(i / 3), 0);
  g.surface({0, 1, 4, 3});
  g.surface({1, 2, 5, 4});
  QBMeshEdge_t *edges = nullptr;
  int n = qb_object_find_edges(g.o, &edges);
  ASSERT_EQ(n, 7);
  int shared = 0;
  for (int i = 0; i < n; i++)
    if (edges[i].t[0] != edges[i].t[1]) {
      shared++;
      EXPECT_EQ(edges[i].t[0], 0);
      EXPECT_EQ(edges[i].t[1], 1);
    }
  EXPECT_EQ(shared, 1);
  myfree(edges);

  Geometry empty;
  // A non-null pointer goes in, so the null afterwards shows that the call sets it even when it
  // finds no edges.
  edges = (QBMeshEdge_t *)&empty;
  EXPECT_EQ(qb_object_find_edges(empty.o, &edges), 0);
  EXPECT_EQ(edges, nullptr);
}

TEST(Mesh, AddingAndDeleting) {
  QBMesh_t *m = qb_new_mesh();
  Point3 p[3] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
  qb_mesh_add_vertices(m, p, 2);
  // The second batch must be appended, so p[2] lands at index 2 behind the first two.
  qb_mesh_add_vertices(m, p + 2, 1);
  ASSERT_EQ(m->num_vertices, 3);
  EXPECT_EQ(m->vertices[2].z, 9.0f);
  QBMeshTriangle_t t{};
  t.v[0] = 0, t.v[1] = 1, t.v[2] = 2, t.material = 4;
  qb_mesh_add_triangles(m, &t, 1);
  qb_mesh_add_triangles(m, &t, 1);
  EXPECT_EQ(m->num_triangles, 2);
  // The same triangle added twice still has three edges, each met first in triangle 0 and then in
  // triangle 1.
  EXPECT_EQ(qb_mesh_find_edges(m), 3);
  EXPECT_EQ(m->edges[0].t[1], 1);
  qb_mesh_delete_all_triangles(m);
  EXPECT_EQ(m->num_triangles, 0);
  EXPECT_EQ(m->triangles, nullptr);

  // Positions of an object without vertices: no array and no count left
  // behind it.
  Geometry empty;
  // m still holds the three vertices added above, so the call must drop them and reset the count,
  // not merely add nothing.
  EXPECT_EQ(qb_mesh_get_object_vertices(empty.o, m), 0);
  EXPECT_EQ(m->vertices, nullptr);
  EXPECT_EQ(m->num_vertices, 0);
  qb_mesh_free(m);
}

}  // namespace
