// The drawing arrays of a polygon object: every corner of every shown
// surface is drawn, in surface order, with its own vertex position, normal
// (the corner's on smooth surfaces, the surface's otherwise) and texture
// coordinates, whichever entry of the arrays it shares; corners that agree
// in all three share one entry; the vertices' scratch pointers are left as
// they were. The arrays of a drag follow each step's moved positions and
// normals in place, and are built again when the surfaces change.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "object_fixtures.h"
#include "quib/render.h"
#include "quib/selection.h"
#include "quib/vertex.h"
#include "view/draw_cache.h"
#include "view/render_internal.h"

namespace {

enum class Normals { PerVertex, PerSurface, Flat };
enum class Uvs { PerVertex, PerSurface };

struct GridCase {
  const char *name;
  int side;
  Normals normals;
  Uvs uvs;
  bool textured;
  size_t entries;  // expected entries of the arrays, 0: not checked
  bool unit = false;  // corner normals of unit length (else some longer)
};

// A side x side grid of quads over uneven heights. Corner normals and
// texture coordinates follow the vertex or differ per surface.
QBObject *grid_object(int side, Normals normals, Uvs uvs, bool unit = false) {
  QBObject *o = qb_new_object();
  std::vector<Vertex *> at((size_t)(side + 1) * (side + 1));
  listitem *vertex_tail = nullptr, *surface_tail = nullptr;
  for (int j = 0; j <= side; j++)
    for (int i = 0; i <= side; i++) {
      Vertex *v = new_vertex_set((float)i, (float)j, (float)((i * 7 + j * 3) % 5) * 0.3f);
      at[(size_t)j * (side + 1) + i] = v;
      vertex_tail = qb_object_add_vertex_fast(o, v, vertex_tail);
    }
  for (int j = 0; j < side; j++)
    for (int i = 0; i < side; i++) {
      Surface *s = new_surface();
      const int a = j * (side + 1) + i, b = a + 1, c = b + side + 1, d = a + side + 1;
      const int ids[4] = {a, b, c, d};
      for (int k = 0; k < 4; k++) {
        Vertex *v = at[(size_t)ids[k]];
        const float u = uvs == Uvs::PerVertex ? v->x * 0.1f : (float)k * 0.25f;
        const float w = uvs == Uvs::PerVertex ? v->y * 0.1f : (float)(i + j) * 0.01f;
        SVertex *corner = surface_add_vertex(s, v, u, w);
        if (normals == Normals::PerVertex) corner->normal = Point3{v->z, 1, v->x * 0.01f};
        else corner->normal = Point3{(float)i, (float)j, (float)k};
        if (unit) {
          Point3 &m = corner->normal;
          const float length = std::sqrt(m.x * m.x + m.y * m.y + m.z * m.z);
          m = length > 0 ? Point3{m.x / length, m.y / length, m.z / length} : Point3{0, 0, -1};
        }
      }
      s->normal = Point3{0, 0, unit ? 1.0f : (float)(i + 1)};
      if (normals != Normals::Flat) s->flags |= SURFACE_SMOOTH;
      surface_tail = object_add_surface_fast(o, s, surface_tail);
    }
  o->texture_repeat[0] = 2, o->texture_repeat[1] = 3;
  o->texture_offset[0] = 0.5f, o->texture_offset[1] = -0.25f;
  return o;
}

// Where entry e differs from the corner as drawn, or "".
std::string entry_differs(const QBDrawCache *c, unsigned e, const Surface *s, const SVertex *corner,
                          const QBObject *o, bool textured) {
  if ((size_t)e * 3 + 2 >= c->positions.size()) return "entry out of range";
  Point3 at;
  vertex_draw_position(corner->vertex, &at);  // with a drag preview's offset
  const float *p = &c->positions[(size_t)e * 3];
  if (p[0] != at.x || p[1] != at.y || p[2] != at.z) return "position";
  const Point3 &n = (s->flags & SURFACE_SMOOTH) ? corner->normal : s->normal;
  if (c->normals.empty()) {
    // Shorts: the nearest of the steps of 1/32767.
    const short *q = &c->short_normals[(size_t)e * 3];
    const float want[3] = {n.x, n.y, n.z};
    for (int k = 0; k < 3; k++)
      if (std::fabs(q[k] / 32767.0f - want[k]) > 0.5f / 32767.0f + 1e-7f) return "normal";
  } else {
    const float *q = &c->normals[(size_t)e * 3];
    if (q[0] != n.x || q[1] != n.y || q[2] != n.z) return "normal";
  }
  if (textured) {
    const float *t = &c->uvs[(size_t)e * 2];
    if (t[0] != corner->u * o->texture_repeat[0] + o->texture_offset[0] ||
        t[1] != corner->v * o->texture_repeat[1] + o->texture_offset[1])
      return "texture coordinates";
  }
  return "";
}

// The material of the run holding index i, -1 when no run holds it.
int run_material_at(const std::vector<DrawRun> &runs, size_t i) {
  for (const DrawRun &r : runs)
    if (i >= r.first && i < (size_t)r.first + r.count) return r.material;
  return -1;
}

// Walks the shown surfaces in order against the outline pairs and the
// triangles of the arrays; "" when every corner is drawn as itself and every
// edge once, by the first surface that has it.
std::string arrays_differ(const QBObject *o, const QBDrawCache *c, bool textured) {
  size_t line = 0, tri = 0;
  std::set<std::pair<const Vertex *, const Vertex *>> edges;
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    if (s->flags & SURFACE_HIDDEN) continue;
    std::vector<SVertex *> corners;
    for (listitem *l = s->svlist; l; l = l->next) corners.push_back((SVertex *)l->data);
    const size_t n = corners.size();
    const std::string at = " at surface " + std::to_string(s->numvert) + "-gon";
    for (size_t i = 0; i < (s->type == SURFACE_LINE ? n - 1 : n); i++) {
      const Vertex *a = corners[i]->vertex, *b = corners[(i + 1) % n]->vertex;
      if (!edges.insert(a < b ? std::make_pair(a, b) : std::make_pair(b, a)).second) continue;
      if (line + 1 >= c->outline.size()) return "outline too short" + at;
      if (run_material_at(c->outline_runs, line) != s->col) return "outline run material" + at;
      std::string d = entry_differs(c, c->outline[line], s, corners[i], o, textured);
      if (d.empty()) d = entry_differs(c, c->outline[line + 1], s, corners[(i + 1) % n], o, textured);
      if (!d.empty()) return "outline " + d + at;
      line += 2;
    }
    if (s->type != SURFACE_POLYGON || n < 3) continue;  // drawn one by one
    if (n == 3 || n == 4) {
      const size_t order3[3] = {0, 1, 2}, order4[6] = {0, 1, 3, 3, 1, 2};
      const size_t *order = n == 3 ? order3 : order4;
      for (size_t k = 0; k < (n == 3 ? 3u : 6u); k++, tri++) {
        if (tri >= c->triangles.size()) return "triangles too short" + at;
        std::string d = entry_differs(c, c->triangles[tri], s, corners[order[k]], o, textured);
        if (!d.empty()) return "triangle " + d + at;
      }
    } else {
      // Tessellated: n - 2 triangles, each corner one of the surface's.
      for (size_t k = 0; k < 3 * (n - 2); k++, tri++) {
        if (tri >= c->triangles.size()) return "triangles too short" + at;
        bool found = false;
        for (SVertex *corner : corners)
          if (entry_differs(c, c->triangles[tri], s, corner, o, textured).empty()) found = true;
        if (!found) return "tessellated triangle corner" + at;
      }
    }
  }
  if (line != c->outline.size()) return "outline too long";
  if (tri != c->triangles.size()) return "triangles too long";
  return "";
}

