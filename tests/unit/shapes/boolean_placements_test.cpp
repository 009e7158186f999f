// The solid boolean over many placements of two closed shapes (box,
// cylinder, sphere, torus): union, intersection and difference are closed
// solids again, and their volumes keep the laws
//   vol(A u B) + vol(A n B) = vol(A) + vol(B),  vol(A - B) = vol(A) - vol(A n B).
// CI runs a few hundred placements; QUIB_BOOLEAN_PLACEMENTS=n runs n.
// QUIB_BOOLEAN_DIGEST=file appends a digest of every result (the corners'
// positions and order) to the file, to compare two builds placement by
// placement.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "boolean_fixtures.h"
#include "boolean_shapes.h"
#include "model/feedback.h"
#include "object_fixtures.h"
#include "quib/boolean.h"
#include "quib/edge.h"
#include "quib/selection.h"
#include "quib/undo.h"

namespace {

using namespace boolean_shapes;

// Message boxes are not shown; with QUIB_BOOLEAN_SEED they are printed.
void silent(const char *text) {
  if (std::getenv("QUIB_BOOLEAN_SEED")) std::printf("dialog: %s\n", text);
}

// QUIB_BOOLEAN_SCALE=s grows the placed shapes and their moves s times;
// QUIB_BOOLEAN_SHIFT=d, and `away`, then move both along every axis (the
// join distance follows the largest coordinate).
Motion scaled(Motion m, double away = 0) {
  const char *scale = std::getenv("QUIB_BOOLEAN_SCALE"), *shift = std::getenv("QUIB_BOOLEAN_SHIFT");
  const double s = scale ? std::atof(scale) : 1, d = (shift ? std::atof(shift) : 0) + away;
  for (int i = 0; i < 3; i++) {
    for (double &c : m.r[i]) c *= s;
    m.move[i] = m.move[i] * s + d;
  }
  return m;
}

void dump_faults(QBObject *o) {
  std::map<std::pair<Vertex *, Vertex *>, std::vector<Surface *>> directed;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    for (listitem *c = s->svlist; c; c = c->next) {
      Vertex *a = ((SVertex *)c->data)->vertex;
      Vertex *b = ((SVertex *)(c->next ? c->next : s->svlist)->data)->vertex;
      directed[{a, b}].push_back(s);
    }
  }
  for (const auto &e : directed) {
    auto back = directed.find({e.first.second, e.first.first});
    size_t r = back == directed.end() ? 0 : back->second.size();
    if (r == e.second.size()) continue;
    Vertex *a = e.first.first, *b = e.first.second;
    std::printf("  %.9g %.9g %.9g -> %.9g %.9g %.9g  x%zu back %zu; surface:", a->x, a->y, a->z, b->x, b->y, b->z, e.second.size(), r);
    for (listitem *c = e.second[0]->svlist; c; c = c->next) {
      Vertex *v = ((SVertex *)c->data)->vertex;
      std::printf(" (%.6g %.6g %.6g)", v->x, v->y, v->z);
    }
    std::printf("\n");
  }
}

// A hash of the result's surfaces: each corner's position and order.
uint64_t digest(QBObject *o) {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint32_t w) { h = (h ^ w) * 1099511628211ull; };
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    mix(0xFFFFFFFFu);
    for (listitem *c = s->svlist; c; c = c->next) {
      Vertex *v = ((SVertex *)c->data)->vertex;
      for (float f : {v->x, v->y, v->z}) {
        uint32_t w;
        std::memcpy(&w, &f, 4);
        mix(w);
      }
    }
  }
  return h;
}

