// The texture bake: texel coverage and dilation, lights read from data
// texts, the image helpers and TGA files, the command's words, and whole
// bakes of small scenes (per-object files, locked objects, the tree giving
// the same files as the plain loop).
#include <gtest/gtest.h>

#include <math.h>
#include <stdio.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "object_fixtures.h"
#include "quib/normals.h"
#include "texbake.h"

namespace {

// A 16 x 16 flat-colour bake with nothing written yet.
void small_image(zalrtt_context *c) {
  c->width = c->height = 16;
  c->inv_width = c->inv_height = 1.0f / 16;
  c->image.assign(16 * 16 * 4, 127);
  c->mode = ZALRTT_FLAT_COLOUR;
  c->interactive = false;
}

unsigned char *texel(zalrtt_context *c, int x, int y) { return &c->image[(y * 16 + x) * 4]; }

// A triangle given in texel units of a 16 x 16 image.
zalrtt_bake_triangle tri16(float x0, float y0, float x1, float y1, float x2, float y2) {
  zalrtt_bake_triangle t{};
  const float xy[3][2] = {{x0, y0}, {x1, y1}, {x2, y2}};
  for (int i = 0; i < 3; i++)
    t.corner[i] = {{xy[i][0], 0, xy[i][1]}, xy[i][0] / 16, xy[i][1] / 16, {0, 1, 0}};
  t.list_index = -1;
  return t;
}

void set_colour(zalrtt_context *c, float r, float g, float b) {
  c->diffuse[0] = r, c->diffuse[1] = g, c->diffuse[2] = b;
}

std::vector<unsigned char> file_bytes(const std::string &path) {
  std::ifstream f(path, std::ios::binary);
  return std::vector<unsigned char>(std::istreambuf_iterator<char>(f), {});
}

std::string temp_folder() {
  char pattern[] = "/tmp/texbake-test-XXXXXX";
  return mkdtemp(pattern);
}

}  // namespace

TEST(TexbakeRaster, OneSampleSpreadsThreeTexelsIntoUnwrittenOnly) {
  zalrtt_context c;
  small_image(&c);
  // Another triangle's texel two to the right, written before.
  texel(&c, 7, 5)[0] = 9, texel(&c, 7, 5)[3] = 0;
  set_colour(&c, 1, 0, 0);
  // One row, one sample: at (5.2, 5.2), texel (5, 5).
  zalrtt_bake_triangle t = tri16(5.2f, 5.2f, 5.25f, 5.3f, 5.3f, 5.3f);
  zalrtt_rasterize_triangle(&t, &c);

  EXPECT_EQ(texel(&c, 5, 5)[0], 255);
  EXPECT_EQ(texel(&c, 5, 5)[3], 0) << "written";
  struct Reach {
    int x, y;
    bool red;
  } reach[] = {{4, 5, true},  {3, 5, true},  {2, 5, true},  {1, 5, false}, {6, 5, true},
               {8, 5, true},  {9, 5, false}, {5, 2, true},  {5, 1, false}, {5, 8, true},
               {5, 9, false}, {6, 6, false}, {4, 4, false}};
  for (const Reach &r : reach) {
    EXPECT_EQ(texel(&c, r.x, r.y)[0], r.red ? 255 : 127) << r.x << "," << r.y;
    EXPECT_EQ(texel(&c, r.x, r.y)[3], 127) << "dilated texels stay unwritten";
  }
  EXPECT_EQ(texel(&c, 7, 5)[0], 9) << "a written texel keeps its colour";

  // A later triangle still shades a texel that dilation reached.
  set_colour(&c, 0, 0, 1);
  zalrtt_bake_triangle u = tri16(6.2f, 5.2f, 6.25f, 5.3f, 6.3f, 5.3f);
  zalrtt_rasterize_triangle(&u, &c);
  EXPECT_EQ(texel(&c, 6, 5)[2], 255);
  EXPECT_EQ(texel(&c, 6, 5)[0], 0);
}

