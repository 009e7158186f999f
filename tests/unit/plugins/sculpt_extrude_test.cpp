// The sculpt extrude: tops moved out along the mean normal by half the
// square root of their area, walls on the outline only, texture
// coordinates drawn towards their mean, undo and redo, and the selections
// that give nothing to extrude.
#include <cmath>
#include <functional>
#include <map>

#include "edit_fixtures.h"
#include "quib/undo.h"
#include "sculpt_extrude.h"
#include "sculpt_fixtures.h"
#include "shell/message_boxes.h"

namespace {

class SculptExtrude : public EditTest {
 protected:
  // Texture coordinates of the corners at each position (x, y, z), over
  // the object's surfaces.
  static std::multimap<Position, std::pair<float, float>> uvs_by_position(Surface *s) {
    std::multimap<Position, std::pair<float, float>> out;
    for (listitem *c = s->svlist; c; c = c->next) {
      SVertex *sv = (SVertex *)c->data;
      out.insert({Position{sv->vertex->x, sv->vertex->y, sv->vertex->z}, {sv->u, sv->v}});
    }
    return out;
  }
};

TEST_F(SculptExtrude, AUnitSquareRisesByHalfWithFourWallsAndShrunkenCoordinates) {
  QBObject *square = add_uv_square(world, "square");
  Surface *s = (Surface *)square->geom.surfacelist->data;
  ASSERT_FLOAT_EQ(s->normal.y, 1);
  select_surfaces({s});
  SceneSnapshot before = take_scene_snapshot();
  zalsculpties_extrudesurface();
  EXPECT_EQ(edit_undo_label, "Extrude");
  EXPECT_EQ(square->geom.numvert, 8);
  ASSERT_EQ(square->geom.numsurface, 5);

  // The top is the one selected surface: at y = 0.5, its coordinates a
  // quarter of the way to their mean (0.5, 0.5).
  listitem *selected = qb_selection_get_surfaces();
  ASSERT_EQ(list_count(selected), 1);
  Surface *top = (Surface *)selected->data;
  list_free(&selected);
  using UvMap = std::map<Position, std::pair<float, float>>;
  UvMap want_top = {
      {{0, 0.5f, 0}, {0.125f, 0.125f}}, {{0, 0.5f, 1}, {0.125f, 0.875f}},
      {{1, 0.5f, 1}, {0.875f, 0.875f}}, {{1, 0.5f, 0}, {0.875f, 0.125f}}};
  auto got_top = uvs_by_position(top);
  EXPECT_EQ(UvMap(got_top.begin(), got_top.end()), want_top);
  EXPECT_NEAR(top->normal.y, 1, 1e-6);

  // Each wall: two corners on the square with its coordinates, two on the
  // top with the top's.
  UvMap square_uv = {
      {{0, 0, 0}, {0, 0}}, {{0, 0, 1}, {0, 1}}, {{1, 0, 1}, {1, 1}}, {{1, 0, 0}, {1, 0}}};
  int walls = 0;
  for (listitem *l = square->geom.surfacelist; l; l = l->next) {
    Surface *w = (Surface *)l->data;
    if (w == top) continue;
    walls++;
    ASSERT_EQ(w->numvert, 4);
    EXPECT_TRUE(w->flags & SURFACE_SMOOTH);
    for (auto &[p, uv] : uvs_by_position(w)) {
      auto &want = p[1] == 0 ? square_uv : want_top;
      ASSERT_EQ(want.count(p), 1u) << p[0] << " " << p[1] << " " << p[2];
      EXPECT_EQ(uv, want[p]);
    }
  }
  EXPECT_EQ(walls, 4);
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(SculptExtrude, AdjacentQuadsShareTheirMovedEdgeWithoutAWall) {
  // Two unit quads side by side in y = 0, sharing the edge x = 1.
  QBObject *o = add_uv_mesh(world, "strip", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {2, 0, 1}, {2, 0, 0}},
                            {{{0, 0, 0}, {1, 0, 1}, {2, 0.5f, 1}, {3, 0.5f, 0}},
                             {{3, 0.5f, 0}, {2, 0.5f, 1}, {4, 1, 1}, {5, 1, 0}}});
  select_surfaces({(Surface *)o->geom.surfacelist->data, (Surface *)o->geom.surfacelist->next->data});
  SceneSnapshot before = take_scene_snapshot();
  zalsculpties_extrudesurface();
  EXPECT_EQ(o->geom.numvert, 12);     // the six moved vertices are shared by both tops
  EXPECT_EQ(o->geom.numsurface, 8);   // two tops, six walls
  // The distance is half the root of the area 2, along +y.
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    float y = ((Vertex *)l->data)->y;
    EXPECT_TRUE(y == 0 || y == (float)(std::sqrt(2.0) / 2)) << y;
  }
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    int on_shared_edge = 0;
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
      Vertex *v = ((SVertex *)c->data)->vertex;
      on_shared_edge += v->x == 1 && v->y == 0;
    }
    EXPECT_LT(on_shared_edge, 2) << "a wall on the shared edge";
  }
  expect_undo_redo(before, take_scene_snapshot());
}