class BooleanPlacements : public SceneTest {
 protected:
  ModelFeedback saved;
  void SetUp() override {
    SceneTest::SetUp();
    saved = model_feedback;
    model_feedback.dialog = silent;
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

  unsigned seed_ = 0;  // of the placement being run
  struct Outcome {
    bool ran = false;
    std::string fault;  // empty when closed
    double volume = 0;
  };
  // The two shapes placed in the world, built afresh or, with `copies`, as
  // copies of them (a copy lists its vertices and surfaces in the other
  // order).
  std::pair<QBObject *, QBObject *> place(const Mesh &ma, const Motion &pa, const Mesh &mb, const Motion &pb,
                                          bool copies) {
    QBObject *a = build(ma, pa), *b = build(mb, pb);
    if (copies) {
      QBObject *ca = object_clone(a), *cb = object_clone(b);
      object_free(a);
      object_free(b);
      a = ca, b = cb;
    }
    object_add_child(world, a);
    object_add_child(world, b);
    return {a, b};
  }

  // The one result of `word` on the placed shapes (see place).
  Outcome run(const Mesh &ma, const Motion &pa, const Mesh &mb, const Motion &pb, const char *word,
              bool copies) {
    auto [a, b] = place(ma, pa, mb, pb, copies);
    clear_selection();
    qb_select_object(a);
    qb_select_object(b);
    std::string w = word;
    char name[] = "boolean";
    char *argv[] = {name, &w[0]};
    Outcome out;
    out.ran = command_do_boolean(2, argv) == 1;
    if (out.ran) {
      QBObject *r = (QBObject *)list_end(world->children)->data;
      out.fault = seam_fault(r);
      if (std::getenv("QUIB_BOOLEAN_SEED") && !out.fault.empty()) {
        std::printf("%s: %s\n", word, out.fault.c_str());
        dump_faults(r);
      }
      out.volume = object_volume(r);
      // QUIB_BOOLEAN_DIGEST=file appends a line per result, to compare
      // the results of two builds.
      if (const char *file = std::getenv("QUIB_BOOLEAN_DIGEST"))
        if (FILE *f = std::fopen(file, "a")) {
          std::fprintf(f, "%u %s%s %016llx %s\n", seed_, word, copies ? " copies" : "",
                       (unsigned long long)digest(r), out.fault.empty() ? "closed" : "open");
          std::fclose(f);
        }
    }
    clear_all_undos();
    while (world->children) object_delete((QBObject *)world->children->data);
    return out;
  }

  // Runs the placement of one seed; returns a description of what failed
  // (empty when all held).
  // (both moved `away` along every axis).
  std::string check_seed(unsigned seed, bool copies, double away = 0) {
    const Placement p = placement_of_seed(seed);
    seed_ = seed;
    const Mesh ma = make_shape(p.ka), mb = make_shape(p.kb);
    const Motion pa = scaled(p.a, away), pb = scaled(p.b, away);
    QBObject *a = build(ma, pa), *b = build(mb, pb);
    double va = object_volume(a), vb = object_volume(b);
    object_free(a);
    object_free(b);
    std::string where = p.describe();
    std::string failed;
    Outcome u = run(ma, pa, mb, pb, "union", copies), i = run(ma, pa, mb, pb, "intersect", copies),
            d = run(ma, pa, mb, pb, "subtract", copies);
    for (auto [word, o] : {std::pair<const char *, const Outcome &>{"union", u}, {"intersect", i},
                           {"subtract", d}}) {
      if (!o.ran) failed += std::string(word) + " refused; ";
      else if (!o.fault.empty()) failed += std::string(word) + " open: " + o.fault + "; ";
    }
    double scale = std::max(va, vb), tolerance = 1e-4 * scale;
    if (std::fabs(u.volume + i.volume - va - vb) > tolerance)
      failed += "union + intersection " + std::to_string(u.volume + i.volume) + " against " +
                std::to_string(va + vb) + "; ";
    if (std::fabs(d.volume - (va - i.volume)) > tolerance)
      failed += "difference " + std::to_string(d.volume) + " against " + std::to_string(va - i.volume) + "; ";
    return failed.empty() ? "" : where + (copies ? " (copies)" : "") + ": " + failed;
  }
};

int placements() {
  const char *n = std::getenv("QUIB_BOOLEAN_PLACEMENTS");
  return n ? std::max(1, std::atoi(n)) : 300;
}

// Seeds past the CI range that once gave an open result or broke a law
// (seeds within it run anyway). 685: a ray along a fan edge of the
// cylinder's cap fell between the two faces beside it; 1022: two cuts
// through one point, 2e-8 apart, left a sliver across the cylinder's side.
// 733, 861 (and 60, 174, 206 within it): a cut point a few float steps from
// a cylinder's edge, taken for inside a face, left a sliver along the edge
// that the face beside it did not share (a polygon through one vertex twice).
// 1325 (union), 2789 (union on copies): a sliver of a thin face, 3e-8 and
// 1e-7 wide, closed up when the seams were sealed (its own corner put into
// its long edge) and passed that corner twice. 9040, 14490 (copies): a face
// of the box whose centre lay in the plane of the cylinder's cap took the
// status of a face its ray met before the ray was turned. 9369 (copies): the
// plane of a face of one cylinder crossed a sliver of the other 6.5e-6 wide
// near its far corner, where the sliver was thinner than the tolerance: no
// segment overlapped the sliver's, so it kept that corner beyond the plane
// while the faces beside it were cut there. 45810 (copies; cylinder and
// sphere): one cut point, worked out more than once as faces split, lands
// 2.1e-7 to 2.4e-7 from its twin (four float steps; the join distance is
// 1.26e-7 here), and the twins are kept as two points:
// every result of the first try is open around a sliver whose long edge
// runs through one of them. The second try's join, four times as far, makes
// them one (the wider join alone closes it; putting edge points into the
// faces across, with the first join, does not).
const unsigned kFixedSeeds[] = {685, 733, 861, 1022, 1325, 1451, 2789, 9040, 9369, 14490, 45810};

// Seeds 1 to QUIB_BOOLEAN_PLACEMENTS (300 by default), then the fixed ones;
// QUIB_BOOLEAN_SEED=n runs seed n alone (n,m,... those seeds) and prints the
// faulty edges.
void check_seeds(std::function<std::string(unsigned)> check) {
  std::vector<unsigned> seeds;
  if (const char *one = std::getenv("QUIB_BOOLEAN_SEED")) {
    // One seed, or a list separated by commas.
    for (const char *at = one; *at; at++) {
      seeds.push_back((unsigned)std::atoi(at));
      at = std::strchr(at, ',');
      if (!at) break;
    }
  } else {
    for (int seed = 1; seed <= placements(); seed++) seeds.push_back((unsigned)seed);
    seeds.insert(seeds.end(), std::begin(kFixedSeeds), std::end(kFixedSeeds));
  }
  int failures = 0;
  for (unsigned seed : seeds) {
    std::string fault = check(seed);
    if (!fault.empty()) {
      failures++;
      ADD_FAILURE() << "seed " << seed << ": " << fault;
    }
  }
  if (failures) std::printf("%d of %zu placements failed\n", failures, seeds.size());
}

TEST_F(BooleanPlacements, ResultsAreClosedAndVolumesAddUp) {
  check_seeds([this](unsigned seed) { return check_seed(seed, false); });
}

// The same placements on copies of the placed shapes: the result must not
// hang on the order the operands list their vertices and surfaces in.
TEST_F(BooleanPlacements, ResultsFromCopiesAreClosedAndVolumesAddUp) {
  check_seeds([this](unsigned seed) { return check_seed(seed, true); });
}

// The first placements 100 units from the origin, where a float step of a
// coordinate (7.6e-6) is larger than a millionth of the shapes' size: the
// two cuts through one point, rounded to floats some steps apart, were not
// joined when the seams were sealed.
TEST_F(BooleanPlacements, ResultsFarFromTheOriginAreClosed) {
  int failures = 0;
  for (unsigned seed = 1; seed <= 100; seed++) {
    std::string fault = check_seed(seed, false, 100);
    if (!fault.empty()) {
      failures++;
      ADD_FAILURE() << "seed " << seed << ": " << fault;
    }
  }
  if (failures) std::printf("%d of 100 placements failed\n", failures);
}

// Placements 1,000 units from the origin that came out open, refused or
// with volumes that did not add up, where a float step of a coordinate
// (6.1e-5) is near a ten-thousandth of the shapes' size and cut points are
// joined to vertices up to 1.2e-4 away. Three kinds of fault:
// - lengths compared with a fixed 1e-8 (equal points, thin faces, the
//   overlap of two segments): slivers split again and again until the
//   bound on faces refused the operation (218, 328, 450);
// - a point joined to a vertex a hair off the face's plane was refused by
//   a 1e-8 plane test, leaving the face whole across the seam;
// - a sliver along the other solid's surface, no thicker than the join
//   distance, handed the status its ray found to its corners, and a corner
//   status decides every face around it (a missing triangle in one result
//   and the same one in the other: 584, on the grid).
TEST_F(BooleanPlacements, ResultsAThousandUnitsOutAreClosed) {
  const struct {
    unsigned seed;
    bool copies;
  } cases[] = {{206, false}, {450, false}, {468, false}, {584, false}, {926, false}, {965, false},
               {17, true},   {194, true},  {218, true},  {254, true},  {310, true},
               {328, true},  {468, true},  {471, true},  {664, true},  {729, true},  {761, true},
               {857, true},  {926, true},  {965, true},  {2789, true}};
  for (const auto &c : cases) {
    std::string fault = check_seed(c.seed, c.copies, 1000);
    EXPECT_EQ(fault, "") << "seed " << c.seed;
  }
}

// Placements far out where two faces on either side of an edge were cut at
// points a little apart (1.8e-4 at 100 units, where the edge grazes the
// other solid), each point missing from the face across the edge: a face
// of the other solid met only those two points, touched by each side's
// segment at its end and overlapped by neither, and kept the piece between
// them whole; the seal of the result could not close the gap.
TEST_F(BooleanPlacements, PointsCutOnEitherSideOfAnEdgeFarOutAreJoined) {
  const struct {
    unsigned seed;
    bool copies;
    double away;
  } cases[] = {{568, true, 100}, {603, true, 100}, {353, false, 1000},
               {422, false, 1000}, {132, true, 1000}, {258, true, 1000}};
  for (const auto &c : cases) {
    std::string fault = check_seed(c.seed, c.copies, c.away);
    EXPECT_EQ(fault, "") << "seed " << c.seed << " at " << c.away;
  }
}

// Placements far out whose seams stayed open where one cut point was worked
// out from faces meeting at a narrow angle and landed several float steps
// from its twin (three copies of one point 7e-5 apart at 100 units, where
// the join distance is 1.2e-5): the second try joins split points four
// times as far away.
TEST_F(BooleanPlacements, CutPointsSeveralFloatStepsApartFarOutAreJoined) {
  const struct {
    unsigned seed;
    bool copies;
    double away;
  } cases[] = {{963, true, 100}, {310, false, 1000}, {539, false, 1000},
               {211, true, 1000}, {624, true, 1000}};
  for (const auto &c : cases) {
    std::string fault = check_seed(c.seed, c.copies, c.away);
    EXPECT_EQ(fault, "") << "seed " << c.seed << " at " << c.away;
  }
}

// Two spheres 100 units out, on copies: the split grew past its bound of
// faces (cut points a hair apart, kept apart, cut slivers again and again)
// and the operation was refused. The second try, with the wider join,
// ends and gives a sound union (the union alone: each operation pays the
// first try's growth to the bound, ~6 s).
TEST_F(BooleanPlacements, ASplitThatGrewTooLargeIsTriedAgainWithTheWiderJoin) {
  const Placement p = placement_of_seed(211);
  const Mesh ma = make_shape(p.ka), mb = make_shape(p.kb);
  const Motion pa = scaled(p.a, 100), pb = scaled(p.b, 100);
  QBObject *a = build(ma, pa), *b = build(mb, pb);
  const double va = object_volume(a), vb = object_volume(b);
  object_free(a);
  object_free(b);
  const Outcome u = run(ma, pa, mb, pb, "union", true);
  ASSERT_TRUE(u.ran);
  EXPECT_EQ(u.fault, "");
  // The spheres overlap: more than either, less than both.
  EXPECT_GT(u.volume, std::max(va, vb));
  EXPECT_LT(u.volume, va + vb);
}

// Escape pressed while a boolean makes its second try (after a first
// result with open seams, 963 on copies at 100 units, or a first split
// grown too large, 211 on copies at 100 units) stops it as Escape in the
// first try does: the operands stay, no step is recorded, the status line
// says it was interrupted and no dialog blames the objects.
int second_try_splits = 0;
std::vector<std::string> second_try_said;
void count_splits(const char *text) {
  second_try_said.push_back(text);
  if (std::strcmp(text, "splitting a") == 0) second_try_splits++;
}
int escape_in_second_try() { return second_try_splits >= 2; }

TEST_F(BooleanPlacements, EscapeInTheSecondTryStopsTheOperation) {
  const struct {
    unsigned seed;
    const char *word;
  } cases[] = {{963, "union"}, {963, "intersect"}, {963, "subtract"}, {211, "union"}};
  std::set<unsigned> stopped;
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "seed " << c.seed << " " << c.word);
    const Placement p = placement_of_seed(c.seed);
    const Mesh ma = make_shape(p.ka), mb = make_shape(p.kb);
    auto [a, b] = place(ma, scaled(p.a, 100), mb, scaled(p.b, 100), true);
    clear_selection();
    qb_select_object(a);
    qb_select_object(b);
    std::vector<std::string> dialogs;
    static std::vector<std::string> *dialogs_at;
    dialogs_at = &dialogs;
    second_try_splits = 0;
    second_try_said.clear();
    model_feedback.message = count_splits;
    model_feedback.escape_pressed = escape_in_second_try;
    model_feedback.dialog = [](const char *text) { dialogs_at->push_back(text); };
    std::string w = c.word;
    char name[] = "boolean";
    char *argv[] = {name, &w[0]};
    const int ran = command_do_boolean(2, argv);
    model_feedback = saved;
    model_feedback.dialog = silent;
    if (second_try_splits >= 2) {
      stopped.insert(c.seed);
      EXPECT_EQ(ran, 0);
      EXPECT_EQ(undo_count, 0);
      EXPECT_EQ(dialogs, std::vector<std::string>{});
      EXPECT_NE(std::find(second_try_said.begin(), second_try_said.end(), "Boolean interupted"),
                second_try_said.end());
      ASSERT_GE(list_count(world->children), 2);
      EXPECT_EQ(world->children->data, a);
      EXPECT_EQ(world->children->next->data, b);
    }
    clear_all_undos();
    clear_selection();
    while (world->children) object_delete((QBObject *)world->children->data);
  }
  // Each seed made a second try in at least one operation.
  EXPECT_EQ(stopped.size(), 2u);
}

