// Selection by rule: the surface tests, loops, boundary and outer vertices,
// connected surfaces, by type and by material, and filling holes.
#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <random>
#include <tuple>
#include <set>
#include <string>
#include <vector>

#include "edit/select_connected.h"
#include "edit_fixtures.h"
#include "quib/edge.h"
#include "quib/fill_holes.h"
#include "quib/primitives.h"
#include "quib/select_criteria.h"
#include "quib/undo_steps.h"
#include "shell/object_commands.h"

namespace {

class SelectCriteriaTest : public EditTest {
 protected:
  void SetUp() override {
    EditTest::SetUp();
    edit_undo_label.clear();
  }

 public:
  // A grid of cols x rows quads in the z = 0 plane (vertex (i, j) at x = i,
  // y = j), optionally each quad split into two triangles; bent round into
  // a tube (the last column of vertices is the first) with `tube`.
  QBObject *add_grid(int cols, int rows, bool triangles = false, bool tube = false) {
    QBObject *o = qb_new_object();
    qb_object_set_name(o, "grid");
    int vcols = tube ? cols : cols + 1;
    grid_cols = vcols;
    grid.clear();
    listitem *vertex_tail = nullptr, *surface_tail = nullptr;  // appended in order
    for (int j = 0; j <= rows; j++)
      for (int i = 0; i < vcols; i++) {
        float x = (float)i, y = (float)j, z = 0;
        if (tube) {
          double a = 2 * M_PI * i / cols;
          x = (float)std::cos(a), z = (float)std::sin(a);
        }
        grid.push_back(new_vertex_set(x, y, z));
        vertex_tail = qb_object_add_vertex_fast(o, grid.back(), vertex_tail);
      }
    for (int j = 0; j < rows; j++)
      for (int i = 0; i < cols; i++) {
        Vertex *a = at(i, j), *b = at((i + 1) % vcols, j), *c = at((i + 1) % vcols, j + 1), *d = at(i, j + 1);
        if (triangles) {
          Surface *s = new_surface(), *t = new_surface();
          surface_add_tri_refs(s, a, b, c);
          surface_add_tri_refs(t, a, c, d);
          surface_tail = object_add_surface_fast(o, s, surface_tail);
          surface_tail = object_add_surface_fast(o, t, surface_tail);
        } else {
          Surface *s = new_surface();
          surface_add_quad_refs(s, a, b, c, d);
          surface_tail = object_add_surface_fast(o, s, surface_tail);
          quad_at.push_back(s);
        }
      }
    object_add_child(world, o);
    object_calc_normals_force(o);
    return o;
  }
  Vertex *at(int i, int j) { return grid[(size_t)(j * grid_cols + i)]; }

  // A unit cube of six outward quads, without the faces named in `open`
  // ("b" bottom, "t" top, "f" front, "k" back, "l" left, "r" right).
  QBObject *add_box(const std::string &open) {
    std::vector<std::vector<int>> faces;
    const struct {
      char key;
      std::vector<int> corners;
    } all[] = {{'b', {0, 3, 2, 1}}, {'t', {4, 5, 6, 7}}, {'f', {0, 1, 5, 4}},
               {'k', {2, 3, 7, 6}}, {'l', {0, 4, 7, 3}}, {'r', {1, 2, 6, 5}}};
    QBObject *o = add_object("box", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}},
                             {});
    for (const auto &f : all) {
      if (open.find(f.key) != std::string::npos) continue;
      Surface *s = new_surface();
      for (int c : f.corners) surface_add_vertex(s, vertex_at(o, c), 0, 0);
      object_add_surface(o, s);
    }
    object_calc_normals_force(o);
    return o;
  }

  static std::set<Vertex *> selected_vertices() {
    std::set<Vertex *> out;
    listitem *l = qb_selection_get_vertices();
    for (listitem *n = l; n; n = n->next) out.insert((Vertex *)n->data);
    list_free(&l);
    return out;
  }
  static std::set<Surface *> selected_surfaces() {
    std::set<Surface *> out;
    listitem *l = qb_selection_get_surfaces();
    for (listitem *n = l; n; n = n->next) out.insert((Surface *)n->data);
    list_free(&l);
    return out;
  }
  static void by_type(const char *word) {
    char name[] = "select_surfaces_by_type";
    std::string w = word;
    char *argv[] = {name, w.data()};
    surfaces_select_by_type(2, argv);
  }

  std::vector<Vertex *> grid;
  std::vector<Surface *> quad_at;
  int grid_cols = 0;
};