class DrawCacheTest : public SceneTest {};

TEST_F(DrawCacheTest, EveryCornerIsDrawnAsItselfAndAgreeingCornersShareAnEntry) {
  const GridCase cases[] = {
      {"smooth, shared normals", 12, Normals::PerVertex, Uvs::PerVertex, false, 13 * 13},
      {"smooth, shared normals, textured", 12, Normals::PerVertex, Uvs::PerVertex, true, 13 * 13},
      {"smooth, normals per surface", 12, Normals::PerSurface, Uvs::PerVertex, false, 4 * 12 * 12},
      {"flat surfaces", 12, Normals::Flat, Uvs::PerVertex, false, 4 * 12 * 12},
      {"texture seams, textured", 12, Normals::PerVertex, Uvs::PerSurface, true, 4 * 12 * 12},
      {"texture seams, drawn without texture", 12, Normals::PerVertex, Uvs::PerSurface, false, 13 * 13},
      {"smooth, shared unit normals", 12, Normals::PerVertex, Uvs::PerVertex, false, 13 * 13, true},
      {"smooth, shared unit normals, textured", 12, Normals::PerVertex, Uvs::PerVertex, true, 13 * 13, true},
      {"smooth, unit normals per surface", 12, Normals::PerSurface, Uvs::PerVertex, false, 0, true},
      {"texture seams, unit normals, textured", 12, Normals::PerVertex, Uvs::PerSurface, true, 4 * 12 * 12, true},
  };
  for (const GridCase &g : cases) {
    SCOPED_TRACE(g.name);
    QBObject *o = grid_object(g.side, g.normals, g.uvs, g.unit);
    object_add_child(world, o);
    QBDrawCache *c = draw_cache_get(o, g.textured, false);
    EXPECT_EQ(arrays_differ(o, c, g.textured), "");
    if (g.entries) {
      EXPECT_EQ(c->positions.size() / 3, g.entries);
    }
    // Unit normals go as shorts; a longer one anywhere keeps them all floats.
    EXPECT_EQ(c->short_normals.size(), g.unit ? c->positions.size() : 0u);
    EXPECT_EQ(c->normals.size(), g.unit ? 0u : c->positions.size());
    EXPECT_EQ(c->uvs.size(), g.textured ? c->positions.size() / 3 * 2 : 0u);
    // The vertex points are made only when the vertices are drawn.
    EXPECT_TRUE(c->vertex_points.empty());
    const std::vector<float> &points = draw_cache_vertex_points(c, o);
    ASSERT_EQ(points.size(), (size_t)o->geom.numvert * 3);
    size_t i = 0;
    for (listitem *l = o->geom.vertexlist; l; l = l->next, i += 3) {
      const Vertex *v = (const Vertex *)l->data;
      ASSERT_TRUE(points[i] == v->x && points[i + 1] == v->y && points[i + 2] == v->z) << "vertex " << i / 3;
    }
  }
}

