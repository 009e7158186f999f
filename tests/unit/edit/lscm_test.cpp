// Unwrapping by least-squares conformal maps and the seam marks.
#include <gtest/gtest.h>

#include <cmath>

#include "edit/uv/lscm_mesh.h"
#include "edit_fixtures.h"
#include "quib/lscm.h"
#include "quib/undo.h"

namespace {

struct UV {
  double u, v;
};

std::vector<UV> corner_uvs(Surface *s) {
  std::vector<UV> out;
  for (listitem *c = s->svlist; c; c = c->next) out.push_back({((SVertex *)c->data)->u, ((SVertex *)c->data)->v});
  return out;
}

double distance3(Vertex *a, Vertex *b) {
  return std::sqrt((a->x - b->x) * (a->x - b->x) + (a->y - b->y) * (a->y - b->y) + (a->z - b->z) * (a->z - b->z));
}

// Every pair of corners of the surface: the distance in (u, v) over the
// distance in space is one ratio (a similarity), to the tolerance.
void expect_similar(Surface *s, double tolerance) {
  std::vector<SVertex *> c;
  for (listitem *l = s->svlist; l; l = l->next) c.push_back((SVertex *)l->data);
  double ratio = -1;
  for (size_t i = 0; i < c.size(); i++)
    for (size_t j = i + 1; j < c.size(); j++) {
      double d3 = distance3(c[i]->vertex, c[j]->vertex);
      double d2 = std::hypot(c[i]->u - c[j]->u, c[i]->v - c[j]->v);
      if (ratio < 0) ratio = d2 / d3;
      EXPECT_NEAR(d2 / d3, ratio, tolerance) << "corners " << i << " " << j;
    }
  EXPECT_GT(ratio, 0.01);
}

// Signed areas in (u, v) of the fan triangles of the surface.
std::vector<double> fan_areas(Surface *s) {
  std::vector<UV> uv = corner_uvs(s);
  std::vector<double> out;
  for (size_t j = 1; j + 1 < uv.size(); j++)
    out.push_back(0.5 * ((uv[j].u - uv[0].u) * (uv[j + 1].v - uv[0].v) - (uv[j + 1].u - uv[0].u) * (uv[j].v - uv[0].v)));
  return out;
}

class LscmTest : public EditTest {
 protected:
  Surface *first_surface(QBObject *o) { return (Surface *)o->geom.surfacelist->data; }
  void set_all_uv(QBObject *o, float u, float v) {
    for (listitem *s = o->geom.surfacelist; s; s = s->next)
      for (listitem *c = ((Surface *)s->data)->svlist; c; c = c->next) {
        ((SVertex *)c->data)->u = u;
        ((SVertex *)c->data)->v = v;
      }
  }
};

TEST_F(LscmTest, FlatQuadInTheXyPlaneUnwrapsToItsProjection) {
  // Wider than high: u runs along x, v along y, and the extreme vertices in
  // x are pinned at their own x and y, so the result is the projection.
  QBObject *o = add_object("quad", {{0, 0, 0}, {3, 0, 0}, {3.5f, 1, 0}, {0.25f, 2, 0}}, {{0, 1, 2, 3}});
  ASSERT_EQ(surfaces_do_lscm(o->geom.surfacelist), 1);
  for (listitem *c = first_surface(o)->svlist; c; c = c->next) {
    SVertex *sv = (SVertex *)c->data;
    EXPECT_NEAR(sv->u, sv->vertex->x, 1e-6);
    EXPECT_NEAR(sv->v, sv->vertex->y, 1e-6);
  }
}

TEST_F(LscmTest, FlatPolygonsUnwrapToTheirOwnShape) {
  struct Case {
    const char *name;
    std::initializer_list<Position> points;
  } cases[] = {
      {"tilted rectangle", {{0, 0, 0}, {2, 0, 1}, {2, 1, 1}, {0, 1, 0}}},
      {"skew quad in a slanted plane", {{0, 0, 0}, {2, 0, 1}, {2.5f, 1.5f, 1.625f}, {-0.5f, 1, 0}}},
      {"pentagon with a straight corner", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 2}, {0, 1, 2}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> corners;
    for (int i = 0; i < (int)c.points.size(); i++) corners.push_back(i);
    QBObject *o = add_object(c.name, c.points, {corners});
    ASSERT_EQ(surfaces_do_lscm(o->geom.surfacelist), 1);
    expect_similar(first_surface(o), 1e-6);
  }
}

TEST_F(LscmTest, CubeCutOpenBySeamsUnwrapsWithoutNaNOrFlips) {
  QBObject *cube = add_cube();
  int seams = 0;
  float top = -1e9f;
  for (listitem *l = cube->geom.vertexlist; l; l = l->next) top = std::max(top, ((Vertex *)l->data)->y);
  for (listitem *l = cube->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    if (v->y == top) {  // the lid's vertices: the sides fold down from the base
      v->flags |= VERTEX_SEAM;
      seams++;
    }
  }
  ASSERT_EQ(seams, 4);
  ASSERT_EQ(surfaces_do_lscm(cube->geom.surfacelist), 1);
  int positive = 0, negative = 0;
  for (listitem *s = cube->geom.surfacelist; s; s = s->next) {
    for (const UV &uv : corner_uvs((Surface *)s->data)) {
      EXPECT_TRUE(std::isfinite(uv.u) && std::isfinite(uv.v));
    }
    for (double a : fan_areas((Surface *)s->data)) {
      EXPECT_GT(std::fabs(a), 1e-3);
      (a > 0 ? positive : negative)++;
    }
    expect_similar((Surface *)s->data, 1e-4);  // a net of squares
  }
  EXPECT_TRUE(positive == 0 || negative == 0) << positive << " up, " << negative << " flipped";
  EXPECT_EQ(positive + negative, 12);

  // Each side of a seam keeps its own coordinates: a lid vertex has as many
  // different places as faces around it.
  Vertex *lid = nullptr;
  for (listitem *l = cube->geom.vertexlist; l && !lid; l = l->next)
    if (((Vertex *)l->data)->flags & VERTEX_SEAM) lid = (Vertex *)l->data;
  std::vector<UV> places;
  for (listitem *s = cube->geom.surfacelist; s; s = s->next)
    if (SVertex *sv = surface_get_svertex((Surface *)s->data, lid)) places.push_back({sv->u, sv->v});
  ASSERT_EQ(places.size(), 3u);
  for (size_t i = 0; i < places.size(); i++)
    for (size_t j = i + 1; j < places.size(); j++)
      EXPECT_GT(std::hypot(places[i].u - places[j].u, places[i].v - places[j].v), 1e-3);
}

TEST_F(LscmTest, ClosedCubeWithTiedExtentsAndSeparateFacesSolve) {
  // A cube has no thinnest axis, and with every vertex a seam each face is a
  // piece of its own: every piece needs two pins of its own.
  for (bool all_seams : {false, true}) {
    SCOPED_TRACE(all_seams ? "six pieces" : "closed");
    QBObject *cube = add_cube();
    if (all_seams)
      for (listitem *l = cube->geom.vertexlist; l; l = l->next) ((Vertex *)l->data)->flags |= VERTEX_SEAM;
    ASSERT_EQ(surfaces_do_lscm(cube->geom.surfacelist), 1);
    for (listitem *s = cube->geom.surfacelist; s; s = s->next) {
      for (const UV &uv : corner_uvs((Surface *)s->data)) EXPECT_TRUE(std::isfinite(uv.u) && std::isfinite(uv.v));
      if (all_seams) expect_similar((Surface *)s->data, 1e-6);
    }
  }
}

TEST_F(LscmTest, DegenerateTrianglesAndUnusedVerticesAreLeftOut) {
  // A polygon with a corner on a straight edge (its first fan triangle has
  // no area and that corner no other triangle), a lone vertex no surface
  // uses (it makes the object's extents tie), and a line.
  QBObject *o = add_object("odd", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}, {5, 5, 5}}, {{0, 1, 2, 3, 4}});
  Surface *line = new_surface();
  surface_set_type(line, SURFACE_LINE);
  surface_add_vertex(line, (Vertex *)o->geom.vertexlist->data, 0, 0);
  surface_add_vertex(line, (Vertex *)o->geom.vertexlist->next->data, 0, 0);
  object_add_surface(o, line);
  select_objects({o});
  selected_object_lscm();
  EXPECT_TRUE(edit_dialogs.empty());
  for (listitem *s = o->geom.surfacelist; s; s = s->next)
    for (const UV &uv : corner_uvs((Surface *)s->data)) EXPECT_TRUE(std::isfinite(uv.u) && std::isfinite(uv.v));
  expect_similar(first_surface(o), 1e-6);
}

