// The MD2, DIVE, DVS, MASSIVE, POV-Ray and RenderMan writers: golden files
// for the formats no program here reads, and outside programs reading the
// others (the import library's tool reads MD2, povray renders the scenes).
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "exchange_fixtures.h"
#include "fileio/md2/md2.h"
#include "quib/app.h"
#include "quib/image.h"
#include "quib/exchange_files.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/primitives.h"
#include "quib/texture.h"

namespace {

std::string golden_path(const std::string &name) { return std::string(QUIB_FIXTURES) + "/exchange/" + name; }

// The search resumes behind the inserted text, so a replacement that contains the search text is
// not replaced again. An empty search text matches at any position and the loop would never end,
// hence the early return; portable() relies on it when no texture was loaded.
void replace_all(std::string *text, const std::string &from, const std::string &to) {
  if (from.empty()) return;
  for (size_t at = text->find(from); at != std::string::npos; at = text->find(from, at + to.size()))
    text->replace(at, from.size(), to);
}

// The preferences are globals that outlive a test, so SetUp copies them and TearDown writes them
// back, also after a failed assertion. Tests may therefore set them freely; a new test that
// changes another preference should add it to both methods.
class SceneWritersTest : public ExchangeTest {
 protected:
  int saved_swap = 1, saved_header = 1, saved_textures = 0, saved_headlight = 1;
  std::string texture_file;
  void SetUp() override {
    ExchangeTest::SetUp();
    saved_swap = prefs_md2_swap_yz;
    saved_header = prefs_output_rib_header;
    saved_textures = prefs_rib_textures;
    saved_headlight = prefs_headlight;
  }
  void TearDown() override {
    prefs_md2_swap_yz = saved_swap;
    prefs_output_rib_header = saved_header;
    prefs_rib_textures = saved_textures;
    prefs_headlight = saved_headlight;
    scan_lights();
    ExchangeTest::TearDown();
  }

  // Registers a copy of rgb.png under its full path, with the bare name as the original name, and
  // returns the texture's id. The path stays in texture_file for portable(), so a second call
  // makes it forget the first. copy_file throws if the target exists, so a name can be used once
  // per folder.
  int load_texture(const std::string &name) {
    texture_file = path(name);
    std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/images/rgb.png", texture_file);
    return add_new_texture_opt(texture_file.c_str(), name.c_str());
  }

