// The glyph outline vectoriser on outlines built in memory: contour points
// with curves evaluated, and the tessellated area under both winding rules.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "shapes/glyph_vectoriser.h"
#include "text_fixtures.h"

namespace {

struct ContourCase {
  const char *name;
  std::vector<OutlinePoint> points;
  float step;
  std::vector<std::pair<double, double>> want;
};

TEST(GlyphVectoriser, ContoursTakeTheirPointsAndEvaluateCurves) {
  const std::vector<ContourCase> cases = {
      {"square", {{0, 0, 1}, {0, 100, 1}, {100, 100, 1}, {100, 0, 1}}, 0.2f,
       {{0, 0}, {0, 100}, {100, 100}, {100, 0}}},
      {"repeated point once", {{0, 0, 1}, {0, 100, 1}, {0, 100, 1}, {100, 0, 1}}, 0.2f,
       {{0, 0}, {0, 100}, {100, 0}}},
      {"conic at 0.25: t = 0 .. 1", {{0, 0, 1}, {64, 128, 0}, {128, 0, 1}}, 0.25f,
       {{0, 0}, {32, 48}, {64, 64}, {96, 48}, {128, 0}}},
      {"conic at 1: the ends only", {{0, 0, 1}, {64, 128, 0}, {128, 0, 1}}, 1.0f, {{0, 0}, {128, 0}}},
      {"conic at 0.2 stops at t = 0.8", {{0, 0, 1}, {64, 128, 0}, {128, 0, 1}}, 0.2f,
       {{0, 0}, {25.6, 40.96}, {51.2, 61.44}, {76.8, 61.44}, {102.4, 40.96}, {128, 0}}},
      {"two conic controls imply the midpoint", {{0, 0, 1}, {0, 100, 0}, {100, 100, 0}, {100, 0, 1}}, 1.0f,
       {{0, 0}, {50, 100}, {100, 0}}},
      {"cubic", {{0, 0, 1}, {0, 100, 2}, {100, 100, 2}, {100, 0, 1}}, 0.5f, {{0, 0}, {50, 75}, {100, 0}}},
      {"last point a cubic control adds nothing", {{0, 0, 1}, {100, 0, 1}, {50, 50, 2}}, 0.5f,
       {{0, 0}, {100, 0}}},
      {"cubic closing on the first point", {{0, 0, 1}, {0, 100, 2}, {100, 100, 2}}, 0.5f,
       {{0, 0}, {37.5, 75}, {0, 0}}},
      {"one point", {{5, 7, 1}}, 0.2f, {{5, 7}}},
      {"one control point", {{5, 7, 0}}, 0.2f, {{5, 7}}},
      {"other tag values add nothing", {{0, 0, 1}, {7, 7, 3}, {100, 0, 1}}, 0.2f, {{0, 0}, {100, 0}}},
  };
  for (const ContourCase &c : cases) {
    SCOPED_TRACE(c.name);
    OutlineFixture outline({c.points});
    FTVectoriser v(outline.get(), c.step);
    ASSERT_EQ(v.contour_count(), 1);
    const FTGlyphContour *contour = v.contour(0);
    ASSERT_EQ(contour->point_count(), (int)c.want.size());
    EXPECT_EQ(v.point_count(), (int)c.want.size());
    for (int i = 0; i < contour->point_count(); i++) {
      EXPECT_NEAR(contour->point(i).x, c.want[i].first, 1e-3) << "point " << i;
      EXPECT_NEAR(contour->point(i).y, c.want[i].second, 1e-3) << "point " << i;
      EXPECT_EQ(contour->point(i).z, 0);
    }
  }
}

// A contour of control points only is legal: its conic run ends at the last
// point and closes on the first point made (under the sanitizer build this
// also shows nothing is read past the contour).
TEST(GlyphVectoriser, AllControlContourEndsInsideItsPoints) {
  OutlineFixture outline({{{0, 0, 0}, {0, 100, 0}, {100, 100, 0}, {100, 0, 0}}});
  FTVectoriser v(outline.get(), 0.25f);
  ASSERT_EQ(v.contour_count(), 1);
  const FTGlyphContour *c = v.contour(0);
  ASSERT_GT(c->point_count(), 3);
  EXPECT_LE(c->point_count(), 4 * 5);
  for (int i = 0; i < c->point_count(); i++) {
    EXPECT_GE(c->point(i).x, 0);
    EXPECT_LE(c->point(i).x, 100);
    EXPECT_GE(c->point(i).y, 0);
    EXPECT_LE(c->point(i).y, 100);
  }
}

// However small the step asked for, a curve piece gets at most 65 points.
TEST(GlyphVectoriser, TinyStepsAreBounded) {
  OutlineFixture outline({{{0, 0, 1}, {64, 128, 0}, {128, 0, 1}}});
  for (float step : {1e-9f, 1.0f / 1000, 1.0f / 64}) {
    FTVectoriser v(outline.get(), step);
    EXPECT_EQ(v.point_count(), 65) << step;
  }
}

TEST(GlyphVectoriser, ContoursSplitAtTheirEnds) {
  OutlineFixture outline({{{0, 0, 1}, {0, 10, 1}, {10, 10, 1}}, {{20, 20, 1}, {20, 30, 1}}});
  FTVectoriser v(outline.get(), 0.2f);
  ASSERT_EQ(v.contour_count(), 2);
  EXPECT_EQ(v.contour(0)->point_count(), 3);
  EXPECT_EQ(v.contour(1)->point_count(), 2);
  EXPECT_EQ(v.contour(1)->point(0).x, 20);
  EXPECT_EQ(v.contour(2), nullptr);
  EXPECT_EQ(v.point_count(), 5);
  FTVectoriser none((const FT_Outline *)nullptr, 0.2f);
  EXPECT_EQ(none.contour_count(), 0);
}

// Two nested squares turning the same way: the non-zero rule fills the
// inner one too; the even-odd rule leaves it open.
TEST(GlyphVectoriser, NestedContoursFollowTheWindingRule) {
  const std::vector<std::vector<OutlinePoint>> contours = {
      {{0, 0, 1}, {0, 100, 1}, {100, 100, 1}, {100, 0, 1}},
      {{25, 25, 1}, {25, 75, 1}, {75, 75, 1}, {75, 25, 1}},
  };
  struct Rule {
    int flags;
    double area;
  };
  for (Rule rule : {Rule{0, 10000}, Rule{FT_OUTLINE_EVEN_ODD_FILL, 10000 - 2500}}) {
    SCOPED_TRACE(rule.flags);
    OutlineFixture outline(contours, rule.flags);
    FTVectoriser v(outline.get(), 0.2f);
    EXPECT_EQ(v.outline_flags(), rule.flags);
    v.make_mesh(1);
    ASSERT_NE(v.mesh(), nullptr);
    EXPECT_EQ(v.mesh()->error(), 0u);
    EXPECT_NEAR(mesh_area(*v.mesh(), 1), rule.area, 1e-6);
    // The shoelace areas say the same.
    const double outer = std::fabs(contour_area(v, 0)), inner = std::fabs(contour_area(v, 1));
    EXPECT_EQ(rule.flags ? outer - inner : outer, rule.area);
    // Seen from behind, the triangles turn the other way.
    v.make_mesh(-1);
    EXPECT_NEAR(mesh_area(*v.mesh(), -1), rule.area, 1e-6);
  }
}

}  // namespace
