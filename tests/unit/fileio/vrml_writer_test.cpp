// The VRML 1.0 / Inventor and VRML 2.0 writers: what they write for small
// scenes, safe texts, failures that keep the old file, and outside readers
// (ivcat of Coin for VRML 1.0 and Inventor, tovrmlx3d for all four forms).
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <regex>

#include "exchange_fixtures.h"
#include "quib/material.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/vrml.h"

namespace {

// Each test builds a small scene under the shared world, runs a writer through the base fixture's
// temporary paths, and checks the resulting text by fragments, counts and positions. The writers
// take their options from global preferences, so SetUp saves the four used here and TearDown puts
// them back, which lets a test change one freely. The helpers build cubes of one material and
// three-point lines, and written() joins writing and reading back. A derived fixture builds one
// richer scene and hands the files to outside programs.
class VrmlWriterTest : public ExchangeTest {
 protected:
  // These initial values are placeholders: SetUp overwrites all four before a test body runs.
  int saved_normals = 0, saved_textures = 1, saved_flexsim = 0, saved_desc = 0;
  void SetUp() override {
    ExchangeTest::SetUp();
    saved_normals = prefs_output_vrml_normals;
    saved_textures = prefs_output_vrml_textures;
    saved_flexsim = prefs_vrml1_flexsim_mode;
    saved_desc = prefs_vrml2_use_object_name_as_desc;
  }
  void TearDown() override {
    prefs_output_vrml_normals = saved_normals;
    prefs_output_vrml_textures = saved_textures;
    prefs_vrml1_flexsim_mode = saved_flexsim;
    prefs_vrml2_use_object_name_as_desc = saved_desc;
    ExchangeTest::TearDown();
  }
  // The search resumes one character after each hit, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  static int count_of(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
  }
  // Writes world and returns the file's bytes. The check is an EXPECT because gtest's ASSERT
  // macros cannot be used in a function that returns a value, so after a failed write the read
  // still runs and the caller's text checks fail as well. A second call with the same name
  // replaces the earlier file.
  std::string written(int (*writer)(const char *, QBObject *), const char *name = "out.wrl") {
    EXPECT_EQ(writer(path(name).c_str(), world), 1);
    return read_bytes(path(name));
  }
  // A polygon object of one material whose surfaces are all `material`.
  QBObject *cube_of(const char *name, int material) {
    QBObject *c = add_cube(name);
    object_set_col_index(c, material);
    return c;
  }
  // An L-shaped line through three vertices, added to world. Open and closed versions hold the
  // same three corners and differ only in surface type, so a repeated start index in the output
  // has to come from the writer.
  QBObject *lines_object(const char *name, bool closed) {
    QBObject *o = qb_new_object();
    qb_object_set_name(o, name);
    object_add_child(world, o);
    Point3 pts[3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    Vertex *v[3];
    for (int i = 0; i < 3; i++) v[i] = object_add_new_vertex(o, &pts[i]);
    Surface *s = new_surface();
    for (Vertex *x : v) surface_add_vertex(s, x, 0, 0);
    surface_set_type(s, closed ? SURFACE_CLOSED_LINE : SURFACE_LINE);
    object_add_surface(o, s);
    return o;
  }
};

TEST_F(VrmlWriterTest, CubeOfOneMaterialInVrml1) {
  int red = qb_palette_append_material(qb_new_material_rgb(0xFF0000));
  cube_of("box", red);
  std::string text = written(write_vrml1);
  EXPECT_EQ(count_of(text, "Material {"), 1);
  EXPECT_NE(text.find("diffuseColor [1 0 0]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("MaterialBinding {value PER_FACE_INDEXED }\n"), std::string::npos);
  // One -1 ends the index row of each of the six faces. The count covers the whole file, so a
  // stray normalIndex row or a coordinate printed as -1 would break it too.
  EXPECT_EQ(count_of(text, "-1"), 6);
  // Indices refer to the file's own material list, not to the palette: red is the only material
  // written, so all six faces say 0 whatever its palette position.
  EXPECT_NE(text.find("materialIndex [ 0, 0, 0, 0, 0, 0]\n"), std::string::npos) << text;
  std::smatch points;
  ASSERT_TRUE(std::regex_search(text, points, std::regex("point \\[\n([^\\]]*)\\]")));
  // Eight corners need seven separators, so this also shows that corners are shared between faces
  // and that no comma follows the last point.
  EXPECT_EQ(std::count(points[1].first, points[1].second, ','), 7);
}

TEST_F(VrmlWriterTest, PaletteListsEndInACommaBeforeLaterEntries) {
  int before = qb_get_num_palette();
  int first = qb_palette_append_material(qb_new_material_rgb(0x00FF00));
  qb_palette_append_material(qb_new_material_rgb(0x0000FF));
  qb_palette_append_material(qb_new_material_rgb(0x00FFFF));
  // Appending must return the old palette size; the two later entries then really stand after the
  // one the cube uses.
  ASSERT_EQ(first, before);
  cube_of("box", first);
  std::string text = written(write_vrml1);
  // Blue and cyan are unused and left out, but green still gets its comma because it is not the
  // palette's last entry. In the one-material test above red is last, and its list closes without
  // one.
  EXPECT_NE(text.find("diffuseColor [0 1 0,]\n"), std::string::npos) << text;
  EXPECT_NE(text.find("transparency [0,]\n"), std::string::npos) << text;
}

TEST_F(VrmlWriterTest, LinesGetALineSetAndClosedLinesRepeatTheirStart) {
  lines_object("open", false);
  lines_object("closed", true);
  std::string text = written(write_inventor);
  // rfind with position 0 can only match at the very start, so this is a "starts with" test.
  EXPECT_EQ(text.rfind("#Inventor V2.1 ascii\n\n", 0), 0u);
  EXPECT_EQ(count_of(text, "IndexedLineSet {"), 2);
  EXPECT_EQ(count_of(text, "IndexedFaceSet {"), 0);
  EXPECT_EQ(count_of(text, "shapeType"), 0);
  EXPECT_NE(text.find("coordIndex [ 0, 1, 2, -1]"), std::string::npos) << text;
  // The closing segment is made by naming the first corner again: 0, 1, 2, then 0, then the -1
  // that ends the line.
  EXPECT_NE(text.find("coordIndex [ 0, 1, 2, 0, -1]"), std::string::npos) << text;
}

TEST_F(VrmlWriterTest, UrlsAndNamesAreQuotedSafely) {
  QBObject *box = add_cube("a\nname \"quoted\" \\ here");
  object_set_url(box, "http://x/\"y\"\\z");
  std::string text = written(write_vrml1);
  // The name goes into a # comment, which ends at the line break. The newline must therefore
  // become a space, or the rest of the name would be read as scene content; quotes and backslashes
  // can stay as they are.
  EXPECT_NE(text.find("\n# Object a name \"quoted\" \\ here\n"), std::string::npos) << text;
  // The URL sits inside a quoted string, so each quote and backslash in it gets a backslash in
  // front; a bare quote would end the string early.
  EXPECT_NE(text.find("WWWAnchor { name \"http://x/\\\"y\\\"\\\\z\" description \"\"  map NONE\n"),
            std::string::npos)
      << text;
  // The anchor closes after the object's Separator.
  EXPECT_NE(text.find("}\n}\n}\n"), std::string::npos);
  std::string two = written(write_vrml2, "two.wrl");
  EXPECT_NE(two.find("Anchor { url \"http://x/\\\"y\\\"\\\\z\"  children [\n"), std::string::npos) << two;
  // Here the name is written as a quoted string even within the comment, so it gets both
  // treatments: newline to space, and escapes for quotes and backslashes.
  EXPECT_NE(two.find("# Object \"a name \\\"quoted\\\" \\\\ here\" \n"), std::string::npos) << two;
  EXPECT_NE(two.find("]}\n"), std::string::npos);
}

TEST_F(VrmlWriterTest, Vrml2SharedMaterialOrSurfaceColours) {
  int red = qb_palette_append_material(qb_new_material_rgb(0xFF0000));
  int blue = qb_palette_append_material(qb_new_material_rgb(0x0000FF));
  cube_of("one", red);
  std::string text = written(write_vrml2);
  EXPECT_EQ(text.rfind("#VRML V2.0 utf8\n\nGroup {\nchildren [\n", 0), 0u) << text;
  EXPECT_NE(text.find(" material Material {\n  diffuseColor 1 0 0\n"), std::string::npos) << text;
  EXPECT_EQ(count_of(text, "Shape {"), 1);
  EXPECT_EQ(count_of(text, "colorPerVertex"), 0);
  EXPECT_EQ(count_of(text, "-1"), 6);

  QBObject *two = cube_of("two", red);
  // Only the first face turns blue, which is enough to make the object's surfaces differ in
  // material.
  surface_set_col((Surface *)two->geom.surfacelist->data, blue);
  text = written(write_vrml2);
  // With mixed surfaces the Material node stays empty and the colours are given per face instead,
  // hence colorPerVertex FALSE. It occurs once because the all-red cube in the same file keeps its
  // shared Material.
  EXPECT_NE(text.find(" material Material {  }\n"), std::string::npos) << text;
  EXPECT_EQ(count_of(text, "colorPerVertex FALSE\n"), 1);
}

TEST_F(VrmlWriterTest, Vrml2LineShapeComesFirst) {
  QBObject *o = add_cube("mixed");
  Surface *line = new_surface();
  // The line borrows two of the cube's own vertices, so one object holds both faces and a line and
  // has to be written as two shapes.
  surface_add_vertex(line, (Vertex *)o->geom.vertexlist->data, 0, 0);
  surface_add_vertex(line, (Vertex *)o->geom.vertexlist->next->data, 0, 0);
  surface_set_type(line, SURFACE_LINE);
  object_add_surface(o, line);
  std::string text = written(write_vrml2);
  size_t lines = text.find("geometry IndexedLineSet"), faces = text.find("geometry IndexedFaceSet");
  // Both must be found before the positions are compared: a missing face set gives npos, the
  // largest value, and the order check would pass.
  ASSERT_NE(lines, std::string::npos);
  ASSERT_NE(faces, std::string::npos);
  EXPECT_LT(lines, faces);
}

TEST_F(VrmlWriterTest, ProtosWithUniqueValidNamesAndOneRootNode) {
  add_cube("A");
  add_cube("A");
  QBObject *group = (QBObject *)qb_new_group();
  // Not a valid VRML name: the leading digit gets an underscore in front, and the space, the dot
  // and both braces each become one, giving _2_bad_name__.
  qb_object_set_name(group, "2 bad.name{}");
  object_add_child(world, group);
  QBObject *inner = create_regular_cube();
  object_add_child(group, inner);
  QBObject *inner2 = create_regular_cube();
  object_add_child(group, inner2);
  // Shape is itself a VRML 2.0 node type, so a prototype must not take that name; it is written as
  // Shape_1.
  add_cube("Shape");
  QBObject *lamp = new_object(OBJECT_TYPE_LIGHT);
  qb_object_set_name(lamp, "lamp");
  lamp->loc = {1, 2, 3};
  object_add_child(world, lamp);
  scan_lights();
  std::string file = path("protos.wrl");
  ASSERT_EQ(write_vrml2_proto(file.c_str(), world), 1);
  std::string text = read_bytes(file);
  // The head lists only world's direct polygon children, in order: the second A becomes A_2, the
  // two cubes inside the group get no prototype of their own, and the lamp is absent. Each line
  // carries the full file path, so the text is assembled at run time.
  std::string expected_head = "#VRML V2.0 utf8\n\n#EXTERNPROTO A [] \"" + file + "#A\"\n#EXTERNPROTO A_2 [] \"" + file +
                              "#A_2\"\n#EXTERNPROTO _2_bad_name__ [] \"" + file +
                              "#_2_bad_name__\"\n#EXTERNPROTO Shape_1 [] \"" + file +
                              "#Shape_1\"\n#Group { children [ A {} A_2 {} _2_bad_name__ {} Shape_1 {} ]}\n\n";
  EXPECT_EQ(text.substr(0, expected_head.size()), expected_head);
  // The light stands between the comments and the first PROTO.
  size_t light = text.find("# Light lamp\nTransform {\n\ttranslation 1 2 3\n");
  ASSERT_NE(light, std::string::npos) << text;
  // The opening brace in the search text matters: the EXTERNPROTO comment also contains "PROTO A
  // []", but is followed by a quote.
  EXPECT_LT(light, text.find("PROTO A [] {"));
  // A body of several root nodes is one Group; a single Shape stays alone.
  EXPECT_NE(text.find("PROTO _2_bad_name__ [] {\nGroup { children [\n"), std::string::npos) << text;
  EXPECT_NE(text.find("PROTO A [] {\n\n# Object \"A\" \nShape {"), std::string::npos) << text;
  // The lamp leaves world before it is deleted, and the lights are scanned again last, when the
  // scene no longer holds it.
  object_remove_child_nocleanup(world, lamp);
  object_delete(lamp);
  scan_lights();
}

TEST_F(VrmlWriterTest, TextureTransformOnlyWhenNeeded) {
  std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/images/grey.png", path("grey.png"));
  QBObject *o = add_cube("tex");
  if (qb_get_num_textures() > 255) GTEST_SKIP() << "texture table full";
  // The image is searched for relative to the model file's path, so the copy beside out.wrl is
  // found by its bare name.
  ASSERT_EQ(search_and_set_texture(o, path("out.wrl").c_str(), "grey.png"), 1);
  std::string text = written(write_vrml2);
  // With default mapping the TextureTransform node is still written but has no fields; only values
  // that differ from the defaults, such as the repeat set below, add lines.
  EXPECT_NE(text.find("texture ImageTexture { url \"grey.png\" }\ntextureTransform TextureTransform {\n}\n"),
            std::string::npos)
      << text;
  object_set_texture_repeat(o, 2, 3);
  text = written(write_vrml2);
  EXPECT_NE(text.find("  scale 2.000000 3.000000\n"), std::string::npos) << text;
  EXPECT_EQ(count_of(text, "translation"), 0);
  // Switching textures off must drop the coordinates along with the image.
  prefs_output_vrml_textures = 0;
  text = written(write_vrml2);
  EXPECT_EQ(count_of(text, "ImageTexture"), 0);
  EXPECT_EQ(count_of(text, "texCoord"), 0);
}

TEST_F(VrmlWriterTest, NormalsAndFlexsimOrdering) {
  prefs_output_vrml_normals = 1;
  cube_of("zero", 0);
  cube_of("one", 1);
  std::string text = written(write_vrml1);
  EXPECT_EQ(count_of(text, "NormalBinding { value PER_VERTEX_INDEXED }"), 2);
  // Normals are numbered per face corner, not per shared vertex: face k uses 4k to 4k+3, so the
  // second row starts at 4 although the cube has only eight corners.
  EXPECT_EQ(count_of(text, "normalIndex [ 0, 1, 2, 3, -1,\n4, 5, 6, 7, -1,"), 2) << text;
  prefs_vrml1_flexsim_mode = 1;
  text = written(write_vrml1);
  // The material-0 object first, then the palette, then the other object.
  size_t zero = text.find("# Object zero"), palette = text.find("Material {"), one = text.find("# Object one");
  // As npos is larger than any position, a missing palette would pass the next comparison
  // unnoticed.
  ASSERT_NE(palette, std::string::npos);
  EXPECT_LT(zero, palette);
  EXPECT_LT(palette, one);
  // Only the object after the palette has material indices; the material-0 object is written
  // before any palette exists to refer to.
  EXPECT_EQ(count_of(text, "materialIndex"), 1);
  EXPECT_EQ(count_of(text, "Texture2 { filename \"\" }"), 1);
}

// A failed write keeps the old file and says so.
TEST_F(VrmlWriterTest, FailuresKeepTheOldFile) {
  add_cube();
  for (auto writer : {write_vrml1, write_inventor, write_vrml2, write_vrml2_proto}) {
    std::string missing = path("no/such/dir/out.wrl");
    std::string messages;
    // gtest allows one stderr capture at a time, so each writer's capture is fetched before the
    // next begins.
    testing::internal::CaptureStderr();
    EXPECT_EQ(writer(missing.c_str(), world), 0);
    messages = testing::internal::GetCapturedStderr();
    EXPECT_NE(messages.find("no/such/dir/out.wrl"), std::string::npos) << messages;
  }
  if (std::filesystem::exists("/dev/full")) {
    // A folder that takes the temporary file but whose rename fails: the
    // target is a non-empty folder.
    std::filesystem::create_directories(path("taken.wrl/inside"));
    testing::internal::CaptureStderr();
    EXPECT_EQ(write_vrml1(path("taken.wrl").c_str(), world), 0);
    testing::internal::GetCapturedStderr();
    EXPECT_TRUE(std::filesystem::is_directory(path("taken.wrl/inside")));
    // The trailing dot keeps the folder taken.wrl itself from matching; only names that extend it,
    // as the temporary file's does, are reported.
    for (auto &e : std::filesystem::directory_iterator(path("")))
      EXPECT_EQ(e.path().filename().string().find("taken.wrl."), std::string::npos) << "temporary file left";
  }
}

TEST_F(VrmlWriterTest, OutputPaletteToAStream) {
  int red = qb_palette_append_material(qb_new_material_rgb(0xFF0000));
  cube_of("box", red);
  FILE *f = std::fopen(path("palette.txt").c_str(), "w");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(output_vrml_palette(f, world), 1);
  // Closing flushes the buffered output, which has to happen before the file is read back.
  std::fclose(f);
  std::string text = read_bytes(path("palette.txt"));
  EXPECT_EQ(text.rfind("Material {\ndiffuseColor [1 0 0]\n", 0), 0u) << text;
  // Writing the palette also stores each used material's place in the file's list on the material;
  // red is the first one written, so it gets 0.
  EXPECT_EQ(qb_material_get_index(qb_palette_get_material(red)), 0);
}

// Outside readers. ivcat (Coin) reads VRML 1.0 and Inventor; tovrmlx3d
// reads VRML 1.0, VRML 2.0 and the prototypes (of Inventor it knows only
// version 1.0). A scene with two materials,
// a texture, lines and a hierarchy, normals on.
class VrmlPeers : public VrmlWriterTest {
 protected:
  // Gathers the cases a reader may stumble over into one scene. It leaves the normals preference
  // on, which TearDown resets.
  void build_scene() {
    int red = qb_palette_append_material(qb_new_material_rgb(0xFF0000));
    int blue = qb_palette_append_material(qb_new_material_rgb(0x0000FF));
    QBObject *group = (QBObject *)qb_new_group();
    qb_object_set_name(group, "group");
    object_add_child(world, group);
    QBObject *c = cube_of("cube", red);
    surface_set_col((Surface *)c->geom.surfacelist->data, blue);
    // cube_of has already put the cube into world, so it is detached before the group takes it as
    // a child.
    object_remove_child_nocleanup(world, c);
    object_add_child(group, c);
    lines_object("open", false);
    lines_object("closed", true);
    QBObject *t = add_cube("textured");
    object_set_url(t, "http://example.invalid/page");
    std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/images/grey.png", path("grey.png"));
    if (qb_get_num_textures() <= 255) search_and_set_texture(t, path("x.wrl").c_str(), "grey.png");
    // Computed after all geometry is in place, so that the normals written later belong to the
    // final surfaces.
    object_calc_normals_force(world);
    prefs_output_vrml_normals = 1;
    // An unused last palette entry: the Material lists end in a comma.
    qb_palette_append_material(qb_new_material_rgb(0x123456));
  }
};

TEST_F(VrmlPeers, IvcatReadsVrml1AndInventor) {
  if (run_command("command -v ivcat").status != 0) GTEST_SKIP() << "ivcat (inventor-clients) missing";
  build_scene();
  for (auto writer : {write_vrml1, write_inventor}) {
    std::string file = path(writer == write_vrml1 ? "v1.wrl" : "iv.iv");
    ASSERT_EQ(writer(file.c_str(), world), 1);
    // Makes sure the list ending in a comma is really in the file; otherwise the reader's approval
    // would say nothing about that case.
    EXPECT_NE(read_bytes(file).find(",]\n"), std::string::npos);
    std::string err = path("ivcat.err");
    CommandResult r = run_command("ivcat -o /dev/null " + shell_quote(file) + " 2>" + shell_quote(err));
    EXPECT_EQ(r.status, 0) << r.output;
    // A reader can complain and still exit with 0, so its error output has to be empty as well.
    EXPECT_EQ(read_bytes(err), "") << file;
  }
}

TEST_F(VrmlPeers, Tovrmlx3dReadsVrmlFormsWithoutWarnings) {
  if (run_command("command -v tovrmlx3d").status != 0) GTEST_SKIP() << "tovrmlx3d (view3dscene) missing";
  build_scene();
  // Inventor is left out because this reader does not know the version written here.
  struct {
    int (*writer)(const char *, QBObject *);
    const char *name;
  } forms[] = {{write_vrml1, "v1.wrl"}, {write_vrml2, "v2.wrl"}, {write_vrml2_proto, "proto.wrl"}};
  for (const auto &f : forms) {
    SCOPED_TRACE(f.name);
    std::string file = path(f.name);
    ASSERT_EQ(f.writer(file.c_str(), world), 1);
    std::string err = path("tovrmlx3d.err");
    CommandResult r = run_command("tovrmlx3d " + shell_quote(file) + " >/dev/null 2>" + shell_quote(err));
    EXPECT_EQ(r.status, 0) << r.output << read_bytes(err);
    EXPECT_EQ(read_bytes(err), "");
  }
}

// Random scenes (exchange_fixtures.h) written as VRML 1.0 and read back by
// our reader: the same surfaces at the same places. More scenes with
// QUIB_VRML_SEEDS.
TEST_F(VrmlWriterTest, RandomScenesReadBackWithTheSameSurfaces) {
  // For each scene the callback writes world, hands the text back through the pointer and returns
  // the importer's result, while the helper does the comparing. The same file name is reused each
  // time.
  expect_random_scenes_read_back(world, "QUIB_VRML_SEEDS", 10, [&](std::string *text) {
    *text = written(write_vrml1, "random.wrl");
    return qb_import_vrml(path("random.wrl").c_str());
  });
}

}  // namespace
