// The nubble engine on small selections: skipped surfaces, one plate, the
// separate-objects group, divided plates, nubbles on plate tops, the order
// of the random draws, cancelling, coordinates beyond the float range and
// runs that give the same file for the same seed.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "nubble_engine.h"
#include "nubble_fixtures.h"
#include "quib/model_file.h"
#include "quib/texture.h"
#include "quib/undo.h"

namespace {

// Gives a test its own scratch folder for saved models, made after the base fixture is set up and
// removed before that fixture is torn down. The helpers run the engine, turn its result into
// comparable bytes and read vertex positions.
class NubbleEngine : public NubbleTest {
 protected:
  std::filesystem::path dir;
  void SetUp() override {
    NubbleTest::SetUp();
    // The process id in the name keeps test processes that run at the same time out of each
    // other's files. Tests within one process reuse the name, which works because TearDown has
    // removed the folder by then.
    dir = std::filesystem::path(testing::TempDir()) / ("nubble_engine_" + std::to_string(getpid()));
    std::filesystem::create_directories(dir);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir);
    NubbleTest::TearDown();
  }

  // Runs the engine without an undo step; returns the top object or null.
  QBObject *run(const wynnubble_settings &s, size_t *draws = nullptr) {
    // The list only carries the result. Freeing it leaves the object usable, so callers can go on
    // to inspect, save or delete it.
    listitem *result = wynnubble_apply(&s, false, draws);
    QBObject *top = result ? (QBObject *)result->data : nullptr;
    list_free(&result);
    return top;
  }