TEST(TexbakeRaster, FirstTriangleWinsWhereLayoutsOverlap) {
  zalrtt_context c;
  small_image(&c);
  c.dilation = 1;
  set_colour(&c, 1, 0, 0);
  zalrtt_bake_triangle first = tri16(0, 0, 16, 0, 0, 16);
  zalrtt_rasterize_triangle(&first, &c);
  set_colour(&c, 0, 1, 0);
  zalrtt_bake_triangle second = tri16(0, 0, 16, 0, 16, 16);
  zalrtt_rasterize_triangle(&second, &c);
  EXPECT_EQ(texel(&c, 2, 2)[0], 255) << "covered by both: the first";
  EXPECT_EQ(texel(&c, 14, 14)[1], 255) << "covered by the second alone";
  EXPECT_EQ(texel(&c, 14, 14)[0], 0);
}

TEST(TexbakeRaster, DegenerateAndFarOffLayoutsDrawNothingOrOnlyTheImage) {
  zalrtt_context c;
  small_image(&c);
  set_colour(&c, 1, 1, 1);
  zalrtt_bake_triangle flat = tri16(1, 4, 5, 4, 9, 4);  // one v
  zalrtt_rasterize_triangle(&flat, &c);
  for (int x = 0; x < 16; x++) EXPECT_EQ(texel(&c, x, 4)[3], 127) << x;

  zalrtt_bake_triangle column = tri16(3, 2, 3, 6, 3, 10);  // one u: a sample per row
  zalrtt_rasterize_triangle(&column, &c);
  for (int y = 2; y <= 10; y++) EXPECT_EQ(texel(&c, 3, y)[3], 0) << y;

  // Texture coordinates far outside 0..1 end quickly and touch only the image.
  zalrtt_bake_triangle huge = tri16(-1e9f, -1e9f, 1e9f, -1e9f, 0, 1e9f);
  zalrtt_rasterize_triangle(&huge, &c);
  EXPECT_EQ(texel(&c, 8, 8)[3], 0);
}

// A sample is in the texel of its coordinates (x + 0.5, y + 0.5) truncated
// toward zero: within one texel before the image's first row or column it
// lands in texel 0; further out it is dropped.
TEST(TexbakeRaster, SamplesJustBeforeTheEdgeLandInTexelZero) {
  struct Case {
    const char *name;
    float x, y;   // the one sample of a tiny triangle
    int tx, ty;   // its texel, -1 none
  } cases[] = {
      {"x' in (-1, 0)", -0.8f, 5.2f, 0, 5},
      {"y' in (-1, 0)", 5.2f, -0.8f, 5, 0},
      {"both in (-1, 0)", -0.9f, -0.6f, 0, 0},
      {"x' at -1.1", -1.6f, 5.2f, -1, -1},
      {"y' at -1.1", 5.2f, -1.6f, -1, -1},
      {"inside", 3.2f, 4.2f, 3, 4},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    zalrtt_context c;
    small_image(&c);
    c.dilation = 1;
    set_colour(&c, 1, 0, 0);
    zalrtt_bake_triangle t = tri16(k.x, k.y, k.x + 0.05f, k.y + 0.1f, k.x + 0.1f, k.y + 0.1f);
    zalrtt_rasterize_triangle(&t, &c);
    int written = 0;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) written += texel(&c, x, y)[3] == 0;
    if (k.tx < 0) {
      EXPECT_EQ(written, 0);
    } else {
      EXPECT_EQ(written, 1);
      EXPECT_EQ(texel(&c, k.tx, k.ty)[3], 0);
      EXPECT_EQ(texel(&c, k.tx, k.ty)[0], 255);
    }
  }
}

