// The `boolean` command on real objects: its refusals, the results of each
// operation and their undo step, the assembly of result surfaces, and the
// volume laws over random placements of boxes, spheres and cylinders.
#include <memory>
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "boolean_fixtures.h"
#include "model/feedback.h"
#include "object_fixtures.h"
#include "quib/boolean.h"
#include "quib/edge.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/undo.h"

namespace {

std::string *said_to;
void keep(const char *text) { *said_to += std::string(text) + "|"; }

class BooleanCommand : public SceneTest {
 protected:
  std::string said;
  ModelFeedback saved;
  void SetUp() override {
    SceneTest::SetUp();
    saved = model_feedback;
    said_to = &said;
    model_feedback.dialog = keep;
    clear_all_undos();
    clear_all_redos();
    clear_selection();
  }
  void TearDown() override {
    clear_all_undos();
    clear_all_redos();
    model_feedback = saved;
    SceneTest::TearDown();
  }
  QBObject *add(QBObject *o, const char *name) {
    qb_object_set_name(o, name);
    object_add_child(world, o);
    return o;
  }
  void select(QBObject *a, QBObject *b) {
    clear_selection();
    if (a) qb_select_object(a);
    if (b) qb_select_object(b);
  }
  int run(const char *word) {
    std::string w = word;
    char name[] = "boolean";
    char *argv[] = {name, &w[0]};
    return command_do_boolean(2, argv);
  }
  std::vector<QBObject *> children() {
    std::vector<QBObject *> v;
    for (listitem *l = world->children; l; l = l->next) v.push_back((QBObject *)l->data);
    return v;
  }
  QBObject *last_child() { return children().back(); }
};

// ---------------------------------------------------------------- refusals

TEST_F(BooleanCommand, RefusalsChangeNothing) {
  QBObject *a = add(box_between(0, 0, 0, 1, 1, 1), "a");
  QBObject *b = add(box_between(0.5, 0.5, 0.5, 2, 2, 2), "b");
  QBObject *open = add(box_between(0, 0, 0, 1, 1, 1), "open");
  delete_surface((Surface *)open->geom.surfacelist->data);
  QBObject *lines = add(box_between(0, 0, 0, 1, 1, 1), "lines");
  ((Surface *)lines->geom.surfacelist->data)->type = SURFACE_LINE;
  QBObject *empty = add(new_object(0), "empty");
  QBObject *group = add(new_group(), "group");
  object_add_child(group, box_between(0, 0, 0, 1, 1, 1));
  struct {
    QBObject *first, *second;
    const char *word;
    const char *message;
  } cases[] = {
      {a, nullptr, "union", "Boolean: select 2 objects"},
      {a, group, "union", "Boolean: One of the objects is a group.  Switch to Object mode"},
      {a, empty, "intersect", "Boolean: One or more of the objects selected has no surfaces"},
      {lines, a, "subtract", "Boolean: non polygon surfaces detected (lines or polylines)."},
      {open, a, "cut", "Boolean: invalid object/s - for solid boolean operations, the both "
                       "objects must be 3D and closed (no open edges).\nUse "
                       "Object->Boolean->Knife"},
      {a, open, "knife", "Knife: 2nd object has open edges"},
      {a, b, "Union", ""},
      {a, b, "", ""},
  };
  int children_before = world->numchildren;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    said.clear();
    select(c.first, c.second);
    EXPECT_EQ(run(c.word), 0);
    EXPECT_EQ(said.rfind(c.message, 0), 0u) << said;
    if (!*c.message) EXPECT_EQ(said, "");
    EXPECT_EQ(world->numchildren, children_before);
    EXPECT_EQ(undo_count, 0);
  }
  // No word at all: the usage, nothing read past the command name.
  said.clear();
  char name[] = "boolean";
  char *argv[] = {name, nullptr};
  EXPECT_EQ(command_do_boolean(1, argv), 0);
  EXPECT_NE(said.find("<subtract, union or intersect>"), std::string::npos);
  EXPECT_EQ(undo_count, 0);
}