// Two cylinders on the grid, side by side along y and a quarter apart in
// z, intersected on copies of the placed shapes: a cut point on the first
// one's side edge, worked out from the other's cap and 5e-8 off the edge,
// left a sliver along it; the result has every edge between two surfaces.
TEST_F(BooleanPlacements, CylindersSideBySideIntersectedFromCopiesAreClosed) {
  const Placement p = placement_of_seed(60);
  ASSERT_EQ(p.ka, CYLINDER);
  ASSERT_EQ(p.kb, CYLINDER);
  for (bool copies : {false, true}) {
    SCOPED_TRACE(copies ? "copies" : "fresh");
    auto [a, b] = place(make_shape(p.ka), p.a, make_shape(p.kb), p.b, copies);
    const double va = object_volume(a), vb = object_volume(b);
    qb_select_object(a);
    qb_select_object(b);
    char name[] = "boolean", word[] = "intersect";
    char *argv[] = {name, word};
    ASSERT_EQ(command_do_boolean(2, argv), 1);
    QBObject *r = (QBObject *)list_end(world->children)->data;
    EXPECT_EQ(seam_fault(r), "");
    EXPECT_TRUE(qb_object_is_closed(r));
    // The lens of the two discs, three quarters high.
    EXPECT_NEAR(object_volume(r), 0.75 * 0.5 * 0.5 * (2 * M_PI / 3 - std::sqrt(3.0) / 2), 0.02 * va);
    EXPECT_LT(object_volume(r), std::min(va, vb));
    clear_all_undos();
    clear_selection();
    while (world->children) object_delete((QBObject *)world->children->data);
  }
}

}  // namespace