// ---- Surface tests ----

TEST_F(SelectCriteriaTest, SurfaceTestsTellTypesCornerCountsAndFlatness) {
  struct Case {
    const char *what;
    std::vector<Position> corners;
    int type;
    int triangle, quad, more, invalid, nonplanar;
  } cases[] = {
      {"flat quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, SURFACE_POLYGON, 0, 1, 0, 0, 0},
      {"quad 2e-5 off its plane", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 2e-5f}}, SURFACE_POLYGON, 0, 1, 0, 0, 1},
      {"quad 5e-6 off its plane", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 5e-6f}}, SURFACE_POLYGON, 0, 1, 0, 0, 0},
      {"first three in line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}}, SURFACE_POLYGON, 0, 1, 0, 0, 1},
      {"triangle", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, SURFACE_POLYGON, 1, 0, 0, 0, 0},
      {"pentagon", {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 1, 0}}, SURFACE_POLYGON, 0, 0, 1, 0, 0},
      {"two-corner polygon", {{0, 0, 0}, {1, 0, 0}}, SURFACE_POLYGON, 0, 0, 0, 1, 0},
      {"bent open line", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 1}}, SURFACE_LINE, 0, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    QBObject *o = qb_new_object();
    object_add_child(world, o);
    Surface *s = new_surface();
    surface_set_type(s, c.type);
    for (const Position &p : c.corners) {
      Vertex *v = new_vertex_set(p[0], p[1], p[2]);
      object_add_vertex(o, v);
      surface_add_vertex(s, v, 0, 0);
    }
    object_add_surface(o, s);
    SCOPED_TRACE(c.what);
    EXPECT_EQ(qb_surface_is_poly_triangle(s), c.triangle);
    EXPECT_EQ(qb_surface_is_poly_quad(s), c.quad);
    EXPECT_EQ(qb_surface_poly_has_more_than_four_vertices(s), c.more);
    EXPECT_EQ(qb_surface_is_invalid_poly(s), c.invalid);
    EXPECT_EQ(qb_surface_is_nonplanar(s), c.nonplanar);
    EXPECT_EQ(qb_surface_is_planar(s), 1 - c.nonplanar);
    EXPECT_EQ(qb_surface_is_polygon(s), c.type == SURFACE_POLYGON);
    EXPECT_EQ(qb_surface_is_line(s), c.type == SURFACE_LINE);
    EXPECT_EQ(qb_surface_is_closedline(s), 0);
  }
}

// ---- Loops ----

TEST_F(SelectCriteriaTest, EdgeLoopRunsAlongTheGridRowToTheBorder) {
  add_grid(4, 3);
  select_vertices({at(1, 2), at(2, 2)});
  command_select_loop();
  std::set<Vertex *> want;
  for (int i = 0; i <= 4; i++) want.insert(at(i, 2));
  EXPECT_EQ(selected_vertices(), want);
  EXPECT_TRUE(said(edit_messages, "selected 4 edges"));
  EXPECT_EQ(edit_undo_label, "select edge loop");
  UNDO();
  EXPECT_EQ(selected_vertices(), (std::set<Vertex *>{at(1, 2), at(2, 2)}));
}

