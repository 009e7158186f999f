// Edges of the selection by select mode and flag, the outline and inner
// edges, the selected edges of an edge list, and turning object trees by a
// matrix about a centre.
#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "quib/edge.h"
#include "quib/hierarchy.h"
#include "selection_fixtures.h"

namespace {

using Pair = std::pair<Vertex *, Vertex *>;

// Ordered by address, so an edge has the same key whichever end it starts from. minmax gives
// references; the return type copies the pointers out of the edge, and the key stays usable after
// the edge is freed.
Pair key(const QBEdge_t *e) { return std::minmax(e->v1, e->v2); }

std::vector<QBEdge_t *> edges_of(listitem *l) {
  std::vector<QBEdge_t *> v;
  for (; l; l = l->next) v.push_back((QBEdge_t *)l->data);
  return v;
}

// Each edge's unordered pair mapped to its surface count.
std::map<Pair, int> by_pair(listitem *edges) {
  // Two edges with the same ends fall into one entry, so callers that care about duplicates
  // compare the list's length as well.
  std::map<Pair, int> m;
  for (QBEdge_t *e : edges_of(edges)) m[key(e)] = e->num_surfaces;
  return m;
}

// by_pair of a new list, which is then freed (the edges stay their owner's).
std::map<Pair, int> by_pair_of_new(listitem *edges) {
  std::map<Pair, int> m = by_pair(edges);
  list_free(&edges);
  return m;
}

}  // namespace

// Adds helpers that name vertices and surfaces by index, so the expected edges can be written as
// pairs of numbers.
class SelectionEdges : public SelectionTest {
 protected:
  Pair p(int a, int b) { return std::minmax(qv[a], qv[b]); }
  // Two quads: 0-1-2-3 and 1-4-5-2, sharing the edge 1-2.
  void select_vertices(std::initializer_list<int> which) {
    // Setting the mode also clears the selection, so one helper can follow another in a test
    // without the earlier choice adding to the later one.
    select_mode_raw_and_clear(SELECT_MODE_VERTEX);
    listitem *l = nullptr;
    for (int i : which) list_add_item(&l, qv[i]);
    qb_selection_select_vertexlist(l);
    list_free(&l);
  }
  void select_surfaces(std::initializer_list<int> which) {
    select_mode_raw_and_clear(SELECT_MODE_SURFACE);
    listitem *l = nullptr;
    for (int i : which) list_add_item(&l, surface_at(quads, i));
    qb_selection_select_surfacelist(l);
    list_free(&l);
  }
};

TEST_F(SelectionEdges, ModesAndFlagsOnTwoQuads) {
  build_scene();
  struct Case {
    std::string name;
    std::function<void()> select;
    int flag;
    std::map<Pair, int> want;
  };
  // The number with each pair is how many surfaces the query counted there. With flag 1 only
  // wholly selected surfaces count, so the shared edge 1-2 has 1 when one quad is selected; with
  // flag 0 the neighbour raises it to 2. Vertices 0, 1, 2 give 0-1 and 1-2 but not 0-2, which is a
  // diagonal and no side of a quad. With flag 1 they give nothing, as vertex 3 is missing from the
  // first quad.
  const std::vector<Case> cases = {
      {"surface flag 1: the selected quad's edges only", [&] { select_surfaces({0}); }, 1,
       {{p(0, 1), 1}, {p(1, 2), 1}, {p(2, 3), 1}, {p(3, 0), 1}}},
      {"surface flag 0: the neighbour joins the shared edge", [&] { select_surfaces({0}); }, 0,
       {{p(0, 1), 1}, {p(1, 2), 2}, {p(2, 3), 1}, {p(3, 0), 1}}},
      {"vertex flag 0: pairs of selected vertices", [&] { select_vertices({0, 1, 2}); }, 0,
       {{p(0, 1), 1}, {p(1, 2), 2}}},
      {"vertex flag 1: no surface wholly selected", [&] { select_vertices({0, 1, 2}); }, 1, {}},
      {"vertex flag 1: the whole quad, not its neighbour", [&] { select_vertices({0, 1, 2, 3}); }, 1,
       {{p(0, 1), 1}, {p(1, 2), 1}, {p(2, 3), 1}, {p(3, 0), 1}}},
      {"object mode: every edge of the selected object",
       [&] {
         select_mode_raw_and_clear(SELECT_MODE_OBJECT);
         qb_select_object(quads);
       },
       0,
       {{p(0, 1), 1}, {p(1, 2), 2}, {p(2, 3), 1}, {p(3, 0), 1}, {p(1, 4), 1}, {p(4, 5), 1}, {p(5, 2), 1}}},
      {"nothing selected", [&] { select_mode_raw_and_clear(SELECT_MODE_SURFACE); }, 1, {}},
  };
  for (const Case &c : cases) {
    c.select();
    listitem *edges = qb_selection_get_edges(c.flag);
    // The map hides an edge listed twice, so the length is compared too.
    EXPECT_EQ(list_count(edges), (int)c.want.size()) << c.name;
    EXPECT_EQ(by_pair(edges), c.want) << c.name;
    qb_edgelist_free(&edges);
  }
}