  // Two levels under the world: "base" (a smooth quad and a closed line of
  // material 1, a flat triangle and a line of material 2, textured, with
  // data and url texts) holding "kid" and a light that holds "shade".
  void build_tree() {
    QBObject *base = qb_new_object();
    qb_object_set_name(base, "base");
    qb_object_set_data(base, "// base data");
    object_set_url(base, "http://example.org/base");
    // Corners 0 to 3 form a unit square at z = 0, and corner 4 stands one unit above corner 0. The
    // surfaces below share these vertices instead of having their own.
    Point3 p[5] = {{1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {1, 1, 0}, {1, 0, 1}};
    Vertex *v[5];
    for (int i = 0; i < 5; i++) v[i] = object_add_new_vertex(base, &p[i]);
    // Texture coordinates come from the position as (x - 1, y + z): corner 0 gives (0, 0), corner
    // 2 gives (1, 1) and corner 4 gives (0, 1). They thus stay between 0 and 1 on each surface.
    auto surface = [&](std::vector<int> corners, int material, int type, bool smooth) {
      Surface *s = new_surface();
      for (int c : corners) surface_add_vertex(s, v[c], p[c].x - 1, p[c].y + p[c].z);
      surface_set_col(s, material);
      surface_set_type(s, type);
      surface_set_shading(s, smooth);
      object_add_surface(base, s);
    };
    surface({0, 1, 2, 3}, 1, SURFACE_POLYGON, true);
    surface({0, 1, 4}, 2, SURFACE_POLYGON, false);
    surface({2, 3}, 2, SURFACE_LINE, false);
    surface({0, 2, 4}, 1, SURFACE_CLOSED_LINE, false);
    base->loc = Point3{1, 0, 0};
    object_add_child(world, base);
    int id = load_texture("skin.png");
    ASSERT_GE(id, 0);
    object_texture_set(base, id);
    // Repeat and offset differ between the two directions, so mixing these up would show in a
    // golden file that carries them.
    object_set_texture_repeat(base, 2, 1);
    object_set_texture_offset(base, 0.5f, 0);

    // Nine numbers make one triangle, three per corner. The loc of base, kid and the light equals
    // the first corner listed for base, kid and "shade".
    QBObject *kid = add_triangles(base, "kid", {1, 2, 0, 2, 2, 0, 1, 3, 0}, 1);
    kid->loc = Point3{1, 2, 0};
    QBObject *light = (QBObject *)qb_new_entity("light");
    light->loc = Point3{0, 5, 0};
    object_add_child(base, light);
    add_triangles(light, "shade", {0, 5, 0, 1, 5, 0, 0, 6, 0}, 2);
    // Comes last because both calls work on the finished tree. A test that adds more objects
    // afterwards has to compute the normals again, as the RenderMan block test does for its
    // sphere.
    object_calc_normals_force(world);
    scan_lights();
  }

  // The file with the machine's texture path and the program's version
  // replaced by placeholders.
  std::string portable(const std::string &file) {
    std::string text = read_bytes(file);
    // The texture's path must be replaced before the folder's, because it begins with the folder.
    // The other way round, skin.png would become "@DIR@/skin.png" and "@TEXTURE@" would never
    // appear.
    replace_all(&text, texture_file, "@TEXTURE@");
    replace_all(&text, path(""), "@DIR@/");
    replace_all(&text, qb_get_version_string(), "@VERSION@");
    return text;
  }
  // Compares with the golden file; QUIB_UPDATE_GOLDEN=1 rewrites it.
  void expect_golden(const std::string &file, const std::string &golden) {
    std::string text = portable(file);
    // It is enough that the variable exists; even the value 0 rewrites the file. The comparison
    // then reads back what was just written and passes, so the changed golden file has to be
    // checked by eye.
    if (getenv("QUIB_UPDATE_GOLDEN")) write_bytes(golden_path(golden), text);
    EXPECT_EQ(text, read_bytes(golden_path(golden))) << "golden file " << golden;
  }
};

// ---------------------------------------------------------------- golden files

TEST_F(SceneWritersTest, DiveDvsAndMassiveMatchTheirGoldenFiles) {
  build_tree();
  ASSERT_EQ(write_dive(path("scene.vr").c_str(), world), 1);
  expect_golden(path("scene.vr"), "scene.vr");
  ASSERT_EQ(write_dvs(path("scene.dvs").c_str(), world), 1);
  // The DVS writer uses the given name as a stem: it adds .vmf and .vgf for its two files and
  // creates nothing under the plain name.
  EXPECT_FALSE(std::filesystem::exists(path("scene.dvs")));
  expect_golden(path("scene.dvs.vmf"), "scene.dvs.vmf");
  expect_golden(path("scene.dvs.vgf"), "scene.dvs.vgf");
  ASSERT_EQ(write_massive(path("scene.massive").c_str(), world), 1);
  expect_golden(path("scene.massive"), "scene.massive");
  // The light in the tree writes nothing of its own: its child follows as
  // a sub-object of the light's parent, never after a second "subs ".
  std::string dive = read_bytes(path("scene.vr"));
  EXPECT_EQ(dive.find("subs subs"), std::string::npos);
  EXPECT_NE(dive.find("subs object\n{\n    name \"shade\""), std::string::npos);
}

TEST_F(SceneWritersTest, RenderManMatchesItsGoldenFileWithoutHeader) {
  build_tree();
  // The golden file holds the output for this one combination, so both preferences are set here
  // rather than taken from the user's settings.
  prefs_output_rib_header = 0;
  prefs_rib_textures = 1;
  ASSERT_EQ(write_renderman(path("scene.rib").c_str(), world), 1);
  expect_golden(path("scene.rib"), "scene.rib");
}

// Files that cannot be written: a message, 0, and an earlier file of that
// name untouched; DVS replaces neither of its files unless both are written.
TEST_F(SceneWritersTest, UnwritableFilesKeepEarlierOnes) {
  // The scene needs something to write: write_md2 also returns 0 for a model without surfaces, and
  // that refusal would hide the one tested here.
  add_cube();
  // DVS has the same signature but is left out of the table, as its pair of files needs the
  // separate check below.
  int (*writers[])(const char *, QBObject *) = {write_md2, write_dive, write_massive, write_POV, write_renderman};
  std::string bad = path("no/such/folder/x");
  for (auto write : writers) {
    std::string messages;
    testing::internal::CaptureStderr();
    EXPECT_EQ(write(bad.c_str(), world), 0);
    messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("no/such/folder/x"), std::string::npos) << messages;
  }
  write_bytes(path("pair.dvs.vmf"), "earlier");
  std::filesystem::create_directories(path("pair.dvs.vgf"));  // cannot be replaced by a file
  testing::internal::CaptureStderr();
  EXPECT_EQ(write_dvs(path("pair.dvs").c_str(), world), 0);
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("pair.dvs.vgf"), std::string::npos) << messages;
  EXPECT_EQ(read_bytes(path("pair.dvs.vmf")), "earlier");
  EXPECT_TRUE(std::filesystem::is_directory(path("pair.dvs.vgf")));
  // Looks for a name that continues after ".vmf.", as a temporary file beside the target would.
  // The real pair.dvs.vmf ends at "vmf" and does not match.
  for (auto &entry : std::filesystem::directory_iterator(dir))
    EXPECT_EQ(entry.path().filename().string().find(".vmf."), std::string::npos) << "a temporary file was left";
}