TEST_F(BooleanCommand, KnifeRunsOnAnOpenFirstObject) {
  QBObject *sheet = add(box_between(-1, -1, 0, 1, 1, 0.5), "sheet");
  // Keep only the bottom face: an open square at z = 0.
  listitem *drop = nullptr;
  for (listitem *l = sheet->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    bool bottom = true;
    for (listitem *c = s->svlist; c; c = c->next) bottom &= ((SVertex *)c->data)->vertex->z == 0;
    if (!bottom) list_add_item(&drop, s);
  }
  qb_object_delete_surfaces(sheet, drop);
  list_free(&drop);
  QBObject *cutter = add(box_between(-0.25, -0.25, -1, 0.25, 0.25, 1), "cutter");
  select(sheet, cutter);
  ASSERT_EQ(run("knifecut"), 1) << said;
  std::vector<QBObject *> kids = children();
  ASSERT_EQ(kids.size(), 2u);
  QBObject *inside = kids[0], *outside = kids[1];
  EXPECT_NEAR(object_area(inside), 0.25, 1e-6);
  EXPECT_NEAR(object_area(outside), 4 - 0.25, 1e-6);
  EXPECT_STREQ(inside->name, "cutter");  // the inside part takes B's attributes
  EXPECT_STREQ(outside->name, "sheet");
  EXPECT_TRUE(inside->flags & OBJECT_SELECTED);
  EXPECT_FALSE(outside->flags & OBJECT_SELECTED);
}

// Faces of A that lie on B go with the part they bound: facing B's way
// with the inside part, facing against it with the outside part. Two
// objects that are the same solid gave parts of a few faces each. (B only
// cuts: a part is A's surface on its side of B, closed only when it is all
// of A.)
TEST_F(BooleanCommand, KnifecutKeepsTheFacesThatLieOnTheCutter) {
  struct {
    const char *name;
    float b[6];              // the cutter's box; A is the unit cube
    double inside, outside;  // area of each part
  } cases[] = {
      {"the same solid", {0, 0, 0, 1, 1, 1}, 6, 0},
      {"within, sharing the bottom face", {-1, -1, 0, 2, 2, 2}, 6, 0},
      {"on top, sharing a face", {0, 0, -1, 1, 1, 0}, 0, 6},
      {"half within, sharing four sides", {0, 0, 0.5f, 1, 1, 2}, 3, 3},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    QBObject *a = add(box_between(0, 0, 0, 1, 1, 1), "a");
    QBObject *b = add(box_between(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]), "b");
    select(a, b);
    ASSERT_EQ(run("knifecut"), 1) << said;
    // The parts in order (inside, outside); an empty part is no object, and
    // the first there is selected.
    std::vector<QBObject *> kids = children();
    std::vector<double> areas;
    for (double area : {c.inside, c.outside})
      if (area > 0) areas.push_back(area);
    ASSERT_EQ(kids.size(), areas.size());
    for (size_t k = 0; k < kids.size(); k++) {
      SCOPED_TRACE(k);
      EXPECT_NEAR(object_area(kids[k]), areas[k], 1e-5);
      EXPECT_EQ((kids[k]->flags & OBJECT_SELECTED) != 0, k == 0);
      if (areas[k] == 6) {
        EXPECT_TRUE(qb_object_is_closed(kids[k]));
        EXPECT_NEAR(object_volume(kids[k]), 1, 1e-5);
      }
    }
    EXPECT_EQ(undo_count, 1);
    clear_all_undos();
    while (world->children) object_delete((QBObject *)world->children->data);

    // "knife" keeps every face of A, in one closed object.
    a = add(box_between(0, 0, 0, 1, 1, 1), "a");
    b = add(box_between(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]), "b");
    select(a, b);
    ASSERT_EQ(run("knife"), 1) << said;
    QBObject *cut = last_child();
    EXPECT_TRUE(qb_object_is_closed(cut));
    EXPECT_NEAR(object_area(cut), 6, 1e-5);
    EXPECT_NEAR(object_volume(cut), 1, 1e-5);
    clear_all_undos();
    while (world->children) object_delete((QBObject *)world->children->data);
  }
}

// ---------------------------------------------------------------- results and undo