// The normal modes on a flat triangle and a mode that is none of 0-6.
TEST(TexbakeRaster, NormalModesAndUnknownModes) {
  // Corners at (x, 0, y): the face normal of this winding is -y, and the
  // corner normals equal it.
  auto flat = [] {
    zalrtt_bake_triangle t = tri16(2, 2, 12, 2, 2, 12);
    for (zalrtt_corner &k : t.corner) k.normal = {0, -1, 0};
    return t;
  };
  struct Case {
    const char *name;
    int mode;
    unsigned char rgb[3];
  } cases[] = {
      {"tangent-space normal of a flat triangle", ZALRTT_TANGENT_NORMAL, {127, 127, 255}},
      {"normal map without a texture", ZALRTT_NORMALMAP_TO_TANGENT, {127, 127, 255}},
      {"mode 7 leaves the colour", 7, {127, 127, 127}},
      {"mode -1 leaves the colour", -1, {127, 127, 127}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    zalrtt_context c;
    small_image(&c);
    c.mode = k.mode;
    c.dilation = 1;
    ASSERT_EQ(c.texture, nullptr);
    zalrtt_bake_triangle t = flat();
    zalrtt_rasterize_triangle(&t, &c);
    int covered = 0;
    for (int y = 0; y < 16; y++)
      for (int x = 0; x < 16; x++) {
        const unsigned char *p = texel(&c, x, y);
        if (p[3] != 0) continue;
        covered++;
        EXPECT_EQ(p[0], k.rgb[0]) << x << "," << y;
        EXPECT_EQ(p[1], k.rgb[1]) << x << "," << y;
        EXPECT_EQ(p[2], k.rgb[2]) << x << "," << y;
      }
    EXPECT_GT(covered, 40) << "the covered texels are marked written";
    EXPECT_EQ(texel(&c, 4, 4)[3], 0);
    EXPECT_EQ(texel(&c, 14, 14)[3], 127);
  }
}

TEST(TexbakeLights, ColourAndStrengthFromTheDataText) {
  struct Case {
    const char *data;
    Point3 colour;
    float strength;
  } cases[] = {
      {nullptr, {1, 1, 1}, 1},
      {"", {1, 1, 1}, 1},
      {"Color 1 0 0 2", {1, 0, 0}, 2},
      {"COLOR 0.5 0.25", {0.5f, 0.25f, 1}, 1},
      {"colour 1 0 0 2", {1, 1, 1}, 1},   // the first five letters differ
      {"Colorful 0 0 1 3", {0, 0, 1}, 3}, // only five letters are compared
      {"Color red", {1, 1, 1}, 1},
  };
  for (const Case &k : cases) {
    zalrtt_light light = {{0, 0, 0}, {1, 1, 1}, 1};
    zalrtt_light_from_data(k.data, &light);
    EXPECT_EQ(light.colour.x, k.colour.x) << (k.data ? k.data : "null");
    EXPECT_EQ(light.colour.y, k.colour.y) << (k.data ? k.data : "null");
    EXPECT_EQ(light.colour.z, k.colour.z) << (k.data ? k.data : "null");
    EXPECT_EQ(light.strength, k.strength) << (k.data ? k.data : "null");
  }
}

TEST(TexbakeImage, ResamplerTakesTheBlockBeforeEachPixel) {
  const int sw = 512, dw = 256;
  std::vector<unsigned char> src(sw * sw * 4), dst(dw * dw * 4, 0);
  for (int y = 0; y < sw; y++)
    for (int x = 0; x < sw; x++)
      for (int ch = 0; ch < 4; ch++) src[(y * sw + x) * 4 + ch] = (unsigned char)(x * 7 + y * 3 + ch * 50);
  zalrtt_resample_image(src.data(), dst.data(), sw, sw, 4, dw, dw, 4);
  for (int ch = 0; ch < 4; ch++) {
    EXPECT_EQ(dst[ch], src[ch]) << "pixel (0, 0) is source (0, 0) alone";
    const int sum = src[(0 * sw + 0) * 4 + ch] + src[(0 * sw + 1) * 4 + ch] +
                    src[(1 * sw + 0) * 4 + ch] + src[(1 * sw + 1) * 4 + ch];
    EXPECT_EQ(dst[(1 * dw + 1) * 4 + ch], sum / 4) << "pixel (1, 1): source 0..1, 0..1";
  }
  // Other channel counts do nothing.
  std::vector<unsigned char> untouched(dw * dw * 2, 5);
  zalrtt_resample_image(src.data(), untouched.data(), sw, sw, 4, dw, dw, 2);
  EXPECT_EQ(untouched[0], 5);
}

TEST(TexbakeImage, ModulateMultipliesTheSharedChannels) {
  const unsigned char texture[2] = {255, 128};  // one grey channel
  unsigned char image[8] = {200, 100, 50, 0, 200, 100, 50, 0};
  zalrtt_modulate_image(texture, image, 2, 1, 1, 4);
  EXPECT_EQ(image[0], 200);
  EXPECT_EQ(image[1], 100) << "only the first channel";
  EXPECT_EQ(image[4], 200 * 128 / 255);
}

TEST(TexbakeImage, TgaHeaderAndPixels) {
  const std::string dir = temp_folder();
  std::vector<unsigned char> pixels(16 * 16 * 4, 127);
  pixels[0] = 10, pixels[1] = 20, pixels[2] = 30, pixels[3] = 40;
  const std::string file = dir + "/out.tga";
  ASSERT_EQ(zalrtt_write_tga(file.c_str(), pixels.data(), 16, 16, 3, 4), 0);
  std::vector<unsigned char> b = file_bytes(file);
  ASSERT_EQ(b.size(), 786u);
  const unsigned char header[18] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 16, 0, 16, 0, 24, 0};
  EXPECT_TRUE(std::equal(header, header + 18, b.begin()));
  EXPECT_EQ(b[18], 30) << "blue, green, red";
  EXPECT_EQ(b[19], 20);
  EXPECT_EQ(b[20], 10);
  EXPECT_EQ(b[21], 127) << "the next pixel, no fourth byte";

  ASSERT_EQ(zalrtt_write_tga(file.c_str(), pixels.data(), 2, 1, 4, 4), 0);
  b = file_bytes(file);
  ASSERT_EQ(b.size(), 18u + 8u);
  EXPECT_EQ(b[16], 32);
  EXPECT_EQ(b[21], 40) << "the fourth byte";

  EXPECT_EQ(zalrtt_write_tga(file.c_str(), pixels.data(), 2, 1, 5, 5), -1);
  std::string reason;
  const std::string missing = dir + "/no/such/folder/out.tga";
  EXPECT_EQ(zalrtt_write_tga(missing.c_str(), pixels.data(), 2, 1, 3, 4, &reason), -2);
  EXPECT_NE(reason, "");
  EXPECT_EQ(access(missing.c_str(), F_OK), -1);
  std::filesystem::remove_all(dir);
}