// ---------------------------------------------------------------- RenderMan

// Words of a RIB file: quoted strings, brackets and plain words.
std::vector<std::string> rib_tokens(const std::string &text) {
  // Comments are dropped and quotes stay part of a string, so the parameter \"P\" differs from a
  // bare word P. Brackets stand alone even without blanks: \"P\" [0 1 2] gives six tokens.
  std::vector<std::string> out;
  for (size_t i = 0; i < text.size();) {
    char c = text[i];
    if (c == '#') {
      while (i < text.size() && text[i] != '\n') i++;
    } else if (std::isspace((unsigned char)c)) {
      i++;
    } else if (c == '[' || c == ']') {
      out.push_back(std::string(1, c));
      i++;
    } else if (c == '"') {
      // A string ends at the next quote, as backslash escapes are not interpreted. Without a
      // closing quote, i moves to the end of the text and the loop stops.
      size_t end = text.find('"', i + 1);
      out.push_back(text.substr(i, end - i + 1));
      i = end == std::string::npos ? text.size() : end + 1;
    } else {
      size_t start = i;
      while (i < text.size() && !std::isspace((unsigned char)text[i]) && text[i] != '[' && text[i] != ']') i++;
      out.push_back(text.substr(start, i - start));
    }
  }
  return out;
}

TEST_F(SceneWritersTest, RenderManBlocksBalanceAndPolygonsCarryWholeArrays) {
  build_tree();
  QBObject *big = create_regular_sphere();
  object_add_child(world, big);
  object_calc_normals_force(world);
  for (int header : {0, 1}) {
    SCOPED_TRACE(header);
    prefs_output_rib_header = header;
    prefs_rib_textures = 1;
    ASSERT_EQ(write_renderman(path("t.rib").c_str(), world), 1);
    std::vector<std::string> t = rib_tokens(read_bytes(path("t.rib")));
    // depth and worlds count blocks still open, while polygons only grows. Both open counts must
    // be back at 0 when the tokens run out.
    int depth = 0, worlds = 0, polygons = 0;
    for (size_t i = 0; i < t.size(); i++) {
      if (t[i] == "TransformBegin") depth++;
      // The value before the decrement is tested, so an End without its Begin fails right here and
      // cannot be balanced by a later Begin.
      if (t[i] == "TransformEnd") ASSERT_GT(depth--, 0);
      if (t[i] == "WorldBegin") worlds++;
      if (t[i] == "WorldEnd") EXPECT_EQ(worlds--, 1);
      if (t[i] != "Polygon") continue;
      polygons++;
      std::map<std::string, size_t> counts;
      size_t j = i + 1;
      // Each parameter is a quoted name, "[", its values and "]"; the first token without a
      // leading quote ends the list. With j at the name, the values lie from j + 2 up to k, so the
      // count is k - (j + 2).
      while (j < t.size() && t[j].size() && t[j][0] == '"') {
        std::string name = t[j];
        ASSERT_EQ(t[j + 1], "[");
        size_t k = j + 2;
        while (k < t.size() && t[k] != "]") k++;
        counts[name] = k - (j + 2);
        j = k + 1;
      }
      // Looking up a missing \"P\" yields 0, which passes here but fails the check for three
      // corners below. A quad must have 12 numbers in \"P\", 12 in \"N\" and, if present, 8 in
      // \"st\".
      ASSERT_EQ(counts["\"P\""] % 3, 0u);
      size_t n = counts["\"P\""] / 3;
      EXPECT_GE(n, 3u);
      EXPECT_EQ(counts["\"N\""], 3 * n);
      // Texture coordinates are optional: count() tests for them without adding an entry, and a
      // missing array is treated as having the right size.
      EXPECT_EQ(counts.count("\"st\"") ? counts["\"st\""] : 2 * n, 2 * n);
    }
    EXPECT_EQ(depth, 0);
    EXPECT_EQ(worlds, 0);
    // base: the quad and the triangle (lines skipped); kid, shade; and
    // every polygon of the sphere.
    EXPECT_GE(polygons, 4 + big->geom.numsurface);
  }
}