TEST_F(BooleanCommand, CutLeavesTwoObjectsAndOneUndoRestoresBothOperands) {
  QBObject *group = add(new_group(), "group");
  QBObject *a = box_between(0, 0, 0, 2, 2, 2);
  qb_object_set_name(a, "a");
  object_add_child(group, a);
  // Offsets chosen so that no corner of one lies on a diagonal of the other.
  QBObject *b = add(box_between(1, 0.75f, 0.625f, 3, 2.75f, 2.625f), "b");
  set_new_select_mode(SELECT_MODE_OBJECT);
  clear_all_undos();
  select(a, b);
  ASSERT_EQ(run("cut"), 1) << said;
  std::vector<QBObject *> kids = children();
  ASSERT_EQ(kids.size(), 3u);  // the emptied group stays
  QBObject *inter = kids[1], *rest = kids[2];
  EXPECT_NEAR(object_volume(inter), 1 * 1.25 * 1.375, 1e-5);
  EXPECT_NEAR(object_volume(rest), 8 - 1 * 1.25 * 1.375, 1e-5);
  EXPECT_TRUE(qb_object_is_closed(inter));
  EXPECT_TRUE(qb_object_is_closed(rest));
  EXPECT_TRUE(inter->flags & OBJECT_SELECTED);
  EXPECT_FALSE(rest->flags & OBJECT_SELECTED);
  EXPECT_EQ(selection_get_num_objects(), 1);
  EXPECT_EQ(undo_count, 1);

  UNDO();
  EXPECT_EQ(a->parent, group);
  EXPECT_EQ(b->parent, world);
  EXPECT_EQ(inter->parent, nullptr);
  EXPECT_TRUE(a->flags & OBJECT_SELECTED);
  EXPECT_TRUE(b->flags & OBJECT_SELECTED);
  EXPECT_EQ(selection_get_num_objects(), 2);

  REDO();  // the same results come back; nothing is built again
  kids = children();
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(kids[1], inter);
  EXPECT_EQ(kids[2], rest);
  EXPECT_EQ(a->parent, nullptr);
  clear_all_undos();
  set_new_select_mode(SELECT_MODE_GROUP);
}

// Knifecut of a first object wholly outside or wholly inside the cutter:
// the part with nothing in it is no object; the other part alone replaces
// the operands, selected, in one undo step that brings both back.
TEST_F(BooleanCommand, KnifecutLeavesNoEmptyPart) {
  struct {
    const char *what;
    float b[6];         // the cutter's box; A is the unit cube
    const char *name;   // of the one part (the inside part takes B's)
  } cases[] = {
      {"apart", {3, 3, 3, 4, 4, 4}, "a"},
      {"within", {-1, -1, -1, 2, 2, 2}, "b"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    clear_all_undos();
    QBObject *a = add(box_between(0, 0, 0, 1, 1, 1), "a");
    QBObject *b = add(box_between(c.b[0], c.b[1], c.b[2], c.b[3], c.b[4], c.b[5]), "b");
    select(a, b);
    ASSERT_EQ(run("knifecut"), 1) << said;
    std::vector<QBObject *> kids = children();
    ASSERT_EQ(kids.size(), 1u);
    QBObject *part = kids[0];
    EXPECT_STREQ(part->name, c.name);
    EXPECT_EQ(part->geom.numsurface, 6);
    EXPECT_NEAR(object_volume(part), 1, 1e-6);
    EXPECT_TRUE(part->flags & OBJECT_SELECTED);
    EXPECT_EQ(selection_get_num_objects(), 1);
    EXPECT_EQ(undo_count, 1);

    UNDO();
    kids = children();
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0], a);
    EXPECT_EQ(kids[1], b);
    EXPECT_EQ(selection_get_num_objects(), 2);
    REDO();
    kids = children();
    ASSERT_EQ(kids.size(), 1u);
    EXPECT_EQ(kids[0], part);
    EXPECT_EQ(undo_count, 1);
    clear_all_undos();
    while (world->children) object_delete((QBObject *)world->children->data);
  }
}