TEST_F(DrawCacheTest, MixedSurfacesHiddenOnesAndFarReuseDrawEachCornerAsItself) {
  // A grid of more entries than the sharing distance, then a triangle
  // reusing the first vertices with the normals of their first entries;
  // a pentagon, and a hidden surface among them.
  QBObject *o = grid_object(130, Normals::PerSurface, Uvs::PerVertex);
  object_add_child(world, o);
  Vertex *first[5];
  int k = 0;
  for (listitem *l = o->geom.vertexlist; l && k < 5; l = l->next) first[k++] = (Vertex *)l->data;
  Surface *back = new_surface();
  for (int i : {0, 1, 2}) surface_add_vertex(back, first[i], first[i]->x * 0.1f, first[i]->y * 0.1f)->normal = Point3{0, 0, (float)i};
  back->flags |= SURFACE_SMOOTH;
  object_add_surface(o, back);
  Surface *pentagon = new_surface();
  const float ring[5][2] = {{0, 0}, {2, 0}, {3, 1}, {1, 2}, {-1, 1}};
  for (int i = 0; i < 5; i++) {
    Vertex *v = new_vertex_set(ring[i][0], ring[i][1], 5);
    object_add_vertex(o, v);
    surface_add_vertex(pentagon, v, 0, 0);
  }
  pentagon->normal = Point3{0, 0, 1};
  object_add_surface(o, pentagon);
  Surface *hidden = (Surface *)o->geom.surfacelist->next->data;
  hidden->flags |= SURFACE_HIDDEN;
  QBDrawCache *c = draw_cache_get(o, false, false);
  EXPECT_EQ(arrays_differ(o, c, false), "");
}