// ---------------------------------------------------------------- POV-Ray

bool have_povray() { return run_command("command -v povray").status == 0; }

// Renders the scene with povray; the number of colours in the picture.
int render_colours(const std::string &dir, const std::string &scene, std::string *log) {
  // Changes into the folder first, so the scene and out.png are relative names; -D keeps povray
  // from opening a window. Returns -1 if either povray or identify fails, and the log receives
  // povray's output in both cases.
  CommandResult r = run_command("cd " + shell_quote(dir) + " && povray +W64 +H64 -D +I" + shell_quote(scene) +
                                " +Oout.png");
  *log = r.output;
  if (r.status != 0) return -1;
  CommandResult k = run_command("identify -format %k " + shell_quote(dir + "/out.png"));
  return k.status == 0 ? std::atoi(k.output.c_str()) : -1;
}

TEST_F(SceneWritersTest, PovrayRendersCubeSphereAndTexturedMesh) {
  if (!have_povray()) GTEST_SKIP() << "povray is not installed";
  QBObject *cube = add_cube();
  QBObject *sphere = create_regular_sphere();
  object_set_surface_shading(sphere, 1);
  // The sphere spans 1 on each axis, so the shift puts it at x 0.7 to 1.7, beside the cube at -0.5
  // to 0.5 and the textured square at -2 to -1. The vertices are moved directly, before the
  // normals are computed.
  Point3 shift{1.2f, 0, 0};
  for (listitem *l = sphere->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    v->x += shift.x;
  }
  object_add_child(world, sphere);
  QBObject *textured = add_triangles(world, "textured", {-2, 0, 0, -1, 0, 0, -1, 1, 0, -2, 0, 0, -1, 1, 0, -2, 1, 0});
  int id = load_texture("skin.png");
  ASSERT_GE(id, 0);
  object_texture_set(textured, id);
  object_calc_normals_force(world);
  (void)cube;
  ASSERT_EQ(write_POV(path("scene.pov").c_str(), world), 1);
  std::string pov = read_bytes(path("scene.pov"));
  EXPECT_NE(pov.find("smooth_triangle"), std::string::npos);
  EXPECT_NE(pov.find("mesh2 {"), std::string::npos);
  EXPECT_NE(pov.find("image_map { png \"" + texture_file + "\""), std::string::npos) << pov.substr(0, 400);
  std::string log;
  int colours = render_colours(dir.string(), "scene.pov", &log);
  // A picture of a single colour would mean that nothing but background was drawn. The -1 of a
  // failed run is caught here too, with the log as message.
  EXPECT_GT(colours, 1) << log;
}