TEST_F(SelectCriteriaTest, EdgeLoopOnTheBorderFollowsTheWholeBorder) {
  add_grid(4, 3);
  select_vertices({at(1, 0), at(2, 0)});
  command_select_loop();
  std::set<Vertex *> want;
  for (int j = 0; j <= 3; j++)
    for (int i = 0; i <= 4; i++)
      if (i == 0 || i == 4 || j == 0 || j == 3) want.insert(at(i, j));
  EXPECT_EQ(selected_vertices(), want);
  EXPECT_TRUE(said(edit_messages, "selected 14 edges"));
}

TEST_F(SelectCriteriaTest, EdgeLoopDoesNotGrowOnTriangles) {
  add_grid(4, 3, true);
  select_vertices({at(1, 1), at(2, 1)});
  command_select_loop();
  EXPECT_EQ(selected_vertices(), (std::set<Vertex *>{at(1, 1), at(2, 1)}));
  EXPECT_TRUE(said(edit_messages, "selected 1 edges"));
}

TEST_F(SelectCriteriaTest, SurfaceLoopGoesRoundTheTubeOnceAndStaysInItsRing) {
  add_grid(8, 2, false, true);
  // quad_at[j * 8 + i]: ring j, segment i.
  select_surfaces({quad_at[0], quad_at[1]});
  command_select_loop();
  std::set<Surface *> want(quad_at.begin(), quad_at.begin() + 8);
  EXPECT_EQ(selected_surfaces(), want);
  EXPECT_EQ(edit_undo_label, "select surface loop");
}

// The loops build the objects' edges and free them again: no corner may be
// left linked to them (reading through such a link reads freed memory).
TEST_F(SelectCriteriaTest, LoopsLeaveNoCornerLinkedToTheirEdges) {
  for (bool surfaces : {false, true}) {
    SCOPED_TRACE(surfaces ? "surface loop" : "edge loop");
    quad_at.clear();
    QBObject *grid = add_grid(4, 3);
    if (surfaces)
      select_surfaces({quad_at[0], quad_at[1]});
    else
      select_vertices({at(1, 2), at(2, 2)});
    command_select_loop();
    for (listitem *l = grid->geom.surfacelist; l; l = l->next)
      for (listitem *c = static_cast<Surface *>(l->data)->svlist; c; c = c->next) {
        QBEdge_t *e = static_cast<SVertex *>(c->data)->edge;
        EXPECT_EQ(e, nullptr);
        if (e) {
          EXPECT_GE(e->num_surfaces, 1);
        }
      }
  }
}

TEST_F(SelectCriteriaTest, LoopRefusesOtherModesAndEmptySelections) {
  QBObject *g = add_grid(2, 2);
  command_select_loop();
  EXPECT_TRUE(said(edit_messages, "selloop : nothing selected"));
  select_objects({g});
  command_select_loop();
  EXPECT_TRUE(said(edit_dialogs, "selloop : must be in surface or vertex mode"));
  EXPECT_EQ(edit_undo_label, "");
}

// ---- Boundary and outer vertices ----

TEST_F(SelectCriteriaTest, BoundaryAndOuterVerticesDifferOnAnInnerSelection) {
  add_grid(3, 3);
  std::set<Vertex *> centre = {at(1, 1), at(2, 1), at(2, 2), at(1, 2)};
  // The centre quad alone: its outline is its own four edges, but in the
  // mesh every one of them has a neighbour.
  select_surfaces({quad_at[4]});
  command_select_outer_vertices();
  EXPECT_EQ(qb_get_select_mode(), SELECT_MODE_VERTEX);
  EXPECT_EQ(selected_vertices(), centre);
  EXPECT_EQ(edit_undo_label, "select outer vertices");
  UNDO();
  UNDO();  // the change of mode
  EXPECT_EQ(qb_get_select_mode(), SELECT_MODE_SURFACE);
  EXPECT_EQ(selected_surfaces(), std::set<Surface *>{quad_at[4]});

  command_select_boundary_vertices();
  EXPECT_EQ(selected_vertices(), std::set<Vertex *>{});
}

