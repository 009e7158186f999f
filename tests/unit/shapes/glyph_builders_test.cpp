// The glyph builders on real glyphs of DejaVuSans: flat, outlined, extruded
// and bevelled objects, their vertices and surfaces, and an outside reader
// (admesh) on the extruded solids.
#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <set>
#include <tuple>

#include "exchange_fixtures.h"
#include "fileio/exports/stl_export.h"
#include "quib/normals.h"
#include "shapes/glyph_builders.h"
#include "text_fixtures.h"

namespace {

constexpr float kStep = 0.25f;  // detail 4

// The vectoriser's view of the same glyph, in model units for areas.
struct Outline {
  std::unique_ptr<FTVectoriser> v;
  explicit Outline(TestFace &f, unsigned code) {
    FT_Glyph g = f.glyph(code);
    v = std::make_unique<FTVectoriser>(g, kStep);
    FT_Done_Glyph(g);
  }
  // The filled area (outer minus holes), in model units.
  double area() const {
    double a = 0;
    for (int i = 0; i < v->contour_count(); i++) a += contour_area(*v, i);
    return std::fabs(a) / (kGlyphUnitsPerModelUnit * kGlyphUnitsPerModelUnit);
  }
  std::set<std::tuple<double, double>> distinct_points() const {
    std::set<std::tuple<double, double>> s;
    for (int i = 0; i < v->contour_count(); i++)
      for (int k = 0; k < v->contour(i)->point_count(); k++)
        s.insert({v->contour(i)->point(k).x, v->contour(i)->point(k).y});
    return s;
  }
};

std::vector<Surface *> surfaces_of(QBObject *o) {
  std::vector<Surface *> s;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) s.push_back((Surface *)l->data);
  return s;
}

std::vector<Vertex *> corners_of(Surface *s) {
  std::vector<Vertex *> v;
  for (listitem *c = s->svlist; c; c = c->next) v.push_back(((SVertex *)c->data)->vertex);
  return v;
}

// Area of a polygon in x-y, signed (+ when it turns left seen from +z).
double xy_area(Surface *s) {
  std::vector<Vertex *> v = corners_of(s);
  double a = 0;
  for (size_t i = 0; i < v.size(); i++) {
    const Vertex *p = v[i], *q = v[(i + 1) % v.size()];
    a += (double)p->x * q->y - (double)q->x * p->y;
  }
  return a / 2;
}

class GlyphBuilders : public ExchangeTest {
 protected:
  TestFace face;
};

// Flat "O": triangles filling the ring between the two contours, facing +z,
// two-sided, sharing their vertices (one per contour point).
TEST_F(GlyphBuilders, FlatGlyphFillsTheOutlineWithSharedVertices) {
  Outline outline(face, 'O');
  ASSERT_EQ(outline.v->contour_count(), 2);
  FTPolyGlyph glyph(face.glyph('O'), kStep);
  QBObject *o = glyph.object();
  double area = 0;
  int corners = 0;
  for (Surface *s : surfaces_of(o)) {
    ASSERT_EQ(s->numvert, 3);
    EXPECT_TRUE(surface_get_twosided(s));
    EXPECT_FALSE(surface_get_shading(s));
    EXPECT_GT(xy_area(s), 0);
    area += xy_area(s);
    corners += s->numvert;
  }
  EXPECT_NEAR(area, outline.area(), 1e-4 * outline.area());
  EXPECT_EQ(o->geom.numvert, (int)outline.distinct_points().size());
  EXPECT_LT(o->geom.numvert, corners);
  EXPECT_GT(glyph.advance(), 0);
}

// Outlined "O": two closed lines, one corner per contour point, no vertex
// shared.
TEST_F(GlyphBuilders, OutlinedGlyphIsOneClosedLinePerContour) {
  Outline outline(face, 'O');
  FTOutlineGlyph glyph(face.glyph('O'), kStep);
  QBObject *o = glyph.object();
  std::vector<Surface *> s = surfaces_of(o);
  ASSERT_EQ(s.size(), 2u);
  for (int i = 0; i < 2; i++) {
    EXPECT_EQ(surface_get_type(s[i]), SURFACE_CLOSED_LINE);
    EXPECT_EQ(s[i]->numvert, outline.v->contour(i)->point_count());
  }
  EXPECT_EQ(o->geom.numvert, outline.v->point_count());
}

