#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "view/view_mapping.h"

namespace {

// A 400 x 300 window (centre 200, 150), scale 50, a pan in every component.
ViewMapping window(int projection) { return ViewMapping{projection, 50, 200, 150, {10, -6, 4}}; }

struct KnownPixel {
  int projection;
  Point3 point;
  int x, y;
};

// Each projection: where the origin and a point one unit along each
// screen-right and screen-up axis land (the screen axes of the projection
// table: front +x/+y, left +z/+y, top +x/-z, back -x/+y, right -z/+y,
// bottom +x/+z).
TEST(ViewMapping, KnownPointsLandOnKnownPixels) {
  const std::vector<KnownPixel> table = {
      {0, {0, 0, 0}, 210, 156},  {0, {1, 0, 0}, 260, 156},  {0, {0, 1, 0}, 210, 106},
      {1, {0, 0, 0}, 204, 156},  {1, {0, 0, 1}, 254, 156},  {1, {0, 1, 0}, 204, 106},
      {2, {0, 0, 0}, 210, 154},  {2, {1, 0, 0}, 260, 154},  {2, {0, 0, -1}, 210, 104},
      {3, {0, 0, 0}, 189, 156},  {3, {-1, 0, 0}, 239, 156}, {3, {0, 1, 0}, 189, 106},
      {4, {0, 0, 0}, 195, 156},  {4, {0, 0, -1}, 245, 156}, {4, {0, 1, 0}, 195, 106},
      {5, {0, 0, 0}, 210, 145},  {5, {1, 0, 0}, 260, 145},  {5, {0, 0, 1}, 210, 95},
      {6, {1, 1, 0}, 260, 106},
  };
  for (const KnownPixel &k : table) {
    int x = -1, y = -1;
    ASSERT_TRUE(view_mapping_point_to_xy(window(k.projection), k.point, &x, &y));
    EXPECT_EQ(x, k.x) << "projection " << k.projection;
    EXPECT_EQ(y, k.y) << "projection " << k.projection;
  }
}

TEST(ViewMapping, UnknownProjectionLeavesOutputsAlone) {
  int x = 7, y = 8;
  EXPECT_FALSE(view_mapping_point_to_xy(window(9), {1, 2, 3}, &x, &y));
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  Point3 p{5, 5, 5};
  EXPECT_FALSE(view_mapping_xy_to_point(window(6), 10, 10, {0, 0, 0}, &p));
  EXPECT_FALSE(view_mapping_xy_to_point(window(-1), 10, 10, {0, 0, 0}, &p));
}

// Pixel -> model -> pixel comes back within a pixel, and the depth axis of
// the model point is the cursor's.
TEST(ViewMapping, RoundTripWithinAPixelDepthFromTheCursor) {
  const Point3 cursor{0.25f, -0.75f, 1.5f};
  const int depth_axis[6] = {2, 0, 1, 2, 0, 1};
  for (int projection = 0; projection < 6; projection++) {
    for (int x = 3; x < 400; x += 37) {
      for (int y = 2; y < 300; y += 29) {
        Point3 p{};
        ASSERT_TRUE(view_mapping_xy_to_point(window(projection), x, y, cursor, &p));
        const float got[3] = {p.x, p.y, p.z}, want[3] = {cursor.x, cursor.y, cursor.z};
        EXPECT_EQ(got[depth_axis[projection]], want[depth_axis[projection]]);
        int bx = 0, by = 0;
        ASSERT_TRUE(view_mapping_point_to_xy(window(projection), p, &bx, &by));
        EXPECT_LE(std::abs(bx - x), 1) << "projection " << projection;
        EXPECT_LE(std::abs(by - y), 1) << "projection " << projection;
      }
    }
  }
}

// In the back view a larger x lies further left.
TEST(ViewMapping, BackViewMirrorsX) {
  int x1, y1, x2, y2;
  view_mapping_point_to_xy(window(3), {0, 0, 0}, &x1, &y1);
  view_mapping_point_to_xy(window(3), {1, 0, 0}, &x2, &y2);
  EXPECT_LT(x2, x1);
}

// Zooming keeps the model point under the window centre where it is, and
// dragging moves the picture with the pointer, in every orthographic view.
TEST(ViewMapping, ZoomKeepsTheCentreAndPanFollowsThePointer) {
  for (int projection = 0; projection < 6; projection++) {
    ViewMapping m = window(projection);
    Point3 under_centre{};
    view_mapping_xy_to_point(m, 200, 150, {0, 0, 0}, &under_centre);
    ASSERT_TRUE(view_mapping_scale_mult(&m, 1.5f));
    Point3 after{};
    view_mapping_xy_to_point(m, 200, 150, {0, 0, 0}, &after);
    EXPECT_NEAR(after.x, under_centre.x, 1e-4);
    EXPECT_NEAR(after.y, under_centre.y, 1e-4);
    EXPECT_NEAR(after.z, under_centre.z, 1e-4);
    ASSERT_TRUE(view_mapping_scale_div(&m, 1.5f));
    EXPECT_FLOAT_EQ(m.scale, 50);

    int x0, y0, x1, y1;
    view_mapping_point_to_xy(m, {0.5f, 0.5f, 0.5f}, &x0, &y0);
    ASSERT_TRUE(view_mapping_move(&m, 12, 7));
    view_mapping_point_to_xy(m, {0.5f, 0.5f, 0.5f}, &x1, &y1);
    EXPECT_NEAR(x1 - x0, 12, 1) << "projection " << projection;
    EXPECT_NEAR(y1 - y0, 7, 1) << "projection " << projection;
  }
  ViewMapping perspective = window(6);
  EXPECT_FALSE(view_mapping_scale_mult(&perspective, 2));
  EXPECT_FLOAT_EQ(perspective.scale, 100);
  EXPECT_FALSE(view_mapping_move(&perspective, 1, 1));
}

TEST(ViewMapping, FitRatio) {
  ViewMapping front{0, 100, 200, 150, {0, 0, 0}};
  EXPECT_FLOAT_EQ(view_mapping_fit_ratio(front, 400, 300, {2, 1, 9}), 400.0f / 200.0f);
  EXPECT_FLOAT_EQ(view_mapping_fit_ratio(front, 400, 300, {1, 2, 9}), 300.0f / 200.0f);
  // One extent flat: the other alone; both flat: none.
  EXPECT_FLOAT_EQ(view_mapping_fit_ratio(front, 400, 300, {0, 2, 9}), 1.5f);
  EXPECT_FLOAT_EQ(view_mapping_fit_ratio(front, 400, 300, {0, 0, 9}), -1);
  ViewMapping left{1, 100, 200, 150, {0, 0, 0}};
  EXPECT_FLOAT_EQ(view_mapping_fit_ratio(left, 400, 300, {9, 1, 4}), 1.0f);  // z across
  EXPECT_FLOAT_EQ(view_mapping_fit_ratio(window(6), 400, 300, {1, 1, 1}), -1);
}

// Fitting a box puts all its corners inside the window in every
// orthographic projection, wherever the box is.
TEST(ViewMapping, FitPutsTheBoxInsideTheWindow) {
  const Point3 min{3, -2, 7}, max{5, 1, 7.5f};
  const Point3 size{max.x - min.x, max.y - min.y, max.z - min.z};
  const Point3 centre{min.x + size.x * 0.5f, min.y + size.y * 0.5f, min.z + size.z * 0.5f};
  for (int projection = 0; projection < 6; projection++) {
    ViewMapping m{projection, 100, 320, 240, {33, -12, 5}};
    view_mapping_fit_box(&m, 640, 480, size, centre, 0.8f);
    for (int corner = 0; corner < 8; corner++) {
      Point3 p{corner & 1 ? max.x : min.x, corner & 2 ? max.y : min.y, corner & 4 ? max.z : min.z};
      int x, y;
      view_mapping_point_to_xy(m, p, &x, &y);
      EXPECT_GE(x, 0) << projection;
      EXPECT_LE(x, 640) << projection;
      EXPECT_GE(y, 0) << projection;
      EXPECT_LE(y, 480) << projection;
    }
    int cx, cy;
    view_mapping_point_to_xy(m, centre, &cx, &cy);
    EXPECT_NEAR(cx, 320, 1);
    EXPECT_NEAR(cy, 240, 1);
  }
  // Flat in both shown axes: centred at the old scale.
  ViewMapping flat{0, 100, 320, 240, {0, 0, 0}};
  EXPECT_FLOAT_EQ(view_mapping_fit_box(&flat, 640, 480, {0, 0, 3}, {1, 1, 1}, 0.8f), -1);
  EXPECT_FLOAT_EQ(flat.scale, 100);
  EXPECT_FLOAT_EQ(flat.pan.x, -100);
}

}  // namespace