TEST_F(SelectCriteriaTest, BoundaryVerticesOfAnOpenBoxAreTheRimOfItsHole) {
  QBObject *box = add_box("t");
  select_objects({box});
  command_select_boundary_vertices();
  EXPECT_EQ(selected_vertices(),
            (std::set<Vertex *>{vertex_at(box, 4), vertex_at(box, 5), vertex_at(box, 6), vertex_at(box, 7)}));
}

// ---- Connected ----

TEST_F(SelectCriteriaTest, ConnectedSelectsOnlyTheSelectedPiece) {
  // Two separate strips of two quads in one object.
  QBObject *o = add_object("pieces", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {2, 0, 0}, {2, 1, 0},
                                      {5, 0, 0}, {6, 0, 0}, {6, 1, 0}, {5, 1, 0}, {7, 0, 0}, {7, 1, 0}},
                           {{0, 1, 2, 3}, {1, 4, 5, 2}, {6, 7, 8, 9}, {7, 10, 11, 8}});
  select_vertices({vertex_at(o, 0), vertex_at(o, 1), vertex_at(o, 2), vertex_at(o, 3)});
  command_surfaces_select_connected();
  EXPECT_TRUE(said(edit_messages, "Selected 2 surfaces"));
  std::set<Vertex *> want;
  for (int i = 0; i < 6; i++) want.insert(vertex_at(o, i));
  EXPECT_EQ(selected_vertices(), want);
  EXPECT_EQ(edit_undo_label, "select connected surfaces");
  // The scratch marks are left clear.
  for (listitem *l = o->geom.surfacelist; l; l = l->next) EXPECT_FALSE(((Surface *)l->data)->flags & SURFACE_MARKED);
}