TEST_F(SelectionEdges, OutlineAndInnerEdgesOfTwoSelectedQuads) {
  build_scene();
  select_surfaces({0, 1});
  listitem *outline = qb_selection_get_edges_external();
  std::map<Pair, int> want = {{p(0, 1), 1}, {p(2, 3), 1}, {p(3, 0), 1}, {p(1, 4), 1}, {p(4, 5), 1}, {p(5, 2), 1}};
  // Two quads have 4 + 4 - 1 = 7 edges. The six used by one selected surface form the outline, and
  // 1-2, used by both, is the only inner one.
  EXPECT_EQ(by_pair(outline), want);
  qb_edgelist_free(&outline);

  listitem *inner = qb_selection_get_edges_internal();
  EXPECT_EQ(by_pair(inner), (std::map<Pair, int>{{p(1, 2), 2}}));
  qb_edgelist_free(&inner);
}

TEST_F(SelectionEdges, OutlineAndInnerComeInReverseOrderOfTheSelectionEdges) {
  build_scene();
  select_surfaces({0, 1});
  listitem *all = qb_selection_get_edges(1);
  // Vertex pairs are kept instead of edge pointers, because this list is freed before the outline
  // is asked for.
  std::vector<Pair> outline_order;
  for (QBEdge_t *e : edges_of(all))
    if (e->num_surfaces < 2) outline_order.push_back(key(e));
  // The outline comes last found first, so the order of the full list is turned round before
  // comparing.
  std::reverse(outline_order.begin(), outline_order.end());
  qb_edgelist_free(&all);

  listitem *outline = qb_selection_get_edges_external();
  std::vector<Pair> got;
  for (QBEdge_t *e : edges_of(outline)) got.push_back(key(e));
  EXPECT_EQ(got, outline_order);
  qb_edgelist_free(&outline);
}

TEST_F(SelectionEdges, GroupModeTakesEveryObjectUnderTheGroupInTreeOrder) {
  build_scene();
  select_mode_raw_and_clear(SELECT_MODE_GROUP);
  qb_select_object(cube_b);  // selects "group", the top-level ancestor
  listitem *edges = qb_selection_get_edges(0);
  std::vector<QBEdge_t *> v = edges_of(edges);
  ASSERT_EQ(v.size(), 24u);
  for (size_t i = 0; i < v.size(); i++) {
    // Twelve edges to a cube, cube_a before cube_b, although only cube_b was passed to the
    // selection.
    QBObject *owner = i < 12 ? cube_a : cube_b;
    EXPECT_EQ(v[i]->v1->owner, owner) << i;
    EXPECT_EQ(v[i]->num_surfaces, 2) << i;
  }
  qb_edgelist_free(&edges);
}

TEST_F(SelectionEdges, OpenLinesHaveNoClosingEdgeAndCornersKeepTheirEdgeFields) {
  QBObject *line = qb_new_object();
  Point3 pa{0, 0, 0}, pb{1, 0, 0}, pc{2, 1, 0};
  Vertex *a = object_add_new_vertex(line, &pa), *b = object_add_new_vertex(line, &pb),
         *c = object_add_new_vertex(line, &pc);
  Surface *s = new_surface();
  surface_set_type(s, SURFACE_LINE);
  surface_add_tri_refs(s, a, b, c);
  object_add_surface(line, s);
  object_add_child(world, line);

  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  qb_select_object(line);
  // Cleared first so that any edge pointer the query leaves behind in a corner shows up in the
  // check after it.
  for (listitem *l = s->svlist; l; l = l->next) ((SVertex *)l->data)->edge = nullptr;
  listitem *edges = qb_selection_get_edges(1);
  // Three corners in a row give a-b and b-c. A closed surface would add c-a as a third edge.
  EXPECT_EQ(list_count(edges), 2);
  for (listitem *l = s->svlist; l; l = l->next) EXPECT_EQ(((SVertex *)l->data)->edge, nullptr);
  qb_edgelist_free(&edges);
}