// Extruded "I" of depth 10: front at z 0, back at z -10, one smooth quad per
// contour edge between them, two vertices per contour point.
TEST_F(GlyphBuilders, ExtrudedGlyphHasFrontBackAndOneWallQuadPerEdge) {
  Outline outline(face, 'I');
  ASSERT_EQ(outline.v->point_count(), 4);
  FTExtrdGlyph glyph(face.glyph('I'), kStep, 10);
  QBObject *o = glyph.object();
  EXPECT_EQ(o->geom.numvert, 2 * outline.v->point_count());
  int walls = 0;
  double front = 0, back = 0;
  for (Surface *s : surfaces_of(o)) {
    std::vector<Vertex *> v = corners_of(s);
    if (s->numvert == 4) {
      walls++;
      EXPECT_TRUE(surface_get_shading(s));
      int at_front = 0;
      for (Vertex *p : v) at_front += p->z == 0;
      EXPECT_EQ(at_front, 2);
    } else {
      ASSERT_EQ(s->numvert, 3);
      if (v[0]->z == 0 && v[1]->z == 0 && v[2]->z == 0) front += xy_area(s);
      else if (v[0]->z == -10 && v[1]->z == -10 && v[2]->z == -10) back += xy_area(s);
      else ADD_FAILURE() << "a face off both planes";
    }
    EXPECT_FALSE(surface_get_twosided(s));
  }
  EXPECT_EQ(walls, outline.v->point_count());
  EXPECT_NEAR(front, outline.area(), 1e-6);
  EXPECT_NEAR(back, -outline.area(), 1e-6);  // turned to face -z
}

// Bevel depth 0: rings 1 and 2 fall on the faces' rings and merge, so bands
// 0 and 2 are degenerate quads and band 1 is the plain wall.
TEST_F(GlyphBuilders, BevelOfDepthZeroDegeneratesToThePlainWall) {
  Outline outline(face, 'I');
  FTBevelGlyph glyph(face.glyph('I'), kStep, 10, 0, (float)(M_PI / 4));
  QBObject *o = glyph.object();
  EXPECT_EQ(o->geom.numvert, 2 * outline.v->point_count());
  int quads = 0, degenerate = 0;
  for (Surface *s : surfaces_of(o)) {
    if (s->numvert != 4) continue;
    quads++;
    std::vector<Vertex *> v = corners_of(s);
    const std::set<Vertex *> distinct(v.begin(), v.end());
    if (distinct.size() == 2) degenerate++;
    else EXPECT_EQ(distinct.size(), 4u);
  }
  EXPECT_EQ(quads, 3 * outline.v->point_count());
  EXPECT_EQ(degenerate, 2 * outline.v->point_count());
}

// The bevel stands out from the contour by bevel·sin(angle) in the middle
// band; the crease angle is the bevel angle less one degree, at least 0.
TEST_F(GlyphBuilders, BevelAngleSetsWidthAndCreaseAngle) {
  struct Case {
    float degrees;
    float crease;
  };
  for (Case c : {Case{45, 44}, Case{0.5f, 0}, Case{90, 89}}) {
    SCOPED_TRACE(c.degrees);
    const float radians = (float)(c.degrees * M_PI / 180);
    FTBevelGlyph glyph(face.glyph('I'), kStep, 10, 2, radians);
    QBObject *o = glyph.object();
    EXPECT_NEAR(o->crease_angle, c.crease, 1e-4);
    Point3 max = {-1e9f, -1e9f, -1e9f}, min = {1e9f, 1e9f, 1e9f};
    qb_object_find_bound(o, &max, &min);
    Outline outline(face, 'I');
    double lo = 1e9, hi = -1e9;
    for (int k = 0; k < outline.v->contour(0)->point_count(); k++) {
      lo = std::min(lo, outline.v->contour(0)->point(k).x / kGlyphUnitsPerModelUnit);
      hi = std::max(hi, outline.v->contour(0)->point(k).x / kGlyphUnitsPerModelUnit);
    }
    const double out = 2 * std::sin(radians);
    EXPECT_NEAR(min.x, lo - out, 1e-4);
    EXPECT_NEAR(max.x, hi + out, 1e-4);
    EXPECT_FLOAT_EQ(min.z, -10);
    EXPECT_NEAR(max.z, 0, 1e-6);
  }
}

