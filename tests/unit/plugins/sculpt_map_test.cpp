// Sculpt maps: colours from positions at the corners' texture coordinates,
// the scan conversion and its clipping, the TGA file as ImageMagick reads
// it, one map per object with names from the objects, and failures.
#include <cmath>
#include <random>

#include "exchange_fixtures.h"
#include "plugin_format_fixtures.h"
#include "sculpt_fixtures.h"
#include "sculpt_map.h"
#include "shell/message_boxes.h"

namespace {

// The 64 x 64 pixels of a written map, top row first as viewers show it,
// three bytes red, green, blue each; empty when the file is not such a map.
std::vector<std::array<int, 3>> read_map(const std::string &file) {
  std::string bytes = read_bytes(file);
  std::vector<std::array<int, 3>> pixels;
  if (bytes.size() != 18 + 64 * 64 * 3) return pixels;
  pixels.resize(64 * 64);
  for (int i = 0; i < 64 * 64; i++) {
    int row_from_bottom = i / 64, x = i % 64;
    const unsigned char *p = (const unsigned char *)bytes.data() + 18 + 3 * i;
    pixels[(63 - row_from_bottom) * 64 + x] = {p[2], p[1], p[0]};
  }
  return pixels;
}

std::array<int, 3> raster_at(const SculptRaster &r, int column, int row) {
  const unsigned char *p = r.pixel(column, row);
  return {p[0], p[1], p[2]};
}

class SculptMap : public ExchangeTest {};

TEST_F(SculptMap, EveryCornerIsPlottedWithItsPlaceInTheBox) {
  // The channels are 1 - x, z and y over the box, each scaled by its own
  // extent when normalised, else by the largest one.
  struct Case {
    float sx, sy, sz;
    bool normalize;
    float scale[3];  // of x, y, z
  } cases[] = {
      {1, 1, 1, false, {1, 1, 1}},
      {1, 1, 1, true, {1, 1, 1}},
      {2, 1, 1, false, {0.5f, 0.5f, 0.5f}},
      {2, 1, 1, true, {0.5f, 1, 1}},
  };
  for (const Case &c : cases) {
    QBObject *box = add_uv_box(world, "box", c.sx, c.sy, c.sz);
    SculptRaster raster;
    zalsculpties_draw_object(box, c.normalize, raster);
    for (int f = 0; f < 6; f++)
      for (int k = 0; k < 4; k++) {
        int i = kBoxFaces[f][k];
        const int side_u[4] = {0, 1, 1, 0}, side_v[4] = {0, 0, 1, 1};
        int column = (int)(box_cell_u(f, side_u[k]) * 512), row = (int)(box_cell_v(f, side_v[k]) * 512);
        float x = i & 1 ? c.sx : 0, y = i & 2 ? c.sy : 0, z = i & 4 ? c.sz : 0;
        std::array<int, 3> want = {(int)std::floor((1 - x * c.scale[0]) * 255), (int)std::floor(z * c.scale[2] * 255),
                                   (int)std::floor(y * c.scale[1] * 255)};
        EXPECT_EQ(raster_at(raster, column, row), want)
            << "box " << c.sx << " normalised " << c.normalize << " face " << f << " corner " << k;
      }
    object_delete(box);
  }
}

TEST_F(SculptMap, TrianglesFillTheirInsideWithInterpolatedColours) {
  SculptRaster r;
  SculptPoint t[3] = {{10, 10, {0, 0, 0}}, {30, 10, {1, 0, 0}}, {10, 30, {0, 1, 0}}};
  zalsculpties_scan_triangle(r, t);
  EXPECT_EQ(raster_at(r, 10, 10), (std::array<int, 3>{0, 0, 0}));
  EXPECT_EQ(raster_at(r, 20, 10), (std::array<int, 3>{127, 0, 0}));  // half way along the first edge
  EXPECT_EQ(raster_at(r, 30, 10), (std::array<int, 3>{255, 0, 0}));
  EXPECT_EQ(raster_at(r, 10, 30), (std::array<int, 3>{0, 255, 0}));
  EXPECT_EQ(raster_at(r, 15, 15), (std::array<int, 3>{63, 63, 0}));  // a quarter of each
  // Outside the hypotenuse nothing is drawn (the raster starts at 0; the
  // blue channel marks drawn pixels here).
  SculptRaster blue;
  for (SculptPoint &p : t) p.c[2] = 1;
  zalsculpties_scan_triangle(blue, t);
  EXPECT_EQ(raster_at(blue, 15, 15)[2], 255);
  EXPECT_EQ(raster_at(blue, 25, 25)[2], 0);
  EXPECT_EQ(raster_at(blue, 9, 10)[2], 0);
}

// The scan conversion as written, with no clipping: every row from the apex
// and every pixel along it, the plot dropping what falls outside.
void reference_piece(SculptRaster &r, const SculptPoint &apex, const SculptPoint &a, const SculptPoint &b) {
  auto lerp = [](const SculptPoint &p, const SculptPoint &q, double t) {
    SculptPoint o{p.x + (q.x - p.x) * t, p.y + (q.y - p.y) * t, {}};
    for (int k = 0; k < 3; k++) o.c[k] = p.c[k] + (q.c[k] - p.c[k]) * t;
    return o;
  };
  double rows = std::fabs(a.y - apex.y), step = a.y < apex.y ? -1 : 1;
  for (double i = 0; i <= rows; i++) {
    SculptPoint l = lerp(apex, a, rows > 0 ? i / rows : 0), rt = lerp(apex, b, rows > 0 ? i / rows : 0);
    if (l.x > rt.x) std::swap(l, rt);
    double width = rt.x - l.x;
    for (double k = 0; k == 0 || l.x + k <= rt.x; k++) {
      double t = width > 0 ? k / width : 0;
      double c[3] = {l.c[0] + (rt.c[0] - l.c[0]) * t, l.c[1] + (rt.c[1] - l.c[1]) * t, l.c[2] + (rt.c[2] - l.c[2]) * t};
      zalsculpties_plot(r, l.x + k, apex.y + step * i, c);
    }
  }
}
void reference_triangle(SculptRaster &r, const SculptPoint corners[3]) {
  SculptPoint p[3] = {corners[0], corners[1], corners[2]};
  std::sort(p, p + 3, [](const SculptPoint &a, const SculptPoint &b) { return a.y < b.y; });
  if (p[0].y == p[1].y) return reference_piece(r, p[2], p[0], p[1]);
  if (p[1].y == p[2].y) return reference_piece(r, p[0], p[1], p[2]);
  double t = (p[1].y - p[0].y) / (p[2].y - p[0].y);
  SculptPoint s{p[0].x + (p[2].x - p[0].x) * t, p[1].y, {}};
  for (int k = 0; k < 3; k++) s.c[k] = p[0].c[k] + (p[2].c[k] - p[0].c[k]) * t;
  reference_piece(r, p[0], p[1], s);
  reference_piece(r, p[2], p[1], s);
}

TEST_F(SculptMap, ClippingToTheRasterDrawsTheSamePixels) {
  std::mt19937 rng(37);
  std::uniform_real_distribution<double> at(-150, 650), colour(0, 1);
  std::uniform_int_distribution<int> whole(-150, 650);
  for (int n = 0; n < 40; n++) {
    SculptPoint t[3];
    for (SculptPoint &p : t) {
      // Whole numbers half of the time: flat pieces and exact ends.
      p = n % 2 ? SculptPoint{at(rng), at(rng), {}} : SculptPoint{(double)whole(rng), (double)whole(rng), {}};
      for (double &c : p.c) c = colour(rng);
    }
    if (n % 3 == 0) t[1].y = t[0].y;
    SculptRaster clipped, reference;
    zalsculpties_scan_triangle(clipped, t);
    reference_triangle(reference, t);
    ASSERT_TRUE(clipped.bytes == reference.bytes) << "triangle " << n;
  }
}

TEST_F(SculptMap, FarOrBrokenCoordinatesDrawOnlyWhatLiesInside) {
  const double far = 1e12, huge = 1e300, nan = std::nan("");
  struct Case {
    const char *what;
    SculptPoint corners[3];
    int covers;  // 1 every pixel drawn, 0 none, -1 only finishing matters
  } cases[] = {
      {"covering the raster", {{0, 0, {1, 1, 1}}, {far, 0, {1, 1, 1}}, {0, far, {1, 1, 1}}}, 1},
      {"wholly outside", {{-far, -far, {1, 1, 1}}, {-far + 1, -far, {1, 1, 1}}, {-far, -1, {1, 1, 1}}}, 0},
      {"a corner that is not a number", {{0, 0, {1, 1, 1}}, {511, 0, {1, 1, 1}}, {nan, 511, {1, 1, 1}}}, 0},
      // Rows this far apart round to one another: whatever is drawn, the
      // walk ends.
      {"far beyond any raster", {{-huge, -huge, {1, 1, 1}}, {huge, -huge, {1, 1, 1}}, {0, huge, {1, 1, 1}}}, -1},
  };
  for (const Case &c : cases) {
    SculptRaster r;
    zalsculpties_scan_triangle(r, c.corners);
    size_t drawn = std::count(r.bytes.begin(), r.bytes.end(), (unsigned char)255);
    if (c.covers >= 0) EXPECT_EQ(drawn, c.covers ? r.bytes.size() : 0u) << c.what;
  }
}

TEST_F(SculptMap, ImageMagickReadsA64By64TrueColourMapOfTheFaces) {
  add_uv_box(world, "box");
  std::string file = path("box.tga");
  std::string said;
  ASSERT_EQ(capture_console([&] { return zalsculpties_export(file.c_str(), world); }, &said), 1) << said;
  EXPECT_EQ(std::string(last_status_message()), "Done.");
  CommandResult id = run_command("identify -format '%m %w %h %z %[channels]' " + shell_quote(file));
  EXPECT_EQ(id.output, "TGA 64 64 8 srgb");
  // At the middle of each face the channel of the axis it is flat in is
  // 0 or 255 (x at its minimum is red 255; y is blue; z is green).
  struct Face {
    int face;
    char channel;
    int value;
  } faces[] = {{0, 'r', 255}, {1, 'r', 0}, {2, 'b', 0}, {3, 'b', 255}, {4, 'g', 0}, {5, 'g', 255}};
  std::string format;
  for (const Face &f : faces) {
    int x = (f.face % 3) * 21 + 10, y = 63 - ((f.face / 3) * 32 + 15);
    format += "%[fx:int(255*p{" + std::to_string(x) + "," + std::to_string(y) + "}." + f.channel + "+0.5)] ";
  }
  // ImageMagick keeps a TGA's rows in file order and records the bottom
  // row first as the orientation: -auto-orient turns it as viewers show it.
  CommandResult px = run_command("convert " + shell_quote(file) + " -auto-orient -format '" + format + "' info:");
  EXPECT_EQ(px.output, "255 0 0 255 0 255 ");
  // Our own reading agrees with ImageMagick's orientation.
  std::vector<std::array<int, 3>> map = read_map(file);
  ASSERT_EQ(map.size(), 64u * 64u);
  EXPECT_EQ(map[(63 - 15) * 64 + 10][0], 255);
}

TEST_F(SculptMap, AFlatAxisGivesAConstantChannelInTheNormalisedMap) {
  // A unit square flat in one axis, its texture coordinates covering the
  // whole map: that axis's channel is the same everywhere (never a NaN byte).
  struct Case {
    const char *what;
    std::vector<std::array<float, 3>> points;
    int channel, value;
  } cases[] = {
      {"flat in y: blue", {{0, 0, 0}, {0, 0, 1}, {1, 0, 1}, {1, 0, 0}}, 2, 0},
      {"flat in x: red", {{0.5f, 0, 0}, {0.5f, 0, 1}, {0.5f, 1, 1}, {0.5f, 1, 0}}, 0, 255},
  };
  for (const Case &c : cases) {
    QBObject *o = add_uv_mesh(world, "flat", c.points, {{{0, 0, 0}, {1, 0, 1}, {2, 1, 1}, {3, 1, 0}}});
    std::string file = path("flat.tga");
    std::string said;
    ASSERT_EQ(capture_console([&] { return zalsculpties_export_normalized(file.c_str(), world); }, &said), 1);
    std::vector<std::array<int, 3>> map = read_map(file);
    ASSERT_EQ(map.size(), 64u * 64u);
    int other = (c.channel + 1) % 3, lowest = 255, highest = 0;
    for (const auto &p : map) {
      ASSERT_EQ(p[c.channel], c.value) << c.what;
      lowest = std::min(lowest, p[other]), highest = std::max(highest, p[other]);
    }
    EXPECT_LT(lowest, 40) << c.what << ": the other channels still run across the square";
    EXPECT_GT(highest, 215) << c.what;
    object_delete(o);
  }
}

TEST_F(SculptMap, SeveralObjectsGetOneMapEachNamedAfterThem) {
  add_uv_box(world, "A");
  QBObject *group = (QBObject *)qb_new_group();
  object_add_child(world, group);
  add_uv_box(group, "B");
  add_uv_box(group, "up/down");
  add_uv_box(world, "");
  std::string said;
  ASSERT_EQ(capture_console([&] { return zalsculpties_export(path("a.tga").c_str(), world); }, &said), 1) << said;
  std::vector<std::string> files;
  for (const auto &e : std::filesystem::directory_iterator(dir)) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"A_a.tga", "B_a.tga", "object_a.tga", "up_down_a.tga"}));
  for (const std::string &f : files) EXPECT_EQ(read_map(path(f)).size(), 64u * 64u) << f;

  // One object alone writes the name given.
  object_delete(group);
  object_delete((QBObject *)world->children->next->data);
  ASSERT_EQ(capture_console([&] { return zalsculpties_export(path("one.tga").c_str(), world); }, &said), 1);
  EXPECT_TRUE(std::filesystem::exists(path("one.tga")));
}

TEST_F(SculptMap, AnUnwritableFileIsReportedUnlessInBatchMode) {
  add_uv_box(world, "box");
  std::string file = path("missing/box.tga");
  std::string said;
  EXPECT_EQ(capture_console([&] { return zalsculpties_export(file.c_str(), world); }, &said), 0);
  EXPECT_NE(said.find("Could not write to file " + file + "."), std::string::npos) << said;
  EXPECT_NE(said.find("Error exporting model."), std::string::npos) << said;

  // The batch command writes the world without a message box.
  capture_console([&] { zalsculpties_save_batchmode(file.c_str(), 1); return 0; }, &said);
  EXPECT_EQ(said.find("Could not"), std::string::npos) << said;
  capture_console([&] { zalsculpties_save_batchmode(path("batch.tga").c_str(), 1); return 0; }, &said);
  EXPECT_EQ(read_map(path("batch.tga")).size(), 64u * 64u);
}

}  // namespace