// A knife or knifecut whose first object has no face with an area (one
// flat triangle) leaves nothing of it: the scene, the selection and the undo
// list stay as they were, and the status line says what happened (it kept
// the last step of the work, "getting new object").
TEST_F(BooleanCommand, KnifeWithNothingLeftChangesNothingAndSaysSo) {
  static std::string status;
  model_feedback.message = [](const char *text) { status = text; };
  for (const char *word : {"knife", "knifecut"}) {
    SCOPED_TRACE(word);
    QBObject *a = add(new_object(0), "a");
    Vertex *v[3];
    for (int i = 0; i < 3; i++) {
      v[i] = new_vertex_set(0.25f * (float)i, 0.25f * (float)i, 0.25f * (float)i);
      object_add_vertex(a, v[i]);
    }
    qb_object_add_triangle(a, v[0], v[1], v[2]);
    QBObject *b = add(box_between(-1, -1, -1, 2, 2, 2), "b");
    select(a, b);
    status.clear();
    EXPECT_EQ(run(word), 0) << said;
    EXPECT_EQ(status, "Knife: the first object has no faces to cut; nothing was changed");
    EXPECT_EQ(said, "");
    std::vector<QBObject *> kids = children();
    ASSERT_EQ(kids.size(), 2u);
    EXPECT_EQ(kids[0], a);
    EXPECT_EQ(kids[1], b);
    EXPECT_EQ(a->geom.numsurface, 1);
    EXPECT_EQ(selection_get_num_objects(), 2);
    EXPECT_EQ(undo_count, 0);
    clear_selection();
    while (world->children) object_delete((QBObject *)world->children->data);
  }
}

TEST_F(BooleanCommand, DisjointOperands) {
  QBObject *a = add(box_between(0, 0, 0, 1, 1, 1), "a");
  QBObject *b = add(box_between(5, 5, 5, 6, 6, 6), "b");
  // Texture coordinates of untouched surfaces survive.
  SVertex *corner = (SVertex *)((Surface *)a->geom.surfacelist->data)->svlist->data;
  corner->u = 0.25f, corner->v = 0.75f;
  struct {
    const char *word;
    int surfaces;
    double volume;
  } cases[] = {{"union", 12, 2}, {"intersect", 0, 0}, {"subtract", 6, 1}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    select(a, b);
    ASSERT_EQ(run(c.word), 1);
    QBObject *r = last_child();
    EXPECT_EQ(r->geom.numsurface, c.surfaces);
    EXPECT_NEAR(object_volume(r), c.volume, 1e-6);
    if (c.surfaces) {
      bool found = false;
      for (listitem *l = r->geom.surfacelist; l; l = l->next)
        for (listitem *k = ((Surface *)l->data)->svlist; k; k = k->next) {
          SVertex *sv = (SVertex *)k->data;
          found |= sv->u == 0.25f && sv->v == 0.75f;
        }
      EXPECT_TRUE(found);
    }
    UNDO();
  }
}

TEST_F(BooleanCommand, EscapeWhileSplittingKeepsOperandsAndAddsTheTriangles) {
  QBObject *a = add(box_between(0, 0, 0, 2, 2, 2), "a");
  QBObject *b = add(box_between(1, 1, 1, 3, 3, 3), "b");
  model_feedback.escape_pressed = [] { return 1; };
  select(a, b);
  EXPECT_EQ(run("union"), 0);
  std::vector<QBObject *> kids = children();
  ASSERT_EQ(kids.size(), 3u);
  EXPECT_EQ(kids[0], a);
  EXPECT_EQ(kids[1], b);
  QBObject *part = kids[2];
  EXPECT_STREQ(part->name, "object");
  EXPECT_EQ(part->geom.numsurface, 12);  // a's 12 triangles, none split yet
  EXPECT_EQ(part->geom.numvert, 36);     // three vertices of its own each
  EXPECT_EQ(undo_count, 0);
}

// ---------------------------------------------------------------- assembly

bool all_at_z(Surface *s, float z) {
  for (listitem *c = s->svlist; c; c = c->next)
    if (((SVertex *)c->data)->vertex->z != z) return false;
  return true;
}