TEST(TexbakeCommand, SizeWordsAreCheckedBeforeTruncation) {
  struct Case {
    const char *name;
    float w, h, s, mode;
    bool ok;
    int width, mode_read;
  } cases[] = {
      {"plain", 256, 256, 0, 0, true, 256, 0},
      {"fractions truncate", 100.9f, 64, 2, 5.7f, true, 100, 5},
      {"negative becomes small", -5, 64, -3, 0, true, -5, 0},
      {"largest side", 65535, 16, 0, 0, true, 65535, 0},
      {"side above the header's limit", 65536, 16, 0, 0, false, 0, 0},
      {"huge side", 1e30f, 16, 0, 0, false, 0, 0},
      {"NaN side", NAN, 16, 0, 0, false, 0, 0},
      {"infinite supersampling", 256, 256, INFINITY, 0, false, 0, 0},
      {"supersampled side beyond int", 65535, 65535, 40000, 0, false, 0, 0},
      {"huge mode stays outside the modes", 16, 16, 0, 1e20f, true, 16, 1000000000},
  };
  for (const Case &k : cases) {
    const float words[7] = {k.w, k.h, k.s, k.mode, 0, 0, 0};
    zalrtt_settings s;
    std::string message;
    EXPECT_EQ(zalrtt_read_settings(1, words, &s, &message) == 1, k.ok) << k.name;
    if (k.ok) {
      EXPECT_EQ(s.width, k.width) << k.name;
      EXPECT_EQ(s.mode, k.mode_read) << k.name;
    } else {
      EXPECT_NE(message, "") << k.name;
    }
  }
}