// Small scenes of shared edges: each edge is one pair of the outline, in
// the direction and material run of the first shown surface that has it.
struct EdgeScene {
  const char *name;
  size_t pairs;  // expected outline pairs
  void (*make)(QBObject *o, std::vector<Vertex *> &v);
};

Surface *add_surface(QBObject *o, std::vector<Vertex *> &v, std::initializer_list<int> ids, int col,
                     unsigned char type = SURFACE_POLYGON) {
  Surface *s = new_surface();
  for (int i : ids) surface_add_vertex(s, v[(size_t)i], 0, 0);
  s->col = (unsigned short)col;
  s->type = type;
  s->normal = Point3{0, 0, 1};
  object_add_surface(o, s);
  return s;
}

TEST_F(DrawCacheTest, EachEdgeIsDrawnOnceByTheFirstSurfaceThatHasIt) {
  const EdgeScene scenes[] = {
      {"two quads of two materials", 7,
       [](QBObject *o, std::vector<Vertex *> &v) {
         add_surface(o, v, {0, 1, 4, 3}, 2);
         add_surface(o, v, {1, 2, 5, 4}, 3);
       }},
      {"the second quad facing the other way", 7,
       [](QBObject *o, std::vector<Vertex *> &v) {
         add_surface(o, v, {0, 1, 4, 3}, 1);
         add_surface(o, v, {1, 4, 5, 2}, 1);
       }},
      {"a closed fan of 24 triangles about one vertex", 48,
       [](QBObject *o, std::vector<Vertex *> &v) {
         for (int i = 0; i < 24; i++) add_surface(o, v, {6, 7 + i, 7 + (i + 1) % 24}, 1 + i % 3);
       }},
      {"an open line along an edge, after and before the polygon", 5,
       [](QBObject *o, std::vector<Vertex *> &v) {
         add_surface(o, v, {3, 4}, 4, SURFACE_LINE);
         add_surface(o, v, {0, 1, 4, 3}, 1);
         add_surface(o, v, {1, 0, 2}, 5, SURFACE_LINE);
       }},
      {"a hidden quad keeps no edge", 8,
       [](QBObject *o, std::vector<Vertex *> &v) {
         add_surface(o, v, {0, 1, 4, 3}, 1)->flags |= SURFACE_HIDDEN;
         add_surface(o, v, {1, 2, 5, 4}, 2);
         add_surface(o, v, {0, 1, 4, 3}, 3);
         add_surface(o, v, {3, 4, 1}, 4);
       }},
  };
  for (const EdgeScene &scene : scenes) {
    SCOPED_TRACE(scene.name);
    QBObject *o = qb_new_object();
    std::vector<Vertex *> v;
    for (int j = 0; j < 2; j++)
      for (int i = 0; i < 3; i++) v.push_back(new_vertex_set((float)i, (float)j, 0));
    v.push_back(new_vertex_set(10, 10, 0));
    for (int i = 0; i < 24; i++)
      v.push_back(new_vertex_set(10 + std::cos(i * 0.2618f), 10 + std::sin(i * 0.2618f), 0));
    for (Vertex *x : v) object_add_vertex(o, x);
    scene.make(o, v);
    object_add_child(world, o);
    QBDrawCache *c = draw_cache_get(o, false, false);
    EXPECT_EQ(arrays_differ(o, c, false), "");
    EXPECT_EQ(c->outline.size() / 2, scene.pairs);
  }
}