TEST_F(BooleanCommand, ASquareCutByAThinBarGivesTwoPolygonsOfOneMaterial) {
  QBObject *a = add(box_between(-2, -2, -0.5, 2, 2, 0.5), "a");
  for (listitem *l = a->geom.surfacelist; l; l = l->next)
    if (all_at_z((Surface *)l->data, 0.5f)) ((Surface *)l->data)->col = 7;
  QBObject *b = add(box_between(-0.125, -3, 0, 0.125, 3, 2), "bar");
  select(a, b);
  ASSERT_EQ(run("subtract"), 1);
  QBObject *r = last_child();
  int tops = 0;
  for (listitem *l = r->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    EXPECT_EQ(s->source, nullptr);  // no link to an operand's surface
    if (!all_at_z(s, 0.5f)) continue;
    tops++;
    EXPECT_EQ(s->col, 7);
    EXPECT_GE(s->numvert, 4);
  }
  EXPECT_EQ(tops, 2);
  EXPECT_TRUE(qb_object_is_closed(r));
  EXPECT_NEAR(object_volume(r), 16 - 0.25 * 4 * 0.5, 1e-5);
}

TEST_F(BooleanCommand, AFaceWithAHoleStaysTriangles) {
  QBObject *a = add(box_between(-2, -2, -0.5, 2, 2, 0.5), "a");
  QBObject *b = add(box_between(-0.5, -0.5, 0, 0.5, 0.5, 2), "plug");
  select(a, b);
  ASSERT_EQ(run("subtract"), 1);
  QBObject *r = last_child();
  int tops = 0;
  for (listitem *l = r->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (!all_at_z(s, 0.5f)) continue;
    tops++;
    EXPECT_EQ(s->numvert, 3);
    for (listitem *c = s->svlist; c; c = c->next) {
      EXPECT_EQ(((SVertex *)c->data)->u, 0);
      EXPECT_EQ(((SVertex *)c->data)->v, 0);
    }
  }
  EXPECT_GT(tops, 2);
  EXPECT_TRUE(qb_object_is_closed(r));
  EXPECT_NEAR(object_volume(r), 16 - 0.5, 1e-5);
}

TEST_F(BooleanCommand, UnionOfCubesOverlappingOnACornerHasNoTwoEdgeVertices) {
  QBObject *a = add(box_between(0, 0, 0, 2, 2, 2), "a");
  QBObject *b = add(box_between(1, 0.75f, 0.625f, 3, 2.75f, 2.625f), "b");
  select(a, b);
  ASSERT_EQ(run("union"), 1);
  QBObject *r = last_child();
  EXPECT_TRUE(qb_object_is_closed(r));
  EXPECT_NEAR(object_volume(r), 16 - 1 * 1.25 * 1.375, 1e-5);
  int n = qb_object_vertexlist_set_indexes(r);
  std::vector<int> edges_at(n);
  listitem *edges = qb_object_get_edges(r);
  for (listitem *l = edges; l; l = l->next) {
    QBEdge_t *e = (QBEdge_t *)l->data;
    edges_at[e->v1->index]++, edges_at[e->v2->index]++;
  }
  qb_edgelist_free(&edges);
  for (int c : edges_at) EXPECT_GE(c, 3);
  EXPECT_STREQ(r->name, "a");
}