TEST_F(SceneWritersTest, PovTextureTypesAndEscapedNames) {
  // The word before the file name follows from the suffix, whatever its capitals: JPG gives jpeg
  // and Tif gives tiff. For bmp or no suffix it stays empty, which leaves two blanks. An unknown
  // suffix is written as it is, and quotes and backslashes in the name get a backslash.
  struct Case {
    const char *file, *written;
  } cases[] = {
      {"plain.bmp", "image_map {  \"@DIR@/plain.bmp\""},
      {"PHOTO.JPG", "image_map { jpeg \"@DIR@/PHOTO.JPG\""},
      {"scan.Tif", "image_map { tiff \"@DIR@/scan.Tif\""},
      {"wall.PNG", "image_map { png \"@DIR@/wall.PNG\""},
      {"noext", "image_map {  \"@DIR@/noext\""},
      {"we\"ird\\name.averyveryveryverylongsuffixname", "image_map { averyveryveryverylongsuffixname \"@DIR@/we\\\"ird\\\\name."},
  };
  QBObject *o = add_triangles(world, "t", {0, 0, 0, 1, 0, 0, 0, 1, 0});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    // Only the table's name of the texture matters here, not its pixels.
    int id = qb_append_texture(new_qbimage(path(c.file).c_str()), 0);
    ASSERT_GE(id, 0);
    object_texture_set(o, id);
    ASSERT_EQ(write_POV(path("t.pov").c_str(), world), 1);
    // This test does not use load_texture, so texture_file is empty and the texture's path keeps
    // its own name behind "@DIR@/".
    std::string text = portable(path("t.pov"));
    EXPECT_NE(text.find(c.written), std::string::npos) << text.substr(text.find("uv_mapping"));
  }
}

TEST_F(SceneWritersTest, PovMaterialsRoughnessAndDegenerateTriangles) {
  material_template_t t;
  qb_material_template_init(&t);
  t.shininess = 128;
  int shiny = qb_palette_append_material(qb_new_material_from_template(&t));
  t.shininess = 0;
  int dull = qb_palette_append_material(qb_new_material_from_template(&t));
  // A degenerate triangle (two equal corners) and a good one.
  add_triangles(world, "flat", {0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0}, shiny);
  object_calc_normals_force(world);
  ASSERT_EQ(write_POV(path("m.pov").c_str(), world), 1);
  std::string text = read_bytes(path("m.pov"));
  EXPECT_NE(text.find("#declare quib_col_" + std::to_string(shiny) + " = "), std::string::npos);
  size_t at = text.find("#declare quib_col_" + std::to_string(shiny) + " = ");
  EXPECT_NE(text.find("roughness 0.005}", at), std::string::npos);
  at = text.find("#declare quib_col_" + std::to_string(dull) + " = ");
  // Takes the first roughness after the dull material's declaration. The twelve characters include
  // the closing brace, so a longer number that starts with 1 would not pass.
  EXPECT_EQ(text.substr(text.find("roughness", at), 12), "roughness 1}");
  size_t union_at = text.find("union {\n\tsmooth_triangle");
  ASSERT_NE(union_at, std::string::npos) << text;
  // The offset of 20 lands inside the word "triangle" of the first match, so that one is not found
  // again. A further "smooth_triangle {" would match as well as a plain "triangle {", so the good
  // triangle must be the last one in the file.
  EXPECT_EQ(text.find("triangle {", union_at + 20), std::string::npos) << "the degenerate triangle is left out";
  EXPECT_NE(text.find("texture { quib_col_" + std::to_string(shiny) + " }"), std::string::npos);
}

// ---------------------------------------------------------------- MD2

struct Md2File {
  // The header is a copy, while bytes keeps the whole file, because the header's offsets count
  // from the start of the file.
  Md2Header h;
  std::string bytes;
  const unsigned char *at(int32_t offset) const { return (const unsigned char *)bytes.data() + offset; }
  // Copies the bytes instead of casting the pointer, as an offset need not be aligned for a float.
  // The file's little-endian numbers are taken as they are, which needs a machine of the same byte
  // order.
  float f32(int32_t offset) const {
    float f;
    std::memcpy(&f, at(offset), 4);
    return f;
  }
};
Md2File read_md2(const std::string &file) {
  Md2File m;
  m.bytes = read_bytes(file);
  std::memcpy(&m.h, m.bytes.data(), sizeof m.h);
  return m;
}