TEST_F(SelectCriteriaTest, ConnectedFollowsSharedEdgesOnly) {
  // From the first surface of each object: what counts as a shared edge.
  struct Case {
    const char *name;
    std::vector<std::vector<int>> surfaces;
    std::set<int> lines;  // surfaces that are open lines
    std::set<int> want;
  } cases[] = {
      {"a shared corner is not an edge", {{0, 1, 2, 3}, {2, 4, 5, 6}}, {}, {0}},
      {"an edge met in either direction", {{0, 1, 2, 3}, {1, 2, 4, 5}, {4, 2, 1, 6}}, {}, {0, 1, 2}},
      {"three surfaces on one edge", {{0, 1, 2}, {1, 0, 3}, {0, 1, 4}, {5, 6, 7}}, {}, {0, 1, 2}},
      {"a chain reaches its far end", {{0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 5}, {6, 7, 8}}, {}, {0, 1, 2, 3}},
      {"an open line does not close", {{0, 1, 2}, {2, 0, 3}}, {0}, {0}},
      {"an open line shares its segments", {{0, 1, 2}, {1, 0, 3}, {3, 1, 4}}, {0}, {0, 1, 2}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QBObject *o = qb_new_object();
    qb_object_set_name(o, c.name);
    std::vector<Vertex *> v;
    for (int i = 0; i < 9; i++) {
      v.push_back(new_vertex_set((float)i, (float)(i * i % 5), 0));
      object_add_vertex(o, v.back());
    }
    std::vector<Surface *> made;
    for (size_t k = 0; k < c.surfaces.size(); k++) {
      Surface *s = new_surface();
      surface_set_type(s, c.lines.count((int)k) ? SURFACE_LINE : SURFACE_POLYGON);
      for (int i : c.surfaces[k]) surface_add_vertex(s, v[(size_t)i], 0, 0);
      object_add_surface(o, s);
      made.push_back(s);
    }
    object_add_child(world, o);

    select_surfaces({made[0]});
    command_surfaces_select_connected();
    std::set<int> got;
    for (size_t k = 0; k < made.size(); k++)
      if (made[k]->flags & SURFACE_SELECTED) got.insert((int)k);
    EXPECT_EQ(got, c.want);
    for (Vertex *x : v) EXPECT_EQ(x->scratch, nullptr);
  }
}

// Breadth first from the seeds across shared edges, straight from the
// lists: for each surface reached, at each of its edges (an open line's last
// corner starts none), every surface of its object with that edge, in the
// object's surface and corner order.
std::vector<Surface *> reference_connected(const std::vector<Surface *> &seeds) {
  using Key = std::tuple<QBObject *, Vertex *, Vertex *>;
  auto edges_of = [](Surface *s) {
    std::vector<Vertex *> c;
    for (listitem *l = s->svlist; l; l = l->next) c.push_back(((SVertex *)l->data)->vertex);
    std::vector<std::pair<Vertex *, Vertex *>> e;
    const size_t n = c.size(), count = (s->type & SURFACE_FILE_TYPE_MASK) == SURFACE_LINE && n ? n - 1 : n;
    for (size_t i = 0; i < count; i++) e.push_back(std::minmax(c[i], c[(i + 1) % n]));
    return e;
  };
  std::map<Key, std::vector<Surface *>> at_edge;
  std::set<QBObject *> owners;
  for (Surface *s : seeds)
    if (s->owner && owners.insert(s->owner).second)
      for (listitem *l = s->owner->geom.surfacelist; l; l = l->next)
        for (auto e : edges_of((Surface *)l->data)) at_edge[Key(s->owner, e.first, e.second)].push_back((Surface *)l->data);
  std::vector<Surface *> order;
  std::set<Surface *> reached;
  for (Surface *s : seeds)
    if (reached.insert(s).second) order.push_back(s);
  for (size_t i = 0; i < order.size(); i++)
    for (auto e : edges_of(order[i]))
      for (Surface *t : at_edge[Key(order[i]->owner, e.first, e.second)])
        if (reached.insert(t).second) order.push_back(t);
  return order;
}

TEST_F(SelectCriteriaTest, ConnectedMatchesAWalkOverTheListsOnRandomScenes) {
  // Small objects with repeated corners, lines, edges of three or more
  // surfaces and signed zeros (the box must be grown in the same order as
  // a fresh measure); a hidden object may hold selected items too. In vertex
  // mode the vertices' selection order follows the walk.
  std::mt19937 rng(47);
  auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
  const float coords[] = {-1.0f, -0.0f, 0.0f, 0.5f, 1.0f};
  for (int scene = 0; scene < 300; scene++) {
    SCOPED_TRACE(scene);
    clear_world();
    const int mode = scene % 2 ? SELECT_MODE_VERTEX : SELECT_MODE_SURFACE;
    std::vector<Surface *> all;
    std::vector<Vertex *> vertices;
    for (int k = 0, objects = 1 + below(3); k < objects; k++) {
      QBObject *o = qb_new_object();
      std::vector<Vertex *> v;
      for (int i = 0, n = 4 + below(8); i < n; i++) {
        v.push_back(new_vertex_set(coords[below(5)], coords[below(5)], coords[below(5)]));
        object_add_vertex(o, v.back());
        vertices.push_back(v.back());
      }
      for (int i = 0, n = 2 + below(10); i < n; i++) {
        Surface *s = new_surface();
        const int kind = below(7);
        surface_set_type(s, kind == 0 ? SURFACE_LINE : kind == 1 ? SURFACE_CLOSED_LINE : SURFACE_POLYGON);
        for (int c = 0, corners = 2 + below(4); c < corners; c++) surface_add_vertex(s, v[(size_t)below((int)v.size())], 0, 0);
        object_add_surface(o, s);
        all.push_back(s);
      }
      if (k == 2) o->flags &= ~OBJECT_VISIBLE;
      object_add_child(world, o);
    }
    select_mode_raw_and_clear(mode);
    listitem *picked = nullptr;
    if (mode == SELECT_MODE_SURFACE) {
      for (int i = 0, n = 1 + below(3); i < n; i++) list_add_item_unique(&picked, all[(size_t)below((int)all.size())]);
      qb_selection_select_surfacelist(picked);
    } else {
      Surface *whole = all[(size_t)below((int)all.size())];
      for (listitem *c = whole->svlist; c; c = c->next) list_add_item_unique(&picked, ((SVertex *)c->data)->vertex);
      for (int i = 0, n = below(4); i < n; i++) list_add_item_unique(&picked, vertices[(size_t)below((int)vertices.size())]);
      qb_selection_select_vertexlist(picked);
    }
    list_free(&picked);
    std::vector<Surface *> seeds;
    listitem *whole = find_selected_whole_surfaces();
    for (listitem *l = whole; l; l = l->next) seeds.push_back((Surface *)l->data);
    list_free(&whole);
    const std::vector<Surface *> want = reference_connected(seeds);
    std::map<Vertex *, int> order_before;
    for (Vertex *v : vertices)
      if (v->flags & VERTEX_SELECTED) order_before[v] = v->selection_order;
    const int count_before = qb_get_selection()->numvert;

    command_surfaces_select_connected();

    if (mode == SELECT_MODE_SURFACE) {
      std::set<Surface *> expected(want.begin(), want.end());
      EXPECT_EQ(selected_surfaces(), expected);
      QBSelection got = *qb_get_selection();
      find_bounding_box();
      const QBSelection *fresh = qb_get_selection();
      EXPECT_EQ(got.valid, fresh->valid);
      for (auto pick : {&QBSelection::max, &QBSelection::min, &QBSelection::centre, &QBSelection::size})
        EXPECT_EQ(std::memcmp(&(got.*pick), &(fresh->*pick), sizeof(Point3)), 0);
    } else {
      std::map<Vertex *, int> expected = order_before;
      int next = count_before;
      for (Surface *s : want)
        for (listitem *c = s->svlist; c; c = c->next) {
          Vertex *v = ((SVertex *)c->data)->vertex;
          if (!expected.count(v)) expected[v] = next++;
        }
      std::map<Vertex *, int> got;
      for (Vertex *v : vertices)
        if (v->flags & VERTEX_SELECTED) got[v] = v->selection_order;
      EXPECT_EQ(got, expected);
    }
    for (Surface *s : all) EXPECT_FALSE(s->flags & SURFACE_MARKED);
    for (Vertex *v : vertices) EXPECT_EQ(v->scratch, nullptr);
  }
}

// The working arrays kept between walks (about 130 bytes a surface) are
// kept for walks of the same size, given back before a walk over far fewer
// surfaces, and given back when the scene is cleared: the heap holds no more
// after Clear All than it does when no walk was made.
TEST_F(SelectCriteriaTest, ConnectedGivesItsArraysBackWhenTheSceneIsCleared) {
  constexpr int kSide = 160;  // 25,600 quads
  auto heap_in_use = [] {
    struct mallinfo2 m = mallinfo2();
    return (long long)m.uordblks + (long long)m.hblkhd;
  };
  auto big_walk = [&] {
    add_grid(kSide, kSide);
    select_surfaces({quad_at[0]});
    command_surfaces_select_connected();
    ASSERT_TRUE(said(edit_messages, "Selected 25600 surfaces"));
  };
  auto clear_all = [&] {
    command_clear_all();
    world = qb_get_world();
    quad_at.clear();
  };
  // What Clear All gives back, without a walk and after one. Only the
  // clearing itself is measured: the worker threads that building a grid
  // wakes keep scratch room of their own, more or less of it with how the
  // work fell to them, and that must not count here.
  add_grid(kSide, kSide);
  long long before_clear = heap_in_use();
  clear_all();
  const long long freed_without_walk = before_clear - heap_in_use();
  big_walk();
  const size_t kept = select_connected_kept_bytes();
  EXPECT_GE(kept, (size_t)kSide * kSide * 100);
  big_walk();  // the same size again: the same room
  EXPECT_EQ(select_connected_kept_bytes(), kept);
  before_clear = heap_in_use();
  clear_all();
  EXPECT_EQ(select_connected_kept_bytes(), 0u);
  const long long freed_after_walk = before_clear - heap_in_use();
  // (A sanitizer's allocator reports no heap here: nothing to compare.)
  if (before_clear > 0) EXPECT_GT(freed_after_walk - freed_without_walk, (long long)kept * 3 / 4);

  // A much smaller walk after a big one lets the big room go.
  big_walk();
  add_grid(4, 4);
  select_surfaces({quad_at.back()});
  command_surfaces_select_connected();
  EXPECT_TRUE(said(edit_messages, "Selected 16 surfaces"));
  EXPECT_LT(select_connected_kept_bytes(), kept / 8);
  clear_all();
}

TEST_F(SelectCriteriaTest, ConnectedExplainsWhatItNeeds) {
  QBObject *g = add_grid(2, 1);
  struct Case {
    std::function<void()> select;
    const char *dialog;
  } cases[] = {
      {[] { clear_selection(); }, "selconnected : Nothing selected"},
      {[&] { select_objects({g}); }, "selconnected : Must be in Surface or Vertex mode"},
      {[&] { select_vertices({at(0, 0)}); }, "selconn : no whole surfaces selected"},
  };
  for (const Case &c : cases) {
    c.select();
    edit_dialogs.clear();
    command_surfaces_select_connected();
    EXPECT_EQ(edit_dialogs, std::vector<std::string>{c.dialog});
  }
  EXPECT_EQ(edit_undo_label, "");
}

// ---- By type and by material ----

TEST_F(SelectCriteriaTest, ByTypeInObjectModeSelectsTheOwnersOfMatches) {
  QBObject *tri = add_triangle();
  QBObject *q = add_two_quads();
  QBObject *hidden = add_two_quads();
  hidden->flags &= ~OBJECT_VISIBLE;
  select_objects({tri});
  by_type("quad");
  EXPECT_EQ(edit_undo_label, "select surfaces");
  EXPECT_TRUE(said(edit_messages, "Selected surfaces: 2"));
  EXPECT_TRUE(q->flags & OBJECT_SELECTED);
  EXPECT_FALSE(tri->flags & OBJECT_SELECTED);
  EXPECT_FALSE(hidden->flags & OBJECT_SELECTED);
}

TEST_F(SelectCriteriaTest, ByTypeWithNoMatchClearsAsAnUndoableStep) {
  QBObject *tri = add_triangle();
  select_objects({tri});
  by_type("morethan4vertices");
  EXPECT_TRUE(said(edit_messages, "None found"));
  EXPECT_TRUE(nothing_is_selected());
  EXPECT_EQ(edit_undo_label, "select surfaces");
  UNDO();
  EXPECT_TRUE(tri->flags & OBJECT_SELECTED);
}

TEST_F(SelectCriteriaTest, ByTypeIgnoresBadWords) {
  QBObject *tri = add_triangle();
  select_objects({tri});
  by_type("hexagon");
  char name[] = "select_surfaces_by_type";
  char *argv[] = {name};
  surfaces_select_by_type(1, argv);
  EXPECT_TRUE(tri->flags & OBJECT_SELECTED);
  EXPECT_EQ(edit_undo_label, "");
}

TEST_F(SelectCriteriaTest, ByMaterialSelectsVisibleSurfacesOfThatMaterial) {
  QBObject *q = add_two_quads();
  QBObject *locked = add_two_quads();
  surface_set_col(surface_at(q, 1), 7);
  surface_set_col(surface_at(locked, 0), 7);
  locked->flags |= OBJECT_LOCKED;
  select_surfaces({surface_at(q, 0)});
  select_surfaces_by_material(7);
  EXPECT_EQ(selected_surfaces(), std::set<Surface *>{surface_at(q, 1)});
  EXPECT_TRUE(said(edit_messages, "1 surfaces with material #7"));
  EXPECT_EQ(edit_undo_label, "select by material");
  UNDO();
  EXPECT_EQ(selected_surfaces(), std::set<Surface *>{surface_at(q, 0)});

  edit_undo_label.clear();
  for (int m : {9, -1, 65536}) select_surfaces_by_material(m);
  EXPECT_TRUE(said(edit_messages, "No surfaces with material #9"));
  EXPECT_EQ(edit_undo_label, "");
  EXPECT_EQ(selected_surfaces(), std::set<Surface *>{surface_at(q, 0)});
}

// In object mode a selection by material marks the surfaces' owners, a group
// that owns surfaces among them. A later step's undo puts that selection back
// as it was, the group itself marked (not its children instead).
TEST_F(SelectCriteriaTest, ByMaterialInObjectModeSelectsAGroupOwnerThatUndoKeeps) {
  QBObject *holder = add_object("holder", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  holder->type = OBJECT_TYPE_GROUP;
  QBObject *inner = add_object("inner", {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}, {{0, 1, 2}});
  object_remove_child_nocleanup(world, inner);
  object_add_child(holder, inner);
  surface_set_col(surface_at(holder, 0), 7);
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  select_surfaces_by_material(7);
  ASSERT_TRUE(holder->flags & OBJECT_SELECTED);
  SceneSnapshot selected = take_scene_snapshot();
  QBObject *box = create_regular_cube();
  ASSERT_EQ(add_undoable_world_add_object("add box", box), 1);
  UNDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), selected), "");
  EXPECT_TRUE(holder->flags & OBJECT_SELECTED);
  EXPECT_FALSE(inner->flags & OBJECT_SELECTED);
  EXPECT_EQ(selection_count_mismatch(), "");
}