// Two small closed objects from a random undo walk: the first is the second
// with each triangle replaced by a bent hexagon through its corners and
// three points off its sides, so the two share every corner of the second
// and lie in each other's planes along whole triangles. Splitting them
// once ran for 38 seconds into hundreds of thousands of faces.
struct Polyhedron {
  std::vector<std::array<float, 3>> points;
  std::vector<std::vector<int>> faces;
};
const Polyhedron kSharedCornerPair[2] = {
    {{{0x1.0de892p-1f, 0x1.1b193cp+2f, -0x1.6c45ccp+1f}, {-0x1.b35a88p-2f, 0x1.2f5d4ep+1f, -0x1.bb9726p+0f}, {-0x1.8628ccp-2f, 0x1.34024cp+1f, -0x1.c79eaep+0f}, {0x1.f2e0ap-2f, 0x1.06f6e8p+2f, -0x1.4b1a4cp+1f}, {0x1.10092ep-1f, 0x1.094966p+2f, -0x1.511e1p+1f}, {0x1.74d164p-1f, 0x1.cf5104p+1f, -0x1.2851cp+1f}, {0x1.195184p+0f, 0x1.0d328cp+2f, -0x1.7691fcp+1f}, {0x1.4bb59ep+0f, 0x1.d7234ep+1f, -0x1.4dc5acp+1f}, {0x1.0f1562p+0f, 0x1.f2207p+1f, -0x1.55667cp+1f}, {0x1.2c34cp-3f, 0x1.138feep+1f, -0x1.d02f84p+0f}, {0x1.20624ep-1f, 0x1.0c085ap+1f, -0x1.7ada66p+0f}, {-0x1.16096p-7f, 0x1.27d5bap+1f, -0x1.664208p+0f}, {0x1.dc23b8p-3f, 0x1.d271dep+0f, -0x1.20b0f2p+0f}, {-0x1.1bc54p-8f, 0x1.04361p+1f, -0x1.2ff29p+0f}, {-0x1.d5551ep-1f, 0x1.2d2c7cp-2f, -0x1.555476p-2f}, {0x1.a0624ep+0f, 0x1.f9f2bap+1f, -0x1.7ada66p+1f}, {-0x1p-1f, 0x1.e1dfbap-3f, 0x0p+0f}, {-0x1.55551ep+0f, 0x1.69691ap-2f, -0x1.555476p-1f}, {0x1.f721d6p-2f, 0x1.ea4e26p+1f, -0x1.2ff29p+1f}, {0x1.ee11dcp-1f, 0x1.b453e2p+1f, -0x1.20b0f2p+1f}, {0x1.24817p-1f, 0x1.1d6bbap+2f, -0x1.72499p+1f}, {0x1.ee9f6ap-2f, 0x1.18c6bcp+2f, -0x1.664208p+1f}},
     {{9, 15, 10, 16, 14, 17}, {7, 15, 8, 18, 5, 19}, {5, 18, 13, 16, 12, 19}, {12, 16, 10, 15, 7, 19}, {6, 15, 9, 17, 2, 20}, {4, 18, 8, 15, 6, 20}, {0, 21, 3, 18, 4, 20}, {2, 17, 1, 21, 0, 20}, {1, 17, 14, 16, 11, 21}, {11, 16, 13, 18, 3, 21}}},
    {{{0x1.a0624ep+0f, 0x1.f9f2bap+1f, -0x1.7ada66p+1f}, {-0x1p-1f, 0x1.e1dfbap-3f, 0x0p+0f}, {-0x1.55551ep+0f, 0x1.69691ap-2f, -0x1.555476p-1f}, {0x1.f721d6p-2f, 0x1.ea4e26p+1f, -0x1.2ff29p+1f}, {0x1.ee11dcp-1f, 0x1.b453e2p+1f, -0x1.20b0f2p+1f}, {0x1.24817p-1f, 0x1.1d6bbap+2f, -0x1.72499p+1f}, {0x1.ee9f6ap-2f, 0x1.18c6bcp+2f, -0x1.664208p+1f}},
     {{1, 3, 6}, {2, 1, 6}, {2, 6, 5}, {6, 3, 5}, {3, 0, 5}, {0, 2, 5}, {1, 0, 4}, {3, 1, 4}, {0, 3, 4}, {0, 1, 2}}},
};

QBObject *polyhedron(const Polyhedron &p) {
  QBObject *o = new_object(0);
  std::vector<Vertex *> v;
  for (const auto &q : p.points) {
    v.push_back(new_vertex_set(q[0], q[1], q[2]));
    object_add_vertex(o, v.back());
  }
  for (const auto &f : p.faces) {
    Surface *s = new_surface();
    for (int i : f) surface_add_vertex(s, v[(size_t)i], 0, 0);
    object_add_surface(o, s);
  }
  return o;
}