TEST_F(SceneWritersTest, Md2CubeIsEightByteCornersAndTwelveTriangles) {
  prefs_md2_swap_yz = 0;
  QBObject *cube = add_cube();
  (void)cube;
  ASSERT_EQ(write_md2(path("cube.md2").c_str(), world), 1);
  Md2File m = read_md2(path("cube.md2"));
  EXPECT_EQ(std::string(m.bytes, 0, 4), "IDP2");
  EXPECT_EQ(m.h.version, 8);
  EXPECT_EQ(m.h.num_vertices, 8);
  EXPECT_EQ(m.h.num_triangles, 12);
  EXPECT_EQ(m.h.num_skins, 0);
  EXPECT_EQ(m.h.skin_width, 0);
  EXPECT_EQ(m.h.offset_end, (int32_t)m.bytes.size());
  // A frame starts with 12 bytes of scale, 12 of translation and a 16-byte name. Four bytes per
  // vertex follow, three for the position and one for the normal's index: 40 + 32 = 72 for the
  // cube.
  EXPECT_EQ(m.h.frame_size, 40 + 4 * 8);
  for (int k = 0; k < 3; k++) {
    // A coordinate is read back as byte * scale + translation, so byte 0 gives -0.5 and byte 255
    // gives 255 / 255 - 0.5 = 0.5.
    EXPECT_FLOAT_EQ(m.f32(m.h.offset_frames + 4 * k), 1.0f / 255);     // size 1
    EXPECT_FLOAT_EQ(m.f32(m.h.offset_frames + 12 + 4 * k), -0.5f);     // minimum corner
  }
  for (int j = 0; j < 8; j++)
    for (int k = 0; k < 3; k++) {
      // k stops at 2 because the fourth byte of a vertex is its normal's index. Cube corners lie
      // on the bounds of each axis, so their bytes must be the two extremes.
      unsigned char b = *m.at(m.h.offset_frames + 40 + 4 * j + k);
      EXPECT_TRUE(b == 0 || b == 255) << (int)b;
    }
  // Without a texture the pairs are texels of a 256 x 256 skin.
  for (int i = 0; i < m.h.num_tex_coords; i++) {
    int16_t s, t;
    std::memcpy(&s, m.at(m.h.offset_tex_coord + 4 * i), 2);
    std::memcpy(&t, m.at(m.h.offset_tex_coord + 4 * i + 2), 2);
    EXPECT_TRUE(s >= 0 && s <= 255 && t >= 0 && t <= 255);
  }
  // Read back within the quantisation.
  QBObject *back = qb_import_md2(path("cube.md2").c_str());
  ASSERT_NE(back, nullptr);
  EXPECT_EQ(back->geom.numvert, 8);
  EXPECT_EQ(back->geom.numsurface, 12);
  for (listitem *l = back->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    for (float c : {v->x, v->y, v->z}) EXPECT_NEAR(std::fabs(c), 0.5f, 1e-5);
  }
  object_delete(back);
}

TEST_F(SceneWritersTest, Md2SwapYzRoundTrip) {
  add_triangles(world, "t", {1, 2, 3, 4, 2, 3, 1, 6, 9});
  prefs_md2_swap_yz = 1;
  ASSERT_EQ(write_md2(path("s.md2").c_str(), world), 1);
  Md2File m = read_md2(path("s.md2"));
  // File y spans the model's z (3..9), file z the model's y (2..6).
  EXPECT_FLOAT_EQ(m.f32(m.h.offset_frames + 4), 6.0f / 255);
  // Within the frame, bytes 4 and 8 hold the scales of file y and z, and bytes 16 and 20 their
  // translations. The model's y from 2 to 6 therefore becomes a scale of 4 / 255 and a translation
  // of 2 on the file's z.
  EXPECT_FLOAT_EQ(m.f32(m.h.offset_frames + 8), 4.0f / 255);
  EXPECT_FLOAT_EQ(m.f32(m.h.offset_frames + 16), 3.0f);
  EXPECT_FLOAT_EQ(m.f32(m.h.offset_frames + 20), 2.0f);
  QBObject *back = qb_import_md2(path("s.md2").c_str());
  ASSERT_NE(back, nullptr);
  std::vector<Point3> want = {{1, 2, 3}, {4, 2, 3}, {1, 6, 9}};
  for (const Point3 &w : want) {
    bool found = false;
    for (listitem *l = back->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      // The coarsest axis spans 6 units, a step of 6 / 255 or about 0.024, so 0.03 allows for one
      // full step. A model whose y and z were not swapped back would miss by far more.
      if (std::fabs(v->x - w.x) < 0.03f && std::fabs(v->y - w.y) < 0.03f && std::fabs(v->z - w.z) < 0.03f) found = true;
    }
    EXPECT_TRUE(found) << w.x << " " << w.y << " " << w.z;
  }
  object_delete(back);
}