  // The object's tree saved as a model file, as bytes.
  std::string file_of(QBObject *top, const std::string &name) {
    std::string file = (dir / name).string();
    // EXPECT rather than ASSERT, because a fatal assertion returns without a value and so cannot
    // be used in a function that returns a string.
    EXPECT_EQ(write_qb_object(file.c_str(), top), 1);
    // Binary mode keeps the bytes as written, so two files can be compared exactly.
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  // Copies the positions, so they outlive the object. Vertices of child objects are not included;
  // a whole tree has to be walked by the caller.
  static std::vector<Point3> positions(QBObject *o) {
    std::vector<Point3> p;
    for (listitem *l = o->geom.vertexlist; l; l = l->next) p.push_back(*(Vertex *)l->data);
    return p;
  }
};

// Reduces a run to undivided plates. With a division frequency of 0, the test "frequency > draw"
// fails for any draw from 0 up, so a quad gives exactly one plate.
wynnubble_settings plates_only() {
  wynnubble_settings s = NubbleTest::certain_settings();
  s.nubbling_on = false;
  s.divided_bevel_frequency = 0;
  return s;
}

// The first run has both tools off and also an empty selection, yet just one message results from
// it, so the settings are checked before the selection. The final child count of 1 is the floor
// itself.
TEST_F(NubbleEngine, NothingToDoOrNothingSelectedIsSaidAndChangesNothing) {
  wynnubble_settings s = certain_settings();
  s.bevel_on = s.nubbling_on = false;
  add_faces("floor", {square(2)});
  select_faces({});
  EXPECT_EQ(run(s), nullptr);
  s = certain_settings();
  EXPECT_EQ(run(s), nullptr);
  EXPECT_EQ(dialogs(), (std::vector<std::string>{"nubble : neither beveling or nubbling was selected; nothing to do",
                                                 "nubble : no whole surfaces were selected."}));
  EXPECT_EQ(world->numchildren, 1);
}

TEST_F(NubbleEngine, SkippedSurfacesAreCountedAndReported) {
  // The pentagons fail on their number of corners. The thin face has a valid four corners but is
  // 0.0004 wide, under the 0.0005 limit, so only its width can cause the skip.
  const struct {
    const char *name;
    std::vector<std::vector<Point3>> faces;
    std::string message;
  } cases[] = {
      {"pentagons",
       {{{0, 0, 0}, {1, 0, 0}, {1.5f, 0, 1}, {0.5f, 0, 2}, {-0.5f, 0, 1}},
        {{3, 0, 0}, {4, 0, 0}, {4.5f, 0, 1}, {3.5f, 0, 2}, {2.5f, 0, 1}}},
       "nubble : 2 polygons with less than 3 sides or more than 4 sides were skipped."},
      {"thin", {{{0, 0, 0.0004f}, {1, 0, 0.0004f}, {1, 0, 0}, {0, 0, 0}}},
       "nubble : 1 polygons considered too small/thin (less than 0.0005 wide) were skipped."},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    // Messages pile up within a test, so without this the second case would also see the first
    // one's message.
    dialogs().clear();
    QBObject *o = add_faces(c.name, c.faces);
    select_faces({o});
    // Counted after the input object is added, so a difference can come only from the run.
    int before = world->numchildren;
    EXPECT_EQ(run(certain_settings()), nullptr);
    EXPECT_EQ(dialogs(), std::vector<std::string>{c.message});
    EXPECT_EQ(world->numchildren, before);
  }
}

// Eight vertices and five faces make a box without a bottom: four sides and a top, with nothing
// lying against the floor.
TEST_F(NubbleEngine, OneQuadGetsOnePlateOfEightVerticesAndFiveFaces) {
  QBObject *floor = add_faces("floor", {square(2)});
  select_faces({floor});
  QBObject *top = run(plates_only());
  ASSERT_NE(top, nullptr);
  EXPECT_STREQ(top->name, "nubble");
  EXPECT_EQ(top->parent, world);
  EXPECT_EQ(top->geom.numvert, 8);
  EXPECT_EQ(top->geom.numsurface, 5);
  std::vector<Point3> p = positions(top);
  // The starting values lie outside the possible heights of 0 to 4, so the first vertex replaces
  // them.
  float low = 9, high = -9, reach = 0;
  for (const Point3 &v : p) {
    low = std::min(low, v.y);
    high = std::max(high, v.y);
    reach = std::max(reach, std::fabs(v.x));
  }
  EXPECT_EQ(low, 0);
  // Height 70 .. 100 % of the area (4), inset 1 .. 10 % toward the middle.
  EXPECT_GE(high, 0.7f * 4);
  EXPECT_LE(high, 1.0f * 4);
  // The quad reaches 1 from its middle, so insets of 10 % and 1 % leave 0.9 and 0.99. Since reach
  // is the largest over all eight vertices, the upper bound shows that the foot of the plate is
  // inset too, not just its top.
  EXPECT_GE(reach, 0.9f - 1e-6f);
  EXPECT_LE(reach, 0.99f + 1e-6f);
  EXPECT_TRUE(dialogs().empty());
}

TEST_F(NubbleEngine, SeparateObjectsGiveAGroupOfNamedObjects) {
  QBObject *floor = add_faces("floor", {square(2)});
  object_texture_set(floor, 2);
  select_faces({floor});
  wynnubble_settings s = plates_only();
  s.separate_objects = true;
  QBObject *group = run(s);
  ASSERT_NE(group, nullptr);
  EXPECT_STREQ(group->name, "nubbles");
  ASSERT_EQ(group->numchildren, 1);
  QBObject *bevel = (QBObject *)group->children->data;
  EXPECT_STREQ(bevel->name, "bevel");
  EXPECT_EQ(bevel->geom.numvert, 8);
  EXPECT_EQ(bevel->geom.numsurface, 5);
  EXPECT_EQ(qb_object_get_texture_index(bevel), 2);

  // With nubbles: they take the textured object's texture through its plate.
  s = certain_settings();
  s.separate_objects = true;
  group = run(s);
  ASSERT_NE(group, nullptr);
  // Counted so that the loop cannot pass on a group that holds nothing but plates.
  int nubbles = 0;
  for (listitem *l = group->children; l; l = l->next) {
    QBObject *o = (QBObject *)l->data;
    EXPECT_TRUE(std::string(o->name) == "bevel" || std::string(o->name) == "nubble") << o->name;
    nubbles += std::string(o->name) == "nubble";
    EXPECT_TRUE(qb_object_has_texture(o));
    EXPECT_EQ(qb_object_get_texture_index(o), 2);
  }
  EXPECT_GE(nubbles, 1);
}

TEST_F(NubbleEngine, DividedPlatesAndNubblesOnTheirTops) {
  std::vector<std::vector<Point3>> faces;
  for (int i = 0; i < 6; i++) faces.push_back(square(2, 0, 3.0f * i));
  QBObject *floor = add_faces("floor", faces);
  select_faces({floor});
  wynnubble_settings s = certain_settings(99);
  // Draws stay below 1, so a frequency of 1 divides each of the six quads. Two to four panels per
  // quad give the 12 to 24 plates expected below.
  s.divided_bevel_frequency = 1;
  s.separate_objects = true;
  QBObject *group = run(s);
  ASSERT_NE(group, nullptr);
  int plates = 0;
  float lowest_top = 99, lowest_nubble = 99;
  for (listitem *l = group->children; l; l = l->next) {
    QBObject *o = (QBObject *)l->data;
    std::vector<Point3> p = positions(o);
    float lo = 99, hi = -99;
    for (const Point3 &v : p) {
      lo = std::min(lo, v.y);
      hi = std::max(hi, v.y);
    }
    if (std::string(o->name) == "bevel") {
      plates++;
      lowest_top = std::min(lowest_top, hi);
    } else {
      lowest_nubble = std::min(lowest_nubble, lo);
    }
  }
  // Every quad is cut into two, three or four panels.
  EXPECT_GE(plates, 12);
  EXPECT_LE(plates, 24);
  // The group does not say which plate a nubble stands on, so the lowest nubble is compared with
  // the lowest plate top of the whole run, with a little room for rounding.
  EXPECT_GE(lowest_nubble, lowest_top - 1e-4f);
}

TEST_F(NubbleEngine, EqualCountsTakeOneCountDraw) {
  QBObject *floor = add_faces("floor", {square(2)});
  select_faces({floor});
  wynnubble_settings s = certain_settings();
  s.bevel_on = false;
  // Equal limits make the first count draw reach the maximum at once, so no second one follows.
  // The total is 1 + 3 * 6 = 19.
  s.min_nubbles = s.max_nubbles = 3;
  size_t draws = 0;
  QBObject *top = run(s, &draws);
  ASSERT_NE(top, nullptr);
  // One count draw, then per nubble: template, turn, size, two offsets, height.
  EXPECT_EQ(draws, 1u + 3 * 6);
}

// The draws a run takes, predicted from the same generator by the table of
// draws: per surface the bevel share, division, kind and orientation, two
// per plate; per nubble face the share and one or two count draws; per
// nubble the template and five more (built-in shapes have a height).
size_t predicted_draws(const wynnubble_settings &s, const std::vector<int> &corner_counts) {
  // The values matter as well as their number, since they decide which branches follow. The draws
  // must therefore be taken in the engine's order: all surfaces first, then all nubble faces.
  NubbleRandom r;
  r.seed(s.random_seed);
  int faces = 0;
  for (int n : corner_counts) {
    // The share is drawn only when random beveling is on. A surface left without a plate still
    // counts as one face for nubbles.
    if (s.random_bevel && r.fraction() > s.bevel_frequency) {
      faces++;
      continue;
    }
    // Drawn before the corner count is looked at, so triangles use it up too although they are
    // never divided.
    const double division = r.fraction();
    int plates = 1;
    if (n == 4 && s.divided_bevel_frequency > division) {
      // Each third of the range selects one kind. Two and three panels take an orientation draw;
      // four panels need none.
      const double kind = r.fraction();
      if (kind < 0.333333333333) {
        r.fraction();
        plates = 2;
      } else if (kind < 0.666666666666) {
        r.fraction();
        plates = 3;
      } else {
        plates = 4;
      }
    }
    for (int p = 0; p < plates; p++) r.fraction(), r.fraction();
    faces += plates;
  }
  for (int f = 0; f < faces; f++) {
    if (s.random_nubbling && r.fraction() > s.nubble_frequency) continue;
    // A first count below the maximum is replaced by a second draw. With limits 1 and 4 the span
    // is 4: a draw of 0.6 gives 1 + 2 = 3, which is under 4, so the count is drawn again, while
    // 0.8 gives 4 and stands.
    const int span = s.max_nubbles - s.min_nubbles + 1;
    int n = s.min_nubbles + (int)std::floor(span * r.fraction());
    if (n < s.max_nubbles) n = s.min_nubbles + (int)std::floor(span * r.fraction());
    for (int k = 0; k < n; k++)
      for (int d = 0; d < 6; d++) r.fraction();
  }
  return r.count();
}

TEST_F(NubbleEngine, DrawsFollowTheTable) {
  // Two quads and a triangle, so that both divisible and indivisible surfaces occur.
  QBObject *o = add_faces("mixed", {square(2), square(2, 0, 3), {{6, 0, 1}, {8, 0, 1}, {7, 0, -1}}});
  select_faces({o});
  std::vector<int> corners;  // in the order the run takes the surfaces
  listitem *whole = qb_selection_get_whole_surfaces_all();
  for (listitem *l = whole; l; l = l->next) corners.push_back(((Surface *)l->data)->numvert);
  list_free(&whole);
  ASSERT_EQ(corners.size(), 3u);
  // Shares strictly between 0 and 1 leave the branches to chance, so several seeds are tried to
  // vary the path through the table.
  for (uint32_t seed : {1u, 2u, 3u, 12345u, 777u}) {
    SCOPED_TRACE(seed);
    wynnubble_settings s = certain_settings(seed);
    s.random_bevel = s.random_nubbling = true;
    s.bevel_frequency = 0.6f;
    s.nubble_frequency = 0.7f;
    s.divided_bevel_frequency = 0.5f;
    size_t draws = 0;
    run(s, &draws);
    EXPECT_EQ(draws, predicted_draws(s, corners));
  }
}

TEST_F(NubbleEngine, SameSeedSameFileOtherSeedOtherFile) {
  QBObject *o = add_faces("mixed", {square(2), square(2, 0, 3), {{6, 0, 1}, {8, 0, 1}, {7, 0, -1}}});
  select_faces({o});
  wynnubble_settings s = certain_settings(4242);
  s.random_bevel = s.random_nubbling = true;
  QBObject *first = run(s);
  ASSERT_NE(first, nullptr);
  const std::string a = file_of(first, "a.qb");
  // Removed before the second run, so that run starts from the same scene as the first.
  object_delete(first);
  const std::string b = file_of(run(s), "b.qb");
  EXPECT_EQ(a, b);
  s.random_seed = 4243;
  EXPECT_NE(file_of(run(s), "c.qb"), a);

  // What was saved reads back, every coordinate finite.
  QBObject *back = readfile_qb2((dir / "a.qb").string().c_str());
  ASSERT_NE(back, nullptr);
  int vertices = 0;
  // A std::function, because the lambda has to call itself to reach the children, which
  // positions() leaves out.
  std::function<void(QBObject *)> walk = [&](QBObject *x) {
    for (const Point3 &p : positions(x)) {
      EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
      vertices++;
    }
    for (listitem *l = x->children; l; l = l->next) walk((QBObject *)l->data);
  };
  walk(back);
  // One plate has eight vertices, so more than eight shows that the saved tree held more than a
  // single plate.
  EXPECT_GT(vertices, 8);
  object_delete(back);
}

TEST_F(NubbleEngine, EscapeStopsTheRunAndAddsNothing) {
  std::vector<std::vector<Point3>> faces;
  for (int i = 0; i < 40; i++) faces.push_back(square(1, 0, 2.0f * i));
  QBObject *o = add_faces("row", faces);
  select_faces({o});
  const SceneSnapshot before = take_scene_snapshot();
  // Small against the forty quads, so that the run is stopped with work still left.
  nubble_record().escape_after = 3;
  EXPECT_EQ(run(certain_settings()), nullptr);
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  EXPECT_EQ(nubble_record().progress.back(), 0);
  EXPECT_TRUE(std::find(nubble_record().statuses.begin(), nubble_record().statuses.end(),
                        "nubble : stopped; nothing was added.") != nubble_record().statuses.end());
}

TEST_F(NubbleEngine, CoordinatesBeyondFloatsAreRefusedNotStored) {
  QBObject *o = add_faces("field", {square(1000)});
  select_faces({o});
  const SceneSnapshot before = take_scene_snapshot();
  wynnubble_settings s = plates_only();
  // The height itself fits a float, but it is multiplied by the face's area: 3e36 * 1e6 = 3e42,
  // beyond the float limit of about 3.4e38.
  s.bevel_min_height = s.bevel_max_height = 3e36f;
  EXPECT_EQ(run(s), nullptr);
  EXPECT_EQ(dialogs(),
            std::vector<std::string>{"nubble : the settings give coordinates too large to store; nothing was added."});
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
}

TEST_F(NubbleEngine, CustomShapesWithoutFacesAreDropped) {
  QBObject *floor = add_faces("floor", {square(2)});
  QBObject *empty = qb_new_object();
  object_add_vertex(empty, new_vertex_set(0, 5, 0));
  // This text marks the object as a custom shape. It has a vertex but no surface, so there is
  // nothing to place.
  qb_object_set_data(empty, "//CUSTOM_NUBBLE");
  object_add_child(world, empty);
  select_faces({floor});
  wynnubble_settings s = certain_settings(11);
  s.bevel_on = false;
  QBObject *builtin_only = run(s);
  ASSERT_NE(builtin_only, nullptr);
  const std::string a = file_of(builtin_only, "a.qb");
  s.use_custom_shapes = true;
  // Equal bytes show that the dropped shape takes no part in the template choice; if it still
  // counted, the same draws could pick other shapes.
  EXPECT_EQ(file_of(run(s), "b.qb"), a);
  // Custom shapes alone, all dropped: the draws are taken, nothing placed.
  s.use_builtin_shapes = false;
  EXPECT_EQ(run(s), nullptr);
}

TEST_F(NubbleEngine, UndoableRunIsOneStep) {
  QBObject *floor = add_faces("floor", {square(2)});
  select_faces({floor});
  const SceneSnapshot before = take_scene_snapshot();
  wynnubble_settings s = certain_settings();
  s.separate_objects = true;
  // Called directly because run() passes false for the undo step.
  listitem *result = wynnubble_apply(&s, true);
  ASSERT_NE(result, nullptr);
  list_free(&result);
  EXPECT_EQ(undo_count, 1);
  // Taken before UNDO, as the state that REDO has to bring back.
  const SceneSnapshot after = take_scene_snapshot();
  UNDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  REDO();
  EXPECT_EQ(scene_difference(take_scene_snapshot(), after), "");
}

}  // namespace