// The two are one solid: union and intersection give it back, closed, and
// the difference is empty; every operation finishes with a few dozen faces.
TEST_F(BooleanCommand, ObjectsSharingCornersAndPlanesSplitIntoFewFaces) {
  QBObject *b_alone = polyhedron(kSharedCornerPair[1]);
  const double volume = object_volume(b_alone);
  object_free(b_alone);
  struct {
    const char *word;
    size_t objects;
    double volumes[2];  // of each result; negative: not checked (open parts)
  } cases[] = {{"union", 1, {volume}},       {"intersect", 1, {volume}}, {"subtract", 1, {0}},
               {"cut", 2, {volume, 0}},      {"knifecut", 2, {-1, -1}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.word);
    QBObject *a = add(polyhedron(kSharedCornerPair[0]), "a");
    QBObject *b = add(polyhedron(kSharedCornerPair[1]), "b");
    ASSERT_TRUE(qb_object_is_closed(a));
    ASSERT_TRUE(qb_object_is_closed(b));
    select(a, b);
    EXPECT_EQ(run(c.word), 1);
    std::vector<QBObject *> results = children();
    ASSERT_EQ(results.size(), c.objects);
    int surfaces = 0;
    for (size_t i = 0; i < results.size(); i++) {
      surfaces += results[i]->geom.numsurface;
      if (c.volumes[i] < 0) continue;
      EXPECT_TRUE(qb_object_is_closed(results[i]));
      EXPECT_NEAR(object_volume(results[i]), c.volumes[i], 1e-4 * volume);
    }
    EXPECT_LE(surfaces, 60);
    clear_all_undos();
    while (world->children) object_delete((QBObject *)world->children->data);
  }
}

// ---------------------------------------------------------------- volume laws

// A rigid placement that floats hold exactly: one of the 24 rotations that
// map axes onto axes, and a move on a 1/1024 grid. (Under a general rotation
// the rounded corners leave the halves of a flat face at slightly different
// planes, and the fixed face-area threshold then refuses the sliver cuts.)
struct Placement {
  int axis[3];    // the source axis of each new axis
  int sign[3];
  double move[3];
};

Placement random_placement(std::mt19937 &rng) {
  static const int perms[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  static const int parity[6] = {1, -1, -1, 1, 1, -1};
  Placement p;
  int k = (int)(rng() % 6);
  int s0 = rng() % 2 ? 1 : -1, s1 = rng() % 2 ? 1 : -1;
  for (int i = 0; i < 3; i++) p.axis[i] = perms[k][i];
  p.sign[0] = s0, p.sign[1] = s1, p.sign[2] = parity[k] * s0 * s1;  // a rotation, not a mirror
  // Clear of the shapes' own coordinates (0 and +-0.5): no face of one
  // lies in a plane of the other and no corner on the other's edges.
  for (double &m : p.move) {
    do m = (double)((int)(rng() % 1229) - 614) / 1024;
    while (std::fabs(m) < 1.0 / 16 || std::fabs(std::fabs(m) - 0.5) < 1.0 / 16);
  }
  return p;
}

void place(QBObject *o, const Placement &p) {
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    float c[3] = {v->x, v->y, v->z};
    v->x = (float)(p.sign[0] * c[p.axis[0]] + p.move[0]);
    v->y = (float)(p.sign[1] * c[p.axis[1]] + p.move[1]);
    v->z = (float)(p.sign[2] * c[p.axis[2]] + p.move[2]);
  }
  qb_object_touch(o);
}