TEST_F(SceneWritersTest, Md2SkinIsTheFirstTexturesBareName) {
  QBObject *a = add_triangles(world, "a", {0, 0, 0, 1, 0, 0, 0, 1, 0});
  QBObject *b = add_triangles(world, "b", {0, 0, 1, 1, 0, 1, 0, 1, 1});
  int first = load_texture("first.png");
  // Copied by hand because load_texture would overwrite texture_file and always uses rgb.png.
  std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/images/grey.png", path("second.png"));
  int second = add_new_texture_opt(path("second.png").c_str(), "second.png");
  ASSERT_GE(first, 0);
  ASSERT_GE(second, 0);
  object_texture_set(a, first);
  object_texture_set(b, second);
  testing::internal::CaptureStdout();
  ASSERT_EQ(write_md2(path("t.md2").c_str(), world), 1);
  std::string console = testing::internal::GetCapturedStdout();
  size_t warn = console.find("multiple textures");
  EXPECT_NE(warn, std::string::npos);
  // Searching from one character past the first hit shows that the warning is printed once for the
  // model.
  EXPECT_EQ(console.find("multiple textures", warn + 1), std::string::npos);
  Md2File m = read_md2(path("t.md2"));
  EXPECT_EQ(m.h.num_skins, 1);
  EXPECT_EQ(std::string((const char *)m.at(m.h.offset_skins)), "first.png");
  int w = 0, h = 0;
  qb_image_get_dim(texture_id_to_image(first), &w, &h, nullptr);
  EXPECT_EQ(m.h.skin_width, w);
  EXPECT_EQ(m.h.skin_height, h);
  // The raw import skips post-processing, so the face count is that of the file: one triangle from
  // each object. There is no skip as for povray, so the test fails where the assimp tool is not
  // installed.
  CommandResult info = run_command("assimp info " + shell_quote(path("t.md2")) + " -r");
  ASSERT_EQ(info.status, 0) << info.output;
  EXPECT_EQ(report_number(info.output, "Faces"), 2);
  EXPECT_NE(info.output.find("first.png"), std::string::npos) << info.output;
}

TEST_F(SceneWritersTest, Md2RefusedModelsLeaveNoFile) {
  // No triangles.
  add_triangles(world, "none", {});
  std::string messages;
  testing::internal::CaptureStderr();
  EXPECT_EQ(write_md2(path("none.md2").c_str(), world), 0);
  messages = testing::internal::GetCapturedStderr();
  EXPECT_FALSE(std::filesystem::exists(path("none.md2")));
  EXPECT_NE(messages.find("no surfaces"), std::string::npos);
  // More distinct vertices than 16-bit indices reach: an earlier file stays.
  write_bytes(path("big.md2"), "earlier");
  QBObject *big = qb_new_object();
  listitem *tail = nullptr;
  // Each triangle brings three vertices of its own, which exceeds the limit by at least 28. Using
  // i as x makes the positions distinct, so merging equal vertices cannot bring the number back
  // under the limit.
  for (int i = 0; i < kMd2MaxIndexed / 3 + 10; i++) {
    Surface *s = new_surface();
    for (int k = 0; k < 3; k++) {
      Vertex *v = new_vertex_set((float)i, k == 1, k == 2);
      // The returned list end goes into the next call, so that appending these many vertices need
      // not walk the list each time.
      tail = qb_object_add_vertex_fast(big, v, tail);
      surface_add_vertex(s, v, 0, 0);
    }
    object_add_surface_head(big, s);
  }
  object_add_child(world, big);
  testing::internal::CaptureStderr();
  EXPECT_EQ(write_md2(path("big.md2").c_str(), world), 0);
  messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("16-bit"), std::string::npos) << messages;
  EXPECT_EQ(read_bytes(path("big.md2")), "earlier");
}