TEST_F(DrawCacheTest, BuildingLeavesTheVerticesScratchPointersAsTheyWere) {
  QBObject *o = grid_object(6, Normals::PerVertex, Uvs::PerVertex);
  object_add_child(world, o);
  static char marks[64];
  int i = 0;
  for (listitem *l = o->geom.vertexlist; l; l = l->next, i++) ((Vertex *)l->data)->scratch = &marks[i % 64];
  draw_cache_get(o, true, false);
  i = 0;
  for (listitem *l = o->geom.vertexlist; l; l = l->next, i++)
    ASSERT_EQ(((Vertex *)l->data)->scratch, (void *)&marks[i % 64]) << "vertex " << i;
}

// The cage lines of a subdivided copy: each shown surface's edges (corner
// to next corner, wrapping, not past the end of an open line; a one-corner
// polygon's line of no length) whose two vertices carry the control-edge
// flag, in surface and corner order, an edge two surfaces share only where
// the first one has it. The arrays' pairs must name entries at exactly those
// vertices' positions.
TEST_F(DrawCacheTest, CageLinesAreTheFlaggedEdgesOfShownSurfacesInOrder) {
  QBObject *o = grid_object(7, Normals::PerVertex, Uvs::PerVertex);
  object_add_child(world, o);
  int i = 0;
  std::vector<Vertex *> vertices;
  for (listitem *l = o->geom.vertexlist; l; l = l->next, i++) {
    Vertex *v = (Vertex *)l->data;
    vertices.push_back(v);
    if (i % 3 != 1) v->flags |= VERTEX_CONTROL;
  }
  // An open line, a closed line and a one-corner polygon over flagged
  // vertices, and a hidden quad.
  Surface *line = new_surface(), *loop = new_surface(), *single = new_surface();
  for (int k : {0, 2, 3}) surface_add_vertex(line, vertices[(size_t)k], 0, 0);
  line->type = SURFACE_LINE;
  for (int k : {5, 6, 8}) surface_add_vertex(loop, vertices[(size_t)k], 0, 0);
  loop->type = SURFACE_CLOSED_LINE;
  surface_add_vertex(single, vertices[9], 0, 0);
  for (Surface *s : {line, loop, single}) object_add_surface(o, s);
  ((Surface *)o->geom.surfacelist->next->next->data)->flags |= SURFACE_HIDDEN;

  std::vector<const Vertex *> expected;
  std::set<std::pair<const Vertex *, const Vertex *>> seen;
  size_t shared = 0;
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    if (s->flags & SURFACE_HIDDEN) continue;
    for (listitem *l = s->svlist; l; l = l->next) {
      if (!l->next && s->type == SURFACE_LINE) break;
      const Vertex *a = ((SVertex *)l->data)->vertex;
      const Vertex *b = ((SVertex *)(l->next ? l->next : s->svlist)->data)->vertex;
      if (!(a->flags & VERTEX_CONTROL) || !(b->flags & VERTEX_CONTROL)) continue;
      if (!seen.insert({std::min(a, b), std::max(a, b)}).second) {
        shared++;
        continue;
      }
      expected.push_back(a), expected.push_back(b);
    }
  }
  ASSERT_GT(shared, 0u);  // the grid's inner edges are each in two quads
  QBDrawCache *c = draw_cache_get(o, false, true);
  ASSERT_TRUE(c->control_lines_complete);
  ASSERT_EQ(c->control_lines.size(), expected.size());
  for (size_t k = 0; k < expected.size(); k++) {
    const float *p = &c->positions[(size_t)c->control_lines[k] * 3];
    ASSERT_TRUE(p[0] == expected[k]->x && p[1] == expected[k]->y && p[2] == expected[k]->z) << "line end " << k;
  }
  // The outline pass's arrays serve the cage lines as they are.
  QBDrawCache *outline = draw_cache_get(o, false, false);
  const unsigned long built = draw_cache_build_count();
  EXPECT_EQ(draw_cache_get_for_lines(o), outline);
  EXPECT_EQ(draw_cache_build_count(), built);
}