class BooleanLaws : public BooleanCommand {
 protected:
  int sphere_div = prefs_num_surface_div, cylinder_segments = prefs_cylinder_segments,
      cylinder_ends = prefs_cylinder_has_ends;
  void SetUp() override {
    BooleanCommand::SetUp();
    prefs_num_surface_div = 10;
    prefs_cylinder_segments = 12;
    prefs_cylinder_has_ends = 1;
  }
  void TearDown() override {
    prefs_num_surface_div = sphere_div;
    prefs_cylinder_segments = cylinder_segments;
    prefs_cylinder_has_ends = cylinder_ends;
    BooleanCommand::TearDown();
  }
  // Triangles only: a quad that a rotation leaves not quite flat cuts the
  // other solid along two slightly different planes.
  QBObject *shape(int kind) {
    QBObject *o = kind == 0 ? create_regular_cube() : kind == 1 ? create_regular_sphere()
                                                                : new_cylinder(1);
    listitem *triangles = qb_object_get_triangle_surfaces(o);
    QBObject *t = new_object(0);
    for (listitem *l = triangles; l; l = l->next) {
      Surface *s = (Surface *)l->data;
      Vertex *c[3];
      int k = 0;
      for (listitem *sv = s->svlist; sv && k < 3; sv = sv->next)
        c[k++] = object_add_new_vertex_reuse(t, ((SVertex *)sv->data)->vertex);
      qb_object_add_triangle(t, c[0], c[1], c[2]);
    }
    qb_surfacelist_free(&triangles);
    object_free(o);
    return t;
  }
  // The volume of the one result of `word` on fresh copies, or NaN when the
  // result is not closed.
  double result_volume(int ka, int kb, const Placement &p, const char *word) {
    QBObject *a = add(shape(ka), "a"), *b = add(shape(kb), "b");
    place(b, p);
    select(a, b);
    EXPECT_EQ(run(word), 1) << said;
    QBObject *r = last_child();
    double v = qb_object_is_closed(r) ? object_volume(r) : NAN;
    clear_all_undos();
    while (world->children) object_delete((QBObject *)world->children->data);
    return v;
  }
};

// The objects' vertices in list order and each surface's corners as indexes.
std::string describe(QBObject *o) {
  std::string d = std::string(o->name ? o->name : "") + "\n";
  qb_object_vertexlist_set_indexes(o);
  char line[96];
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g\n", v->x, v->y, v->z);
    d += line;
  }
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next)
      d += std::to_string(((SVertex *)c->data)->vertex->index) + " ";
    d += "\n";
  }
  return d;
}

TEST_F(BooleanLaws, ResultsDoNotDependOnWhereTheRecordsLie) {
  // The same cut three times, with blocks of other sizes held between the
  // runs so that every record of the next run lies elsewhere in memory.
  std::mt19937 rng(7);
  const Placement p = random_placement(rng);
  std::vector<std::unique_ptr<char[]>> filler;
  std::string first;
  for (int round = 0; round < 3; round++) {
    for (int k = 0; k < 64; k++) filler.emplace_back(new char[24 + 40 * k + 8 * round]);
    QBObject *a = add(shape(1), "a"), *b = add(shape(2), "b");
    place(b, p);
    select(a, b);
    ASSERT_EQ(run("cut"), 1) << said;
    std::string d;
    for (QBObject *o : children()) d += describe(o);
    clear_all_undos();
    while (world->children) object_delete((QBObject *)world->children->data);
    if (round == 0)
      first = d;
    else
      EXPECT_EQ(d, first) << "round " << round;
  }
}

TEST_F(BooleanLaws, VolumesAddUpOverRandomRigidPlacements) {
  std::mt19937 rng(26);
  for (int trial = 0; trial < 27; trial++) {
    int ka = trial % 3, kb = (trial / 3) % 3;
    Placement p = random_placement(rng);
    SCOPED_TRACE("shapes " + std::to_string(ka) + " " + std::to_string(kb) + " trial " +
                 std::to_string(trial) + " axes " + std::to_string(p.axis[0]) + std::to_string(p.axis[1]) + std::to_string(p.axis[2]) + " signs " + std::to_string(p.sign[0]) + std::to_string(p.sign[1]) + std::to_string(p.sign[2]) + " move " + std::to_string(p.move[0]) + " " + std::to_string(p.move[1]) + " " + std::to_string(p.move[2]));
    QBObject *a = shape(ka), *b = shape(kb);
    double va = object_volume(a), vb = object_volume(b);
    object_free(a);
    object_free(b);
    double vu = result_volume(ka, kb, p, "union");
    double vi = result_volume(ka, kb, p, "intersect");
    double vs = result_volume(ka, kb, p, "subtract");
    EXPECT_FALSE(std::isnan(vu)) << "union not closed";
    EXPECT_FALSE(std::isnan(vi)) << "intersection not closed";
    EXPECT_FALSE(std::isnan(vs)) << "difference not closed";
    double scale = va + vb;
    EXPECT_NEAR((vu + vi) / scale, (va + vb) / scale, 1e-5);
    EXPECT_NEAR(vs / scale, (va - vi) / scale, 1e-5);
  }
}

}  // namespace