TEST_F(SculptExtrude, NothingToExtrudeIsSaidAndChangesNothing) {
  struct Case {
    const char *what;
    std::function<void(QBObject *)> build;
    const char *message;
  } cases[] = {
      {"a closed cube",
       [](QBObject *world) {
         QBObject *cube = add_uv_box(world, "cube");
         select_mode_raw_and_clear(SELECT_MODE_SURFACE);
         qb_selection_select_surfacelist(cube->geom.surfacelist);
       },
       "Must select one or more surfaces to extrude."},
      {"two squares facing each other",
       [](QBObject *world) {
         QBObject *up = add_uv_square(world, "up");
         QBObject *down = add_uv_mesh(world, "down", {{0, 1, 0}, {1, 1, 0}, {1, 1, 1}, {0, 1, 1}},
                                      {{{0, 0, 0}, {1, 1, 0}, {2, 1, 1}, {3, 0, 1}}});
         select_surfaces({(Surface *)up->geom.surfacelist->data, (Surface *)down->geom.surfacelist->data});
       },
       "The selected surfaces face opposite ways: there is no direction to extrude them in."},
      {"no selection", [](QBObject *world) { add_uv_square(world, "square"); select_surfaces({}); },
       "Must select one or more surfaces to extrude."},
  };
  for (const Case &c : cases) {
    clear_world();
    c.build(world);
    SceneSnapshot before = take_scene_snapshot();
    zalsculpties_extrudesurface();
    EXPECT_EQ(std::string(last_status_message()), c.message) << c.what;
    EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "") << c.what;
    UNDO();
    EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "") << c.what << " after undo";
  }
}

TEST_F(SculptExtrude, SurfaceSizeIsTheAreaOfItsTriangles) {
  QBObject *o = add_uv_mesh(world, "shapes",
                            {{0, 0, 0}, {3, 0, 0}, {0, 4, 0}, {3, 4, 0}, {1, 1, 0}, {1, 1, 0}, {2, 2, 0}},
                            {{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}},
                             {{0, 0, 0}, {1, 0, 0}, {3, 0, 0}, {2, 0, 0}},
                             {{0, 0, 0}, {4, 0, 0}, {6, 0, 0}},
                             {{0, 0, 0}, {1, 0, 0}}});
  std::vector<double> sizes;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) sizes.push_back(zalsculpties_surface_size((Surface *)l->data));
  ASSERT_EQ(sizes.size(), 4u);
  EXPECT_NEAR(sizes[0], 6, 1e-9);   // a 3-4-5 triangle
  EXPECT_NEAR(sizes[1], 12, 1e-6);  // a 3 by 4 rectangle
  EXPECT_EQ(sizes[2], 0);           // corners on one line
  EXPECT_EQ(sizes[3], 0);           // two corners
}

}  // namespace