// A drag preview moving the selected vertices by their pending offsets.
struct PreviewOn {
  PreviewOn() {
    set_new_select_mode(SELECT_MODE_VERTEX);
    render_drag_preview = 1;
    render_preview.kind = PREVIEW_TRANSLATE;
  }
  ~PreviewOn() {
    render_drag_preview = 0;
    render_preview.kind = PREVIEW_NONE;
  }
};

// One drag step: every other vertex selected moves by `offset`; the
// corner normals at the moved vertices turn by `turn` (all corners of a
// vertex alike, as the drag's normals pass leaves them).
void drag_step(QBObject *o, float offset, float turn) {
  int i = 0;
  for (listitem *l = o->geom.vertexlist; l; l = l->next, i++) {
    Vertex *v = (Vertex *)l->data;
    if (i % 2 == 0) v->flags |= VERTEX_SELECTED;
    v->pending = (v->flags & VERTEX_SELECTED) ? Point3{offset, offset * 0.5f, 0} : Point3{0, 0, 0};
  }
  for (listitem *sl = o->geom.surfacelist; sl; sl = sl->next) {
    Surface *s = (Surface *)sl->data;
    s->normal.y += turn;
    for (listitem *l = s->svlist; l; l = l->next) {
      SVertex *c = (SVertex *)l->data;
      if (c->vertex->flags & VERTEX_SELECTED) c->normal = Point3{c->vertex->z + turn, 1, c->vertex->x * 0.01f};
    }
  }
}

TEST_F(DrawCacheTest, DragArraysFollowEachStepInPlaceAndAreBuiltAgainWhenSurfacesChange) {
  const GridCase cases[] = {
      {"smooth, shared normals", 9, Normals::PerVertex, Uvs::PerVertex, false, 0},
      {"flat surfaces, textured", 9, Normals::Flat, Uvs::PerVertex, true, 0},
      {"texture seams, textured", 9, Normals::PerVertex, Uvs::PerSurface, true, 0},
  };
  for (const GridCase &g : cases) {
    SCOPED_TRACE(g.name);
    QBObject *o = grid_object(g.side, g.normals, g.uvs);
    object_add_child(world, o);
    PreviewOn preview;
    unsigned serial = 100;
    drag_step(o, 0.25f, 0);
    QBDrawCache *c = draw_cache_get_moving(o, g.textured, false, ++serial);
    EXPECT_EQ(arrays_differ(o, c, g.textured), "");
    // Later steps: written in place, no new arrays.
    const unsigned long built = draw_cache_build_count();
    const float *positions = c->positions.data();
    for (int step = 1; step <= 3; step++) {
      SCOPED_TRACE(step);
      drag_step(o, 0.25f + 0.5f * (float)step, 0.125f * (float)step);
      c = draw_cache_get_moving(o, g.textured, false, ++serial);
      EXPECT_EQ(arrays_differ(o, c, g.textured), "");
      EXPECT_EQ(draw_cache_build_count(), built);
      EXPECT_EQ(c->positions.data(), positions);
      const float *p = draw_cache_vertex_points(c, o).data();
      Vertex *first = (Vertex *)o->geom.vertexlist->data;
      EXPECT_EQ(p[0], first->x + first->pending.x);
    }
    // Corners that shared an entry part: new arrays, each corner itself.
    Surface *s = (Surface *)o->geom.surfacelist->next->data;
    ((SVertex *)s->svlist->data)->normal.x += 0.5f;
    s->normal.x += 0.5f;
    c = draw_cache_get_moving(o, g.textured, false, ++serial);
    EXPECT_EQ(arrays_differ(o, c, g.textured), "");
    // A surface hidden in the middle of a drag: new arrays.
    s->flags |= SURFACE_HIDDEN;
    const unsigned long before_hide = draw_cache_build_count();
    c = draw_cache_get_moving(o, g.textured, false, ++serial);
    EXPECT_EQ(draw_cache_build_count(), before_hide + 1);
    EXPECT_EQ(arrays_differ(o, c, g.textured), "");
    s->flags &= ~SURFACE_HIDDEN;
    // The same step drawn by another view: nothing written again.
    const unsigned long same_step = draw_cache_build_count();
    c = draw_cache_get_moving(o, g.textured, false, serial);
    EXPECT_EQ(draw_cache_build_count(), same_step);
    c = draw_cache_get_moving(o, g.textured, false, ++serial);
    EXPECT_EQ(arrays_differ(o, c, g.textured), "");
    // Once the drag is over the object is drawn where it is stored.
    render_drag_preview = 0;
    c = draw_cache_get(o, g.textured, false);
    EXPECT_EQ(arrays_differ(o, c, g.textured), "");
    EXPECT_TRUE(c->corner_entries.empty());
  }
}