TEST_F(SelectionEdges, SelectedEdgesOfAnEdgeList) {
  build_scene();
  listitem *all = qb_object_get_edges(quads);
  ASSERT_EQ(list_count(all), 7);

  // Both ends must be selected: 1-2 and 1-4 qualify, while 2-4 is only a diagonal of the second
  // quad.
  select_vertices({1, 2, 4});
  EXPECT_EQ(by_pair_of_new(qb_edgelist_find_selected_edges(all)),
            (std::map<Pair, int>{{p(1, 2), 2}, {p(1, 4), 1}}));

  // The edges found are those of the full list, counts included, so 1-2 keeps its 2 although just
  // one of its quads is selected. qb_selection_get_edges(1) would report 1 there.
  select_surfaces({1});
  EXPECT_EQ(by_pair_of_new(qb_edgelist_find_selected_edges(all)),
            (std::map<Pair, int>{{p(1, 2), 2}, {p(1, 4), 1}, {p(4, 5), 1}, {p(5, 2), 1}}));

  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  qb_select_object(quads);
  // Object mode selects no edges of a list, even when the object they came from is selected.
  listitem *none = qb_edgelist_find_selected_edges(all);
  EXPECT_EQ(none, nullptr);
  qb_edgelist_free(&all);
}

TEST_F(SelectionEdges, ObjectSelectedEdgesAppendToTheList) {
  build_scene();
  select_surfaces({0});
  listitem *edges = nullptr;
  qb_object_get_selected_edges(cube_a, 1, &edges);  // nothing of it selected
  EXPECT_EQ(edges, nullptr);
  qb_object_get_selected_edges(quads, 1, &edges);
  qb_object_get_selected_edges(quads, 1, &edges);
  // The second call neither replaces the first block nor merges with it, so the same four pairs
  // are listed twice. by_pair would hide that, hence the plain count.
  EXPECT_EQ(list_count(edges), 8);  // two blocks of four
  qb_edgelist_free(&edges);
}

// ---------------------------------------------------------------- turning about a centre

TEST_F(SceneTest, ObjectRotateMatrixTurnsTheTreeAboutTheCentre) {
  QBObject *group = (QBObject *)qb_new_group();
  object_add_child(world, group);
  QBObject *cube = create_regular_cube();
  object_add_child(group, cube);
  // Both locations and the vertex are turned about the same centre with no regard to the parent,
  // so they are all in one coordinate system and not relative to the group.
  group->loc = Point3{2, 0, 0};
  cube->loc = Point3{1, 1, 0};
  // The assignment through Point3 writes the coordinates only and leaves the rest of the vertex as
  // the cube made it.
  Vertex *v = (Vertex *)cube->geom.vertexlist->data;
  *static_cast<Point3 *>(v) = Point3{2, 0, 5};
  // One flag set and one cleared, so the comparison at the end notices a turn that drops the
  // selection or marks the normals dirty.
  v->flags |= VERTEX_SELECTED;
  v->flags &= ~VERTEX_NORMALS_DIRTY;
  const unsigned int flags = v->flags;

  // A quarter turn about z: (x, y) -> (-y, x), about (1, 0, 0).
  const float quarter[9] = {0, 1, 0, -1, 0, 0, 0, 0, 1};
  Point3 centre{1, 0, 0};
  // The nine floats run column by column: x' = m[0]x + m[3]y + m[6]z = -y and y' = m[1]x + m[4]y +
  // m[7]z = x. For the vertex, (2, 0, 5) less the centre is (1, 0, 5), which turns to (0, 1, 5),
  // and adding the centre back gives (1, 1, 5). Reading the array by rows would turn the other way
  // and give (1, -1, 5).
  object_rotate_matrix(group, quarter, &centre);
  auto near = [](const Point3 &a, Point3 b) {
    return std::fabs(a.x - b.x) < 1e-6f && std::fabs(a.y - b.y) < 1e-6f && std::fabs(a.z - b.z) < 1e-6f;
  };
  EXPECT_TRUE(near(group->loc, {1, 1, 0}));
  EXPECT_TRUE(near(cube->loc, {0, 0, 0}));
  EXPECT_TRUE(near(*v, {1, 1, 5}));
  EXPECT_EQ(v->flags, flags);
}
