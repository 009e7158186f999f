// The object's revision, which the views' drawing arrays follow: every
// change of what the object shows makes it grow (through the model's
// setters or the refresh of its derived data), and a refresh with nothing
// stale leaves it alone, so unchanged objects are never rebuilt.
#include <gtest/gtest.h>

#include <functional>

#include "geometry_fixtures.h"
#include "quib/normals.h"
#include "quib/undo.h"
#include "quib/undo_steps.h"

namespace {

struct Change {
  const char *what;
  std::function<void(Geometry &)> apply;
};

TEST(ObjectRevision, EveryShownChangeMakesItGrow) {
  const Change changes[] = {
      {"vertex moved", [](Geometry &g) { Point3 d = {1, 0, 0}; qb_vertex_translate(g.v[0], &d); }},
      {"vertex set", [](Geometry &g) { Point3 p = {3, 3, 3}; vertex_set_point(g.v[1], &p); }},
      {"object moved", [](Geometry &g) { Point3 d = {0, 1, 0}; g.o->translate(&d); }},
      {"material", [](Geometry &g) { surface_set_col(g.s[0], 5); }},
      {"all materials", [](Geometry &g) { object_set_col_index(g.o, 7); }},
      {"flat shading", [](Geometry &g) { surface_set_shading(g.s[1], 0); }},
      {"one-sided", [](Geometry &g) { surface_set_twosided(g.s[2], 0); }},
      {"type", [](Geometry &g) { surface_set_type(g.s[3], SURFACE_CLOSED_LINE); }},
      {"hidden", [](Geometry &g) { qb_surface_set_hidden(g.s[4], 1); }},
      {"flipped", [](Geometry &g) { surface_reverse_normal(g.s[5]); }},
      {"corner order", [](Geometry &g) { object_surface_change_vertex_order(g.o); }},
      {"texture coordinates undone", [](Geometry &g) {
         listitem *surfaces = nullptr;
         list_add_item(&surfaces, g.s[0]);
         add_undo_texture_coords("remap", surfaces, nullptr);
         static_cast<SVertex *>(g.s[0]->svlist->data)->u = 0.25f;
         UNDO();
         list_free(&surfaces);
       }},
  };
  for (const Change &c : changes) {
    Geometry g;
    build_cube(g);
    object_calc_normals_force(g.o);
    const unsigned before = g.o->revision;
    c.apply(g);
    EXPECT_GT(g.o->revision, before) << c.what;
  }
}

TEST(ObjectRevision, RefreshGrowsItOnlyWhenSomethingWasStale) {
  Geometry g;
  build_cube(g);
  object_calc_normals_force(g.o);  // geometry added: stale until now
  unsigned r = g.o->revision;
  g.o->refresh();
  EXPECT_EQ(g.o->revision, r) << "nothing stale";

  // A vertex marked dirty by hand (as an edit that writes positions does)
  // is found by the refresh.
  g.v[0]->x += 1;
  g.v[0]->flags |= VERTEX_NORMALS_DIRTY;
  g.o->refresh();
  EXPECT_GT(g.o->revision, r);
  r = g.o->revision;

  g.o->flags |= OBJECT_NORMALS_DIRTY;
  g.o->refresh();
  EXPECT_GT(g.o->revision, r);
  r = g.o->revision;
  g.o->refresh();
  EXPECT_EQ(g.o->revision, r);
}

}  // namespace