// The vertex overlay draws each vertex, in list order, from an entry of the
// arrays at its position, or from its own copy of the positions when some
// vertex is in no shown surface; a drag's arrays keep their own points.
TEST_F(DrawCacheTest, EachVertexPointIsAnEntryAtItsPositionInListOrder) {
  struct PointCase {
    const char *name;
    Normals normals;
    bool textured;
    int change;  // 0 none, 1 a loose vertex, 2 the only surface of a corner hidden
    bool entries;
  };
  const PointCase cases[] = {
      {"shared normals", Normals::PerVertex, false, 0, true},
      {"normals per surface, textured", Normals::PerSurface, true, 0, true},
      {"a vertex in no surface", Normals::PerVertex, false, 1, false},
      {"a corner vertex only in a hidden surface", Normals::Flat, false, 2, false},
  };
  for (const PointCase &p : cases) {
    SCOPED_TRACE(p.name);
    QBObject *o = grid_object(9, p.normals, Uvs::PerVertex, true);
    object_add_child(world, o);
    if (p.change == 1) object_add_vertex(o, new_vertex_set(50, 60, 70));
    if (p.change == 2) ((Surface *)o->geom.surfacelist->data)->flags |= SURFACE_HIDDEN;
    QBDrawCache *c = draw_cache_get(o, p.textured, false);
    if (!p.entries) {
      EXPECT_TRUE(c->point_entries.empty());
      EXPECT_EQ(draw_cache_vertex_points(c, o).size(), (size_t)o->geom.numvert * 3);
      continue;
    }
    ASSERT_EQ(c->point_entries.size(), (size_t)o->geom.numvert);
    size_t i = 0;
    for (listitem *l = o->geom.vertexlist; l; l = l->next, i++) {
      const Vertex *v = (const Vertex *)l->data;
      const size_t e = c->point_entries[i];
      ASSERT_LT(e * 3 + 2, c->positions.size());
      ASSERT_TRUE(c->positions[e * 3] == v->x && c->positions[e * 3 + 1] == v->y && c->positions[e * 3 + 2] == v->z)
          << "vertex " << i;
    }
    PreviewOn preview;
    EXPECT_TRUE(draw_cache_get_moving(o, p.textured, false, 1)->point_entries.empty());
  }
}