TEST_F(LscmTest, NothingWithAreaIsReportedAndChangesNothing) {
  QBObject *o = add_object("flat line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 1, 2}});
  set_all_uv(o, 0.5f, 0.25f);
  EXPECT_EQ(surfaces_do_lscm(o->geom.surfacelist), 0);
  EXPECT_TRUE(said(edit_messages, "Nothing to unwrap: the surfaces have no area"));
  EXPECT_EQ(corner_uvs(first_surface(o))[2].u, 0.5);
}

TEST_F(LscmTest, SurfacesOfTwoObjectsAreRefusedWithoutChange) {
  QBObject *a = add_cube("a"), *b = add_cube("b");
  set_all_uv(a, 0.5f, 0.5f);
  set_all_uv(b, 0.5f, 0.5f);
  select_surfaces({first_surface(a), first_surface(b)});
  SceneSnapshot before = take_scene_snapshot();
  int undos = undo_count;
  selected_surfaces_lscm();
  EXPECT_TRUE(said(edit_dialogs, "All surfaces must be in the same single object for LSCM to work."));
  EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  EXPECT_EQ(undo_count, undos);

  clear_selection();
  edit_messages.clear();
  selected_surfaces_lscm();
  EXPECT_TRUE(said(edit_messages, "No surfaces selected"));
  EXPECT_EQ(undo_count, undos);
}

TEST_F(LscmTest, UnwrapCommandsAreOneUndoStep) {
  QBObject *cube = add_cube();
  set_all_uv(cube, 0.5f, 0.5f);
  for (int objects : {0, 1}) {
    SCOPED_TRACE(objects ? "object_lscm" : "surfaces_lscm");
    Surface *s = first_surface(cube);
    if (objects)
      select_objects({cube});
    else
      select_surfaces({s, (Surface *)cube->geom.surfacelist->next->data});
    SceneSnapshot before = take_scene_snapshot();
    if (objects)
      selected_object_lscm();
    else
      selected_surfaces_lscm();
    EXPECT_EQ(edit_undo_label, "LSCM unwrap");
    SceneSnapshot after = take_scene_snapshot();
    EXPECT_NE(scene_difference(after, before), "");
    expect_undo_redo(before, after);
    UNDO();
  }
}

TEST_F(LscmTest, SeamsSetAndClearAsUndoableSteps) {
  QBObject *cube = add_cube();
  std::vector<Vertex *> v;
  for (listitem *l = cube->geom.vertexlist; l; l = l->next) v.push_back((Vertex *)l->data);
  v[1]->flags |= VERTEX_SEAM;  // already a seam before the step
  v[5]->flags |= VERTEX_SEAM;  // a seam outside the selection
  select_vertices({v[0], v[1], v[2]});
  for (int flag : {1, 0}) {
    SCOPED_TRACE(flag);
    std::vector<unsigned> before;
    for (Vertex *x : v) before.push_back(x->flags & VERTEX_SEAM);
    selected_vertices_set_uv_seam(flag);
    EXPECT_EQ(edit_undo_label, "set seams");
    EXPECT_TRUE(said(edit_messages, "seams set on 3 vertices"));
    for (int i = 0; i < 8; i++)
      EXPECT_EQ((v[(size_t)i]->flags & VERTEX_SEAM) != 0, i <= 2 ? flag == 1 : before[(size_t)i] != 0) << i;
    UNDO();
    for (int i = 0; i < 8; i++) EXPECT_EQ(v[(size_t)i]->flags & VERTEX_SEAM, before[(size_t)i]) << i;
    REDO();
    for (int i = 0; i <= 2; i++) EXPECT_EQ((v[(size_t)i]->flags & VERTEX_SEAM) != 0, flag == 1) << i;
  }
}

TEST_F(LscmTest, AFailedSolveLeavesTheMeshAlone) {
  QBObject *o = add_object("quad", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2, 3}});
  LSCMMesh mesh;
  lscm_mesh_from_object(o, mesh);
  ASSERT_EQ(lscm_prepare(mesh), 1);
  std::vector<double> tex;
  for (const LSCMVertex &m : mesh.vertex) tex.insert(tex.end(), {m.tex[0], m.tex[1]});
  LSCMSystem singular;
  singular.free_variables = 4;
  singular.matrix.resize(4, 4);
  singular.rhs = Eigen::VectorXd::Ones(4);
  EXPECT_EQ(lscm_solve(singular, mesh), 0);
  std::vector<double> after;
  for (const LSCMVertex &m : mesh.vertex) after.insert(after.end(), {m.tex[0], m.tex[1]});
  EXPECT_EQ(after, tex);
}

