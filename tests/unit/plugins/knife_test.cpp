// The knife tool: edges cut where they pass through knife surfaces, the
// optional split of cut surfaces, the cut-away of the parts inside a closed
// knife, the refusals, and the undo step that swaps copies in and out.
#include <cmath>
#include <limits>

#include "knife_cut.h"
#include "knife_step.h"
#include "polygon_fixtures.h"
#include "shell/message_boxes.h"

namespace {

class KnifeTest : public PolygonToolTest {
 protected:
  void TearDown() override {
    wynknife_forget();
    PolygonToolTest::TearDown();
  }

  // A flat knife: the rectangle x = at, y and z within [-h, h].
  QBObject *plane_knife(float at, float h = 5) {
    return add_mesh("blade", {{at, -h, -h}, {at, h, -h}, {at, h, h}, {at, -h, h}}, {{0, 1, 2, 3}});
  }
  // The unit quad in the z = 0 plane, u = x, v = y.
  QBObject *unit_quad() { return add_mesh("quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}}); }

  static void set_knife(QBObject *knife) {
    select_objects({knife});
    wynknife_set();
    ASSERT_EQ(wynknife_current_knife(), knife);
  }
  static void go(std::vector<std::string> words) {
    words.insert(words.begin(), "wynknife_go");
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(&w[0]);
    wynknife_go((int)argv.size(), argv.data());
  }
  // The object that stands where the quad stood (the copy the cut made).
  QBObject *first_child() { return (QBObject *)world->children->data; }
};

TEST_F(KnifeTest, PlaneKnifeCutsTwoEdgesOfAQuadAndSlicesOnlyWhenAsked) {
  const struct {
    const char *slice;
    std::vector<int> corners;
  } cases[] = {{"1", {4, 4}}, {"0", {6}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.slice);
    QBObject *quad = unit_quad();
    QBObject *knife = plane_knife(0.25f);
    set_knife(knife);
    select_objects({quad});
    expect_round_trip([&] { go({c.slice, "0", "0"}); });
    EXPECT_EQ(std::string(last_status_message()), "Edges sliced: 2");
    QBObject *cut = first_child();
    EXPECT_NE(cut, quad);  // a copy stands in its place
    EXPECT_EQ(cut->geom.numvert, 6);
    EXPECT_EQ(corner_counts(cut), c.corners);
    // The new vertices lie on the knife, their corners interpolated.
    int on_knife = 0;
    for (Surface *s : surfaces_of(cut))
      for (listitem *l = s->svlist; l; l = l->next) {
        SVertex *corner = (SVertex *)l->data;
        if (corner->vertex->x != 0.25f) continue;
        on_knife++;
        EXPECT_FLOAT_EQ(corner->u, 0.25f);
        EXPECT_FLOAT_EQ(corner->v, corner->vertex->y);
      }
    EXPECT_EQ(on_knife, c.slice[0] == '1' ? 4 : 2);
    clear_all_undos();
    clear_all_redos();
    clear_selection();
    object_delete(cut);
    object_delete(knife);
  }
}

TEST_F(KnifeTest, TriangleCrossedThroughTwoEdgesBecomesTriangleAndQuad) {
  add_mesh("tri", {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{0, 1, 2}});
  set_knife(plane_knife(0.5f));
  select_objects({(QBObject *)world->children->data});
  expect_round_trip([&] { go({"1", "0", "0"}); });
  EXPECT_EQ(corner_counts(first_child()), (std::vector<int>{3, 4}));
}

TEST_F(KnifeTest, EdgeEndingOnTheKnifeIsNotCutButOneMeetingItsBorderIs) {
  const struct {
    float at, half_height;
    const char *status;
  } cases[] = {
      {1.0f, 5, "Edges sliced: 0"},    // the quad's right edge lies on the plane, two edges end on it
      {0.0f, 5, "Edges sliced: 0"},
      {0.5f, 0.0f, "Edges sliced: 0"}, // a knife of no height: nothing to cut with
  };
  for (const auto &c : cases) {
    QBObject *quad = unit_quad();
    QBObject *knife = plane_knife(c.at, c.half_height);
    set_knife(knife);
    select_objects({quad});
    go({"1", "0", "0"});
    EXPECT_EQ(std::string(last_status_message()), c.status) << c.at;
    clear_all_undos();
    clear_selection();
    object_delete(first_child());
    object_delete(knife);
  }
  // A knife whose edge runs exactly through both crossing points.
  QBObject *quad = unit_quad();
  set_knife(add_mesh("border", {{0.5f, 0, -1}, {0.5f, 1, -1}, {0.5f, 1, 1}, {0.5f, 0, 1}}, {{0, 1, 2, 3}}));
  select_objects({quad});
  go({"1", "0", "0"});
  EXPECT_EQ(std::string(last_status_message()), "Edges sliced: 2");
}

TEST_F(KnifeTest, CrossingNeedsAnEdgeThroughTheTriangleInterior) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const KnifeTriangle upright = {{0.5f, -1, -1}, {0.5f, 2, -1}, {0.5f, -1, 2}, {1, 0, 0}};
  const KnifeTriangle flat = {{0.5f, 0, 0}, {0.5f, 1, 1}, {0.5f, 2, 2}, {1, 0, 0}};  // no area
  const KnifeTriangle no_normal = {{0.5f, -1, -1}, {0.5f, 2, -1}, {0.5f, -1, 2}, {nan, nan, nan}};
  const struct {
    const char *what;
    Point3 a, b;
    KnifeTriangle t;
    bool cut;
  } cases[] = {
      {"through", {0, 0, 0}, {1, 0, 0}, upright, true},
      {"on the hypotenuse", {0, 0.5f, 0.5f}, {1, 0.5f, 0.5f}, upright, true},
      {"outside", {0, 3, 3}, {1, 3, 3}, upright, false},
      {"ends on the plane", {0, 0, 0}, {0.5f, 0, 0}, upright, false},
      {"parallel", {0.5f, 0, 0}, {0.5f, 1, 0}, upright, false},
      {"zero-area triangle", {0, 1, 1}, {1, 1, 1}, flat, false},
      {"non-finite normal", {0, 0, 0}, {1, 0, 0}, no_normal, false},
  };
  for (const auto &c : cases) {
    float t = -1;
    Point3 at = {};
    EXPECT_EQ(wynknife_crossing(c.a, c.b, c.t, &t, &at), c.cut) << c.what;
    if (c.cut) {
      EXPECT_FLOAT_EQ(t, 0.5f) << c.what;
      EXPECT_FLOAT_EQ(at.x, 0.5f) << c.what;
    }
  }
}

TEST_F(KnifeTest, ZeroAreaKnifeSlicesNothing) {
  QBObject *quad = unit_quad();
  QBObject *knife = add_mesh("flat", {{0.5f, 0, 0}, {0.5f, 1, 1}, {0.5f, 2, 2}}, {{0, 1, 2}});
  // Whatever normal the flat triangle was given, no edge is cut.
  for (Point3 n : {Point3{1, 0, 0}, Point3{std::nanf(""), 0, 0}}) {
    ((Surface *)knife->geom.surfacelist->data)->normal = n;
    set_knife(knife);
    select_objects({quad});
    go({"1", "0", "0"});
    EXPECT_EQ(std::string(last_status_message()), "Edges sliced: 0");
    quad = first_child();
    EXPECT_EQ(quad->geom.numvert, 4);
  }
  // A sliver of a knife cuts where it should, and only finite positions are stored.
  QBObject *sliver = add_mesh("sliver", {{0.5f, -1, -1}, {0.5f, 3, 3}, {0.5f, 3, 3.0001f}}, {{0, 1, 2}});
  set_knife(sliver);
  select_objects({quad});
  go({"1", "0", "0"});
  int read = 0;
  EXPECT_EQ(non_finite_after_save(&read), 0);
  int stored = 0;
  for (QBObject *o : all_objects()) stored += o->geom.numvert;
  EXPECT_EQ(read, stored);
}

TEST_F(KnifeTest, CutAwaySeparatesThePartInsideAClosedKnife) {
  // A bar from x = -1 to 3 through a knife box that ends at x = 2.
  QBObject *bar = add_box("bar", {-1, -0.5f, -0.5f}, {3, 0.5f, 0.5f});
  QBObject *knife = add_box("knife", {-2, -2, -2}, {2, 2, 2});
  for (Surface *s : surfaces_of(knife))  // the faces look outwards
    ASSERT_GT(s->normal.x * s->centre.x + s->normal.y * s->centre.y + s->normal.z * s->centre.z, 0);
  set_knife(knife);
  select_objects({bar});
  expect_round_trip([&] { go({"yes", "no", "0"}); });
  EXPECT_EQ(std::string(last_status_message()), "Edges sliced: 4");
  // The copy keeps the outside half; the inside half is a new selected object.
  std::vector<QBObject *> kids = children_of(world);
  ASSERT_EQ(kids.size(), 3u);
  QBObject *outside = kids[0], *inside = kids[2];
  EXPECT_EQ(kids[1], knife);
  EXPECT_EQ(outside->geom.numsurface, 5);
  EXPECT_EQ(inside->geom.numsurface, 5);
  for (listitem *l = inside->geom.vertexlist; l; l = l->next) EXPECT_LE(((Vertex *)l->data)->x, 2);
  for (listitem *l = outside->geom.vertexlist; l; l = l->next) EXPECT_GE(((Vertex *)l->data)->x, 2);
  EXPECT_EQ(outside->geom.numvert, 8);
  EXPECT_EQ(qb_get_select_mode(), SELECT_MODE_OBJECT);
  EXPECT_TRUE(inside->flags & OBJECT_SELECTED);
  EXPECT_FALSE(outside->flags & OBJECT_SELECTED);
  // Undo leaves no extra object behind.
  UNDO();
  EXPECT_EQ(children_of(world), (std::vector<QBObject *>{bar, knife}));
}

TEST_F(KnifeTest, DeleteKnifeTakesTheKnifeOutUntilUndo) {
  QBObject *quad = unit_quad();
  QBObject *knife = plane_knife(0.5f);
  add_box("after", {5, 5, 5}, {6, 6, 6});
  set_knife(knife);
  select_objects({quad});
  expect_round_trip([&] { go({"1", "0", "1"}); });
  EXPECT_FALSE(object_exists(knife));
  EXPECT_EQ(world->numchildren, 2);
  UNDO();
  EXPECT_EQ(children_of(world)[1], knife);
  EXPECT_EQ(wynknife_current_knife(), knife);  // the same object came back
  REDO();
  // Gone again: a later cut is refused.
  select_objects({first_child()});
  EXPECT_EQ(boxes_of([] { go({"1", "0", "0"}); }), "knife : knife is not specified or no longer exists\n");
}

TEST_F(KnifeTest, RefusalsShowAMessageAndChangeNothing) {
  QBObject *quad = unit_quad();
  QBObject *knife = plane_knife(0.5f);
  QBObject *holder = add_box("holder", {5, 5, 5}, {6, 6, 6});
  add_box("child", {7, 7, 7}, {8, 8, 8}, holder);
  QBObject *empty_group = (QBObject *)qb_new_group();
  object_add_child(world, empty_group);
  const struct {
    const char *what;
    QBObject *knife;  // null: none set
    std::vector<std::string> words;
    int mode;
    bool select_knife;
    const char *box;
  } cases[] = {
      {"mode", knife, {"1", "0", "0"}, SELECT_MODE_SURFACE, false, "knife : must be in Object or Group mode"},
      {"no knife", nullptr, {"1", "0", "0"}, SELECT_MODE_OBJECT, false,
       "knife : knife is not specified or no longer exists"},
      {"knife selected", knife, {"1", "0", "0"}, SELECT_MODE_OBJECT, true,
       "knife : knife cannot slice itself - please deselect the knife"},
      {"knife with children", holder, {"1", "0", "0"}, SELECT_MODE_OBJECT, false,
       "knife : knife must be a single object (with no child objects)"},
      {"not polygons", empty_group, {"1", "0", "0"}, SELECT_MODE_GROUP, false,
       "knife : knife must be a polygonal object"},
      {"too few words", knife, {"1", "0"}, SELECT_MODE_OBJECT, false,
       "Insufficient parameters passed to knife utility; looking for <slice_surfaces_ind> <cut_away_ind> "
       "<delete_knife_ind>"},
  };
  for (const auto &c : cases) {
    wynknife_forget();
    if (c.knife) {
      // Objects with children are picked whole in group mode only.
      select_objects({c.knife}, c.knife == knife ? SELECT_MODE_OBJECT : SELECT_MODE_GROUP);
      wynknife_set();
      ASSERT_EQ(wynknife_current_knife(), c.knife) << c.what;
    }
    select_objects({quad}, c.mode == SELECT_MODE_SURFACE ? SELECT_MODE_OBJECT : c.mode);
    if (c.select_knife) select_objects({quad, knife});
    if (c.mode == SELECT_MODE_SURFACE) selection_set_mode_raw(SELECT_MODE_SURFACE);
    const SceneSnapshot before = take_scene_snapshot();
    const int steps = undo_count;
    EXPECT_EQ(boxes_of([&] { go(c.words); }), std::string(c.box) + "\n") << c.what;
    EXPECT_EQ(scene_difference(before, take_scene_snapshot()), "") << c.what;
    EXPECT_EQ(undo_count, steps) << c.what;
    if (c.mode == SELECT_MODE_SURFACE) select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  }
}

TEST_F(KnifeTest, SetKnifeNeedsExactlyOneObject) {
  QBObject *a = unit_quad(), *b = plane_knife(0.5f);
  const struct {
    std::vector<QBObject *> selected;
    int mode;
    const char *box;
  } cases[] = {
      {{a, b}, SELECT_MODE_OBJECT, "knife : select only one object\n"},
      {{}, SELECT_MODE_OBJECT, "knife : no object selected\n"},
      {{a}, SELECT_MODE_VERTEX, "knife : must be in Object or Group mode\n"},
      {{b}, SELECT_MODE_GROUP, ""},
  };
  for (const auto &c : cases) {
    select_mode_raw_and_clear(c.mode == SELECT_MODE_VERTEX ? SELECT_MODE_OBJECT : c.mode);
    listitem *l = nullptr;
    for (QBObject *o : c.selected) list_add_item(&l, o);
    qb_selection_select_objectlist(l);
    list_free(&l);
    if (c.mode == SELECT_MODE_VERTEX) selection_set_mode_raw(SELECT_MODE_VERTEX);
    EXPECT_EQ(boxes_of([] { wynknife_set(); }), c.box);
    select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  }
  EXPECT_EQ(wynknife_current_knife(), b);
}

TEST_F(KnifeTest, ForgottenKnifeIsNotMistakenForALaterObject) {
  QBObject *knife = plane_knife(0.5f);
  set_knife(knife);
  select_mode_raw_and_clear(SELECT_MODE_OBJECT);
  object_delete(knife);
  // A new object may well take the freed record.
  QBObject *later = unit_quad();
  EXPECT_EQ(wynknife_current_knife(), nullptr) << (later == knife ? "same address" : "other address");
}

}  // namespace