// Curved glyphs at detail 4 end their contours on their first point again:
// the bevel's corner vectors stay finite there.
TEST_F(GlyphBuilders, BevelledCurvesHaveFiniteVertices) {
  for (unsigned code : {'O', '0', '%', '&'}) {
    FTBevelGlyph glyph(face.glyph(code), kStep, 5, 1, (float)(M_PI / 4));
    QBObject *o = glyph.object();
    ASSERT_GT(o->geom.numvert, 0) << (char)code;
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      ASSERT_TRUE(std::isfinite(v->x) && std::isfinite(v->y) && std::isfinite(v->z)) << (char)code;
    }
  }
}

// A space has no outline: an empty object that still advances.
TEST_F(GlyphBuilders, SpaceGivesAnEmptyObject) {
  for (int kind = 0; kind < 4; kind++) {
    std::unique_ptr<FTGlyph> g;
    FT_Glyph space = face.glyph(' ');
    switch (kind) {
      case 0: g.reset(new FTPolyGlyph(space, kStep)); break;
      case 1: g.reset(new FTOutlineGlyph(space, kStep)); break;
      case 2: g.reset(new FTExtrdGlyph(space, kStep, 1)); break;
      case 3: g.reset(new FTBevelGlyph(space, kStep, 1, 0.1f, 0.5f)); break;
    }
    EXPECT_EQ(g->object()->geom.numvert, 0);
    EXPECT_EQ(g->object()->geom.numsurface, 0);
    EXPECT_NEAR(g->advance(), 651.0 / 2048 * 768, 1e-3);  // DejaVuSans space: 651 units
  }
}

// render_at places a copy at the pen (in pixels, 64 to a model unit).
TEST_F(GlyphBuilders, RenderAtPlacesACopy) {
  FTPolyGlyph glyph(face.glyph('I'), kStep);
  QBObject *copy = glyph.render_at({128, -64, 0});
  ASSERT_NE(copy, glyph.object());
  EXPECT_FLOAT_EQ(copy->loc.x, 2);
  EXPECT_FLOAT_EQ(copy->loc.y, -1);
  EXPECT_EQ(copy->geom.numvert, glyph.object()->geom.numvert);
  object_free(copy);
}

// admesh reads our STL of extruded glyphs as closed solids: nothing to fix,
// and the volume is the flat area times the depth.
TEST_F(GlyphBuilders, AdmeshReadsExtrudedGlyphsAsClosedSolids) {
  const float depth = 3;
  for (unsigned code : {'I', 'O', '8', '0'}) {
    SCOPED_TRACE((char)code);
    Outline outline(face, code);
    FTExtrdGlyph glyph(face.glyph(code), kStep, depth);
    object_calc_normals_force(glyph.object());
    const std::string file = path(std::string(1, (char)code) + ".stl");
    ASSERT_EQ(write_stl_binary(file.c_str(), glyph.object()), 1);
    CommandResult admesh = run_command("admesh " + shell_quote(file));
    ASSERT_EQ(admesh.status, 0) << admesh.output;
    for (const char *line : {"Edges fixed +: +0\n", "Facets added +: +0\n", "Degenerate facets +: +0\n",
                             "Number of parts +: +1 "})
      EXPECT_TRUE(std::regex_search(admesh.output, std::regex(line))) << line << "\n" << admesh.output;
    std::smatch m;
    ASSERT_TRUE(std::regex_search(admesh.output, m, std::regex("Volume +: +([-0-9.e+]+)")));
    const double volume = std::fabs(std::stod(m[1]));
    EXPECT_NEAR(volume, outline.area() * depth, 1e-4 * outline.area() * depth);
  }
}

}  // namespace