// A subdivided copy's overlay shows the vertices that stand for control
// vertices: its arrays hold an entry at each one's position, in the copy's
// list order, and none for the others; at every level.
TEST_F(DrawCacheTest, CopyPointsAreItsProxyVerticesInListOrder) {
  QBObject *o = grid_object(6, Normals::PerVertex, Uvs::PerVertex, true);
  object_add_child(world, o);
  o->subdivision_level = 2;  // the first step is taken from the control mesh
  QBObject *first = o->subdivide_level();
  ASSERT_NE(first, nullptr);
  QBObject *second = first->subdivide_level();
  ASSERT_NE(second, nullptr);
  for (QBObject *copy : {first, second}) {
    SCOPED_TRACE(copy == first ? "level 1" : "level 2");
    for (bool textured : {false, true}) {
      QBDrawCache *c = draw_cache_get(copy, textured, true);
      std::vector<const Vertex *> proxied;
      for (listitem *l = copy->geom.vertexlist; l; l = l->next)
        if (((Vertex *)l->data)->proxy) proxied.push_back((const Vertex *)l->data);
      ASSERT_EQ(proxied.size(), (size_t)o->geom.numvert);
      ASSERT_EQ(c->point_entries.size(), proxied.size());
      for (size_t i = 0; i < proxied.size(); i++) {
        const Vertex *v = proxied[i];
        const size_t e = c->point_entries[i];
        ASSERT_LT(e * 3 + 2, c->positions.size());
        ASSERT_TRUE(c->positions[e * 3] == v->x && c->positions[e * 3 + 1] == v->y && c->positions[e * 3 + 2] == v->z)
            << "dot " << i;
      }
    }
  }
  object_free(second);
  object_free(first);
}

// While a drag preview moves the selected vertices of one object, an
// object none of whose vertices moves is drawn from its usual arrays: not
// built again at the first step nor written at each, and its vertex points
// where its vertices are stored. The moved one takes the drag's arrays.
TEST_F(DrawCacheTest, ObjectsTheDragLeavesKeepTheirUsualArrays) {
  QBObject *moved = grid_object(6, Normals::PerVertex, Uvs::PerVertex);
  QBObject *still = grid_object(6, Normals::PerVertex, Uvs::PerVertex);
  object_add_child(world, moved);
  object_add_child(world, still);
  // Their normals are set: nothing is stale.
  for (QBObject *o : {moved, still}) o->flags &= ~(OBJECT_CHANGED | OBJECT_NORMALS_DIRTY);
  // Before the drag: the usual arrays.
  QBDrawCache *usual = render_object_arrays(still, false, false);
  ASSERT_NE(usual, nullptr);
  EXPECT_FALSE(usual->moving);
  const float *positions = usual->positions.data();
  PreviewOn preview;
  unsigned long built = 0;
  for (int step = 1; step <= 3; step++) {
    SCOPED_TRACE(step);
    drag_step(moved, 0.25f * (float)step, 0);
    render_preview_serial++;
    QBDrawCache *m = render_object_arrays(moved, false, false);
    ASSERT_NE(m, nullptr);
    EXPECT_TRUE(m->moving);
    EXPECT_EQ(arrays_differ(moved, m, false), "");
    if (step == 1) built = draw_cache_build_count();
    EXPECT_EQ(draw_cache_build_count(), built);
    QBDrawCache *s = render_object_arrays(still, false, false);
    EXPECT_EQ(s, usual);
    EXPECT_FALSE(s->moving);
    EXPECT_EQ(s->positions.data(), positions);
    EXPECT_EQ(arrays_differ(still, s, false), "");
    Vertex *first = (Vertex *)still->geom.vertexlist->data;
    EXPECT_EQ(draw_cache_vertex_points(s, still)[0], first->x);
  }
  EXPECT_EQ(draw_cache_build_count(), built);
  // A vertex of the still object selected too: it moves, with the drag's
  // arrays from the next step on.
  Vertex *v = (Vertex *)still->geom.vertexlist->data;
  v->flags |= VERTEX_SELECTED;
  v->pending = Point3{1, 0, 0};
  render_preview_serial++;
  QBDrawCache *s = render_object_arrays(still, false, false);
  EXPECT_TRUE(s->moving);
  EXPECT_EQ(arrays_differ(still, s, false), "");
  v->pending = Point3{0, 0, 0};
}

}  // namespace