// Escape before the solve and while the factorisation runs, for both
// commands: the coordinates stay, no step is recorded, and the status says
// why.
TEST_F(LscmTest, EscapeLeavesTheCoordinatesAndRecordsNothing) {
  QBObject *grid = add_quad_grid(world, "grid", 50);  // enough triangles for progress
  set_all_uv(grid, 0.25f, 0.75f);
  static int asks, stop_at;
  struct Case {
    const char *name;
    int ask;  // the first ask answered "stop"
    bool objects;
  };
  const Case cases[] = {
      {"surfaces, before the assembly", 1, false},
      {"surfaces, during the factorisation", 3, false},
      {"objects, during the factorisation", 3, true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    if (c.objects) {
      select_objects({grid});
    } else {
      select_mode_raw_and_clear(SELECT_MODE_SURFACE);
      qb_selection_select_surfacelist(grid->geom.surfacelist);
    }
    const SceneSnapshot before = take_scene_snapshot();
    const int steps = undo_count;
    const std::string label = edit_undo_label;
    asks = 0;
    stop_at = c.ask;
    int (*saved)(void) = model_feedback.escape_pressed;
    model_feedback.escape_pressed = [] { return ++asks >= stop_at ? 1 : 0; };
    if (c.objects)
      selected_object_lscm();
    else
      selected_surfaces_lscm();
    model_feedback.escape_pressed = saved;
    EXPECT_GE(asks, c.ask);
    EXPECT_EQ(undo_count, steps);
    EXPECT_EQ(edit_undo_label, label);
    ASSERT_FALSE(edit_messages.empty());
    EXPECT_EQ(edit_messages.back(), "LSCM unwrap cancelled");
    EXPECT_EQ(scene_difference(take_scene_snapshot(), before), "");
  }
}

}  // namespace