// The import library's tool reads our sphere: its corner positions are ours
// within the quantisation and its normals, from the format's table, point
// outwards like ours within the table's spacing.
TEST_F(SceneWritersTest, Md2SphereReadByTheLibraryAgreesWithOurs) {
  for (int swap : {1, 0}) {
    SCOPED_TRACE(swap);
    prefs_md2_swap_yz = swap;
    QBObject *sphere = create_regular_sphere();
    object_set_surface_shading(sphere, 1);
    object_add_child(world, sphere);
    object_calc_normals_force(world);
    ASSERT_EQ(write_md2(path("sphere.md2").c_str(), world), 1);
    CommandResult r = run_command("assimp export " + shell_quote(path("sphere.md2")) + " " +
                                  shell_quote(path("sphere.json")) + " -fassjson");
    ASSERT_EQ(r.status, 0) << r.output;
    std::string json = read_bytes(path("sphere.json"));
    // Reads the flat array behind the first such key, without parsing the JSON. The leading quote
    // in the search keeps longer keys with the same ending from matching. A missing key gives an
    // empty list, which the size check below catches.
    auto numbers = [&json](const char *key) {
      std::vector<float> out;
      size_t at = json.find(std::string("\"") + key + "\":");
      if (at == std::string::npos) return out;
      const char *p = json.c_str() + json.find('[', at) + 1;
      for (;;) {
        while (*p && std::strchr(", \t\r\n", *p)) p++;
        if (!*p || *p == ']') break;
        char *end;
        out.push_back(std::strtof(p, &end));
        if (end == p) break;
        p = end;
      }
      return out;
    };
    std::vector<float> positions = numbers("vertices"), normals = numbers("normals");
    ASSERT_EQ(positions.size(), normals.size());
    // The library gives each triangle its own three corners, with three coordinates each, so the
    // count is 9 per triangle of the file.
    ASSERT_EQ(positions.size(), 3u * 3 * (size_t)read_md2(path("sphere.md2")).h.num_triangles);
    float step = 1.0f / 255;  // the sphere spans 1 on each axis
    for (size_t i = 0; i < positions.size(); i += 3) {
      // Back to our axes.
      Point3 p{positions[i], positions[i + 1], positions[i + 2]}, n{normals[i], normals[i + 1], normals[i + 2]};
      if (swap) {
        std::swap(p.y, p.z);
        std::swap(n.y, n.z);
      }
      float best = 1e9f;
      for (listitem *l = sphere->geom.vertexlist; l; l = l->next) {
        Vertex *v = (Vertex *)l->data;
        // Takes the largest difference over the three axes and keeps the smallest over the
        // vertices. Quantisation acts on each axis separately, so this distance is bounded by one
        // step; the extra 1 % covers float rounding.
        best = std::fmin(best, std::fmax(std::fabs(v->x - p.x), std::fmax(std::fabs(v->y - p.y), std::fabs(v->z - p.z))));
      }
      EXPECT_LE(best, step * 1.01f);
      float len = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
      if (len < 0.3f) continue;
      // The sphere is centred on the origin, so the direction of p is the outward normal to
      // expect. A cosine of 0.93 allows about 21 degrees between it and the table's entry.
      float cosine = (p.x * n.x + p.y * n.y + p.z * n.z) / len;
      EXPECT_GT(cosine, 0.93f) << "normal " << n.x << " " << n.y << " " << n.z;
    }
    // Each round makes its own sphere; one left in the world would be exported together with the
    // next.
    object_delete(sphere);
  }
}

TEST(Md2NormalTable, UnitVectorsAndNearestEntry) {
  EXPECT_FLOAT_EQ(kMd2Normals[0][0], -0.525731f);
  EXPECT_FLOAT_EQ(kMd2Normals[0][2], 0.850651f);
  for (int i = 0; i < kMd2NormalCount; i++) {
    const float *n = kMd2Normals[i];
    EXPECT_NEAR(n[0] * n[0] + n[1] * n[1] + n[2] * n[2], 1.0f, 1e-5) << i;
    // A unit vector has product 1 with itself and less with a different one, so each entry must
    // find its own index. A duplicate in the table would break this.
    EXPECT_EQ(md2_normal_index(n[0], n[1], n[2], -1), i);
  }
  // A zero vector ties with each entry, and the result is the last index, not the 7 passed as
  // fourth argument.
  EXPECT_EQ(md2_normal_index(0, 0, 0, 7), kMd2NormalCount - 1) << "every product 0: the last entry takes over";
}

}  // namespace