TEST(TexbakeNames, BaseAndPerObjectFileNames) {
  EXPECT_EQ(zalrtt_base_name("/out/bake.tga"), "/out/bake");
  EXPECT_EQ(zalrtt_base_name("/out.d/bake"), "/out.d/bake");
  EXPECT_EQ(zalrtt_base_name("bake"), "bake");
  EXPECT_EQ(zalrtt_object_file_name("/out/bake", "NAME"), "/out/bake_NAME.tga");
  EXPECT_EQ(zalrtt_object_file_name("/out/bake", ""), "/out/bake_object.tga");
  EXPECT_EQ(zalrtt_object_file_name("/out/bake", "../a/b"), "/out/bake_.._a_b.tga");
  EXPECT_EQ(zalrtt_object_file_name("/out/bake", std::string(512, 'x')), "/out/bake_object.tga");
  EXPECT_EQ(zalrtt_object_file_name("/out/bake", std::string(511, 'x')),
            "/out/bake_" + std::string(511, 'x') + ".tga");
}

// ---------------------------------------------------------------- whole bakes

namespace {

// A quad in the plane y = height over x, z in [x0, x1] x [z0, z1], facing
// up, with texture coordinates (x, z) mapped from the quad's own extent
// onto [u0, u1] x [v0, v1].
QBObject *add_quad(QBObject *parent, const char *name, float x0, float z0, float x1, float z1,
                   float height, float u0 = 0, float v0 = 0, float u1 = 1, float v1 = 1) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, name);
  Vertex *a = new_vertex_set(x0, height, z0), *b = new_vertex_set(x0, height, z1);
  Vertex *c = new_vertex_set(x1, height, z1), *d = new_vertex_set(x1, height, z0);
  for (Vertex *v : {a, b, c, d}) object_add_vertex(o, v);
  Surface *s = new_surface();
  surface_add_vertex(s, a, u0, v0);
  surface_add_vertex(s, b, u0, v1);
  surface_add_vertex(s, c, u1, v1);
  surface_add_vertex(s, d, u1, v0);
  object_add_surface(o, s);
  object_calc_normals(o);
  object_add_child(parent, o);
  return o;
}

// A closed box [x0, x1] x [0, h] x [z0, z1], its faces squeezed into a
// corner of the texture.
QBObject *add_box(QBObject *parent, float x0, float z0, float x1, float z1, float h) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, "box");
  Vertex *v[8];
  for (int i = 0; i < 8; i++) {
    v[i] = new_vertex_set(i & 1 ? x1 : x0, i & 2 ? h : 0, i & 4 ? z1 : z0);
    object_add_vertex(o, v[i]);
  }
  const int faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1},
                           {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (const auto &f : faces) {
    Surface *s = new_surface();
    const float uv[4][2] = {{0, 0}, {0.1f, 0}, {0.1f, 0.1f}, {0, 0.1f}};
    for (int i = 0; i < 4; i++) surface_add_vertex(s, v[f[i]], uv[i][0], uv[i][1]);
    object_add_surface(o, s);
  }
  object_calc_normals(o);
  object_add_child(parent, o);
  return o;
}

QBObject *add_light(QBObject *parent, Point3 at, const char *data) {
  QBObject *l = (QBObject *)qb_new_entity("light");
  qb_object_set_centre(l, &at);
  if (data) qb_object_set_data(l, data);
  object_add_child(parent, l);
  return l;
}

class TexbakeScene : public SceneTest {
 protected:
  std::string dir = temp_folder();
  ~TexbakeScene() override { std::filesystem::remove_all(dir); }

  // Bakes the world into dir/name; the file's bytes.
  std::vector<unsigned char> bake(const char *name, int size, int supersample, int mode,
                                  bool plain = false, bool per_object = false) {
    zalrtt_settings s = {0, size, size, supersample, mode, 0, per_object, 0};
    zalrtt_context c;
    zalrtt_context_init(&c, &s);
    c.interactive = false;
    c.plain_occlusion = plain;
    const std::string file = dir + "/" + name;
    EXPECT_EQ(zalrtt_export(file.c_str(), world, &c), 1);
    EXPECT_TRUE(c.failures.empty());
    return file_bytes(file);
  }