// ---- Filling holes ----

TEST_F(SelectCriteriaTest, FillHolesClosesAnOpenBoxFacingOutward) {
  QBObject *box = add_box("t");
  ASSERT_EQ(qb_object_is_closed(box), 0);
  select_objects({box});
  SceneSnapshot before = take_scene_snapshot();
  command_fill_holes();
  EXPECT_TRUE(said(edit_messages, "Holes filled: 1"));
  EXPECT_EQ(edit_undo_label, "fill holes");
  EXPECT_EQ(box->geom.numsurface, 6);
  EXPECT_EQ(qb_object_is_closed(box), 1);
  Surface *lid = nullptr;
  for (listitem *l = box->geom.surfacelist; l; l = l->next)
    if (qb_surface_get_normal((Surface *)l->data)->z > 0.99f) lid = (Surface *)l->data;
  ASSERT_NE(lid, nullptr);
  EXPECT_EQ(lid->numvert, 4);
  // Every edge now borders exactly two surfaces.
  QBArray *edges = qb_object_get_edge_array(box);
  for (int i = 0; i < qb_array_count(edges); i++) EXPECT_EQ(((QBEdge_t *)qb_array_get(edges, i))->num_surfaces, 2);
  EXPECT_EQ(qb_array_count(edges), 12);
  qb_edgearray_free(edges);
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(SelectCriteriaTest, FillHolesMakesOneSurfacePerHole) {
  QBObject *tube = add_box("tb");
  select_objects({tube});
  command_fill_holes();
  EXPECT_TRUE(said(edit_messages, "Holes filled: 2"));
  EXPECT_EQ(qb_object_is_closed(tube), 1);
}

TEST_F(SelectCriteriaTest, FillHolesOnAClosedObjectRecordsNothing) {
  QBObject *box = add_box("");
  select_objects({box});
  command_fill_holes();
  EXPECT_TRUE(said(edit_messages, "0 boundary edges found.  Not enough to make a surface."));
  EXPECT_TRUE(said(edit_messages, "Holes filled: 0"));
  EXPECT_EQ(edit_undo_label, "");
  EXPECT_EQ(box->geom.numsurface, 6);
}

}  // namespace