  // The pixel (r, g, b) at texel (x, y) of a 24-bit file.
  static std::vector<int> pixel(const std::vector<unsigned char> &tga, int x, int y) {
    const int w = tga[12] | tga[13] << 8;
    const size_t at = 18 + ((size_t)y * w + x) * 3;
    return {tga[at + 2], tga[at + 1], tga[at]};
  }
};

}  // namespace

// Without light objects the default light high above saturates every texel
// that faces it.
TEST_F(TexbakeScene, DefaultLightSaturatesAnUpwardPlane) {
  add_quad(world, "floor", 0, 0, 1, 1, 0);
  std::vector<unsigned char> tga = bake("lit.tga", 16, 0, ZALRTT_LIGHTING);
  ASSERT_EQ(tga.size(), 786u);
  for (int y = 0; y < 16; y += 5)
    for (int x = 0; x < 16; x += 5) EXPECT_EQ(pixel(tga, x, y), (std::vector<int>{255, 255, 255}));
}

// A light just above a box on a plane: the plane under the box is in shadow.
// The tree and the plain loop give the same files, byte for byte.
TEST_F(TexbakeScene, TreeBakesTheSameFilesAsThePlainLoop) {
  add_quad(world, "floor", 0, 0, 1, 1, 0);
  add_box(world, 0.2f, 0.2f, 0.3f, 0.3f, 0.1f);
  add_light(world, {0.25f, 0.2f, 0.25f}, "Color 1 1 1 1");
  for (int mode : {ZALRTT_LIGHTING, ZALRTT_OCCLUSION}) {
    const std::string m = std::to_string(mode);
    std::vector<unsigned char> tree = bake(("tree" + m + ".tga").c_str(), 64, 0, mode);
    std::vector<unsigned char> plain = bake(("plain" + m + ".tga").c_str(), 64, 0, mode, true);
    ASSERT_EQ(tree.size(), 18u + 64 * 64 * 3);
    EXPECT_TRUE(tree == plain) << "mode " << mode;
    if (mode == ZALRTT_LIGHTING) {
      // The floor's layout runs u along x, v along z: texel (16, 14) lies
      // under the box, its rays clear of the box's edges and of the
      // diagonals of its faces (rays pass between two triangles' margins).
      EXPECT_EQ(pixel(tree, 16, 14), (std::vector<int>{0, 0, 0}));
      EXPECT_GT(pixel(tree, 60, 60)[0], 0);
    }
  }
}

// Locked objects cast shadows and take part in the tree but get no file.
TEST_F(TexbakeScene, PerObjectFilesNameEachVisibleObject) {
  add_quad(world, "a", 0, 0, 1, 1, 0);
  add_quad(world, "b/c", 0, 0, 1, 1, 1);
  add_quad(world, "", 0, 0, 1, 1, 2);
  QBObject *locked = add_quad(world, "locked", 0, 0, 1, 1, 3);
  object_set_locked(locked, 1);
  QBObject *hidden = add_quad(world, "hidden", 0, 0, 1, 1, 4);
  object_set_visible(hidden, 0);
  bake("bake.tga", 16, 0, ZALRTT_FLAT_COLOUR, false, true);
  for (const char *f : {"bake_a.tga", "bake_b_c.tga", "bake_object.tga"})
    EXPECT_EQ(access((dir + "/" + f).c_str(), F_OK), 0) << f;
  for (const char *f : {"bake.tga", "bake_locked.tga", "bake_hidden.tga"})
    EXPECT_EQ(access((dir + "/" + f).c_str(), F_OK), -1) << f;
}

// The face under a locked box is shadowed by it.
TEST_F(TexbakeScene, LockedObjectCastsShadows) {
  add_quad(world, "floor", 0, 0, 1, 1, 0);
  QBObject *box = add_box(world, 0.2f, 0.2f, 0.3f, 0.3f, 0.1f);
  object_set_locked(box, 1);
  add_light(world, {0.25f, 0.2f, 0.25f}, nullptr);
  std::vector<unsigned char> tga = bake("locked.tga", 64, 0, ZALRTT_LIGHTING);
  EXPECT_EQ(pixel(tga, 16, 14), (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(pixel(tga, 18, 16), (std::vector<int>{0, 0, 0}));
}
