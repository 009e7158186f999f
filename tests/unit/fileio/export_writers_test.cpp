// The KML, STL and OpenGL source writers: what they write, and outside
// programs reading it (xmllint, admesh, the import library's tool, g++).
#include <cmath>
#include <cstring>
#include <regex>

#include "exchange_fixtures.h"
#include "fileio/exports/kml_export.h"
#include "fileio/exports/opengl_export.h"
#include "fileio/exports/stl_export.h"
#include "quib/material.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/prefs.h"

namespace {

// Each test fills the world with a few small objects, calls a writer and checks the file, either
// against exact text and bytes or by giving it to an outside program. The writers take options
// from global preferences, so these have to be set before the call. This class puts back only the
// STL axis flag; the KML preferences are set by the tests that need them.
class WritersTest : public ExchangeTest {
 protected:
  int saved_stl_swap = 1;
  void SetUp() override {
    ExchangeTest::SetUp();
    saved_stl_swap = prefs_stl_swap_yz;
  }
  void TearDown() override {
    prefs_stl_swap_yz = saved_stl_swap;
    ExchangeTest::TearDown();
  }
  // The KML preferences as the settings dialog adds them (string values).
  static void set_kml_pref(const char *name, const char *value) {
    prefspec *spec = qb_prefs_get_spec(name);
    // The preference may not be registered yet, in which case it is created with an empty string;
    // later calls find it and replace the value.
    if (!spec) {
      const char *empty = "";
      spec = qb_create_and_link_pref(name, PREF_STRING, &empty);
    }
    // In a helper this ends only the helper, not the test that called it.
    ASSERT_NE(spec, nullptr);
    // The slot owns its string, so the old one is released before the pointer is overwritten.
    qb_pref_free_string(*(char **)spec->value);
    *(char **)spec->value = qb_pref_alloc_string(value);
  }
  static int count_of(const std::string &text, const std::string &part) {
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) n++;
    return n;
  }
};

TEST_F(WritersTest, KmlIsWellFormedWithAnyName) {
  // The name mixes markup characters, a control character, two bytes that are not UTF-8 and a
  // valid accented letter. The expected text shows the rule for each: markup is escaped, the
  // control character is dropped, leaving two spaces, each bad byte becomes a question mark, and
  // the letter passes unchanged.
  set_kml_pref("kml_export_name", "Tom & Jerry's <house> \"ok\" \x01 \xff\xfe caf\xc3\xa9");
  set_kml_pref("kml_export_longitude", "10");
  set_kml_pref("kml_export_latitude", "50");
  add_cube();
  add_two_quads_into(world);
  ASSERT_EQ(write_kml(path("out.kml").c_str(), world), 1);
  CommandResult lint = run_command("xmllint --noout " + shell_quote(path("out.kml")));
  EXPECT_EQ(lint.status, 0) << lint.output;
  std::string text = read_bytes(path("out.kml"));
  EXPECT_NE(text.find("<name>Tom &amp; Jerry&apos;s &lt;house&gt; &quot;ok&quot;  ?? caf\xc3\xa9</name>"),
            std::string::npos)
      << text;
  EXPECT_EQ(count_of(text, "<Placemark>"), 6 + 2);
}

TEST_F(WritersTest, KmlPlacesOneDegreePerMetresPerDegree) {
  set_kml_pref("kml_export_name", "");
  set_kml_pref("kml_export_longitude", "7");
  set_kml_pref("kml_export_latitude", "0");
  set_kml_pref("kml_export_altitude", "100");
  set_kml_pref("kml_export_rotation", "0");
  float per_lat, per_lon;
  // The corners below are placed with the same factors, so they lie one degree from the origin and
  // the expected coordinates are round numbers.
  kml_metres_per_degree(0, &per_lat, &per_lon);
  EXPECT_NEAR(per_lat, 110574.3f, 1.0f);
  EXPECT_NEAR(per_lon, 111319.5f, 1.0f);
  QBMaterial *red = qb_new_material_rgb(0xFF0000);
  int col = qb_palette_append_material(red);
  // One triangle with a corner at x = -per_lon, one quad with a corner at
  // z = per_lat.
  add_triangles(world, "tri", {-per_lon, 2, 0, 0, 0, 0, 0, 0, 1}, col);
  QBObject *quads = add_two_quads_into(world);
  Vertex *v = (Vertex *)quads->geom.vertexlist->data;
  v->x = 0, v->y = 0, v->z = per_lat;
  // Leaves a single quad, so the newline count at the end concerns one face.
  object_delete_surface(quads, (Surface *)quads->geom.surfacelist->next->data);
  ASSERT_EQ(write_kml(path("place.kml").c_str(), world), 1);
  std::string text = read_bytes(path("place.kml"));
  // The corner at x = -per_lon lands on longitude 7 + 1 = 8, so positive x points west. Its height
  // of 2 is added to the altitude of 100.
  EXPECT_EQ(count_of(text, "8.0000000000,0.0000000000,102.0000000000\n"), 2);  // a triangle's lines twice
  // Positive z points north: per_lat metres raise the latitude from 0 to 1.
  EXPECT_EQ(count_of(text, "7.0000000000,1.0000000000,100.0000000000\n"), 1);
  // KML writes colours as alpha, blue, green, red, so opaque red is ff0000ff.
  EXPECT_NE(text.find("<color>ff0000ff</color>"), std::string::npos);
  size_t quad = text.rfind("<coordinates>");
  // One newline follows the opening tag and one follows each of the four corners.
  EXPECT_EQ(std::count(text.begin() + (long)quad, text.begin() + (long)text.find("</coordinates>", quad), '\n'),
            1 + 4);
}

TEST_F(WritersTest, StlCornersSwappedNormalsNot) {
  prefs_stl_swap_yz = 1;
  QBObject *o = add_triangles(world, "t", {1, 2, 3, 1, 2, 4, 1, 3, 3});
  // The writers output the stored normals, so these must be computed before the export.
  object_calc_normals_force(world);
  Point3 n = ((Surface *)o->geom.surfacelist->data)->normal;
  ASSERT_EQ(write_stl_ascii(path("a.stl").c_str(), world), 1);
  ASSERT_EQ(write_stl_binary(path("b.stl").c_str(), world), 1);
  std::string text = read_bytes(path("a.stl"));
  EXPECT_EQ(text.rfind("solid stl file generated from Quib\n", 0), 0u);
  // With the swap on, (x, y, z) is written as (x, -z, y): (1, 2, 3) becomes (1, -3, 2).
  EXPECT_NE(text.find("   vertex 1.000000 -3.000000 2.000000\n"), std::string::npos) << text;
  char normal[128];
  std::snprintf(normal, sizeof normal, " facet normal %f %f %f\n", n.x, n.y, n.z);
  EXPECT_NE(text.find(normal), std::string::npos) << text;
  std::string bytes = read_bytes(path("b.stl"));
  // 80 bytes of header and 4 of count, then 50 for the one facet: twelve floats and a 2-byte
  // attribute.
  ASSERT_EQ(bytes.size(), 84u + 50u);
  // Builds the value from little-endian bytes, whatever the host's order. The casts to uint8_t
  // keep a negative char from spreading its sign into the higher bytes.
  auto f32 = [&](size_t at) {
    uint32_t v = (uint8_t)bytes[at] | (uint8_t)bytes[at + 1] << 8 | (uint8_t)bytes[at + 2] << 16 |
                 (uint32_t)(uint8_t)bytes[at + 3] << 24;
    float f;
    std::memcpy(&f, &v, 4);
    return f;
  };
  EXPECT_EQ(f32(84), n.x);
  EXPECT_EQ(f32(88), n.y);
  EXPECT_EQ(f32(92), n.z);
  EXPECT_EQ(f32(96), 1.0f);
  EXPECT_EQ(f32(100), -3.0f);
  EXPECT_EQ(f32(104), 2.0f);
}

TEST_F(WritersTest, BinaryStlHeaderAndCount) {
  add_two_quads_into(world);
  ASSERT_EQ(write_stl_binary(path("q.stl").c_str(), world), 1);
  std::string bytes = read_bytes(path("q.stl"));
  // 15 letters, a zero byte and 64 spaces make up the 80 bytes.
  std::string header = std::string("QUIB Binary STL") + '\0' + std::string(64, ' ');
  EXPECT_EQ(bytes.substr(0, 80), header);
  // Two quads give four triangles. The explicit length keeps the zero bytes of the count.
  EXPECT_EQ(bytes.substr(80, 4), std::string("\x04\0\0\0", 4));
  EXPECT_EQ(bytes.size(), 84u + 4 * 50u);
}

// Outside readers: admesh finds a closed cube of 12 facets in both forms;
// the import library's tool counts the same facets.
TEST_F(WritersTest, OutsideReadersAcceptOurStl) {
  add_cube();
  object_calc_normals_force(world);
  ASSERT_EQ(write_stl_ascii(path("cube_a.stl").c_str(), world), 1);
  ASSERT_EQ(write_stl_binary(path("cube_b.stl").c_str(), world), 1);
  for (const char *name : {"cube_a.stl", "cube_b.stl"}) {
    SCOPED_TRACE(name);
    CommandResult admesh = run_command("admesh " + shell_quote(path(name)));
    ASSERT_EQ(admesh.status, 0) << admesh.output;
    // No disconnected facets means that neighbouring corners match exactly, also after printing as
    // decimals; no backwards edges means that the corner order is consistent over the cube. The
    // patterns allow for the padding of the columns.
    for (const char *line : {"Number of facets +: +12 ", "Total disconnected facets +: +0 ", "Edges fixed +: +0\n",
                             "Backwards edges +: +0\n", "Number of parts +: +1 ", "Volume +: +1\\.0"})
      EXPECT_TRUE(std::regex_search(admesh.output, std::regex(line))) << line << "\n" << admesh.output;
    CommandResult info = run_command("assimp info " + shell_quote(path(name)) + " -r");
    ASSERT_EQ(info.status, 0) << info.output;
    EXPECT_EQ(report_number(info.output, "Faces"), 12);
  }
}

TEST_F(WritersTest, OpenGlSourceCompilesAndSkipsHiddenAndLocked) {
  add_cube("shown");
  QBObject *hidden = add_cube("hidden");
  // The hidden and the locked cube would add 12 triangles each, so the total of 16 below shows
  // that both are left out and that the writer descends into the group.
  hidden->flags &= ~OBJECT_VISIBLE;
  QBObject *locked = add_cube("locked");
  locked->flags |= OBJECT_LOCKED;
  QBObject *group = qb_new_group();
  object_add_child(world, group);
  add_two_quads_into(group);
  object_calc_normals_force(world);
  ASSERT_EQ(write_opengldl(path("model.cxx").c_str(), world), 1);
  std::string text = read_bytes(path("model.cxx"));
  EXPECT_NE(text.find("static Material all_materials[" + std::to_string(qb_get_num_palette()) + "]"),
            std::string::npos);
  EXPECT_EQ(count_of(text, "\n { {"), qb_get_num_palette());
  EXPECT_NE(text.find("Triangle all_triangles[16]"), std::string::npos);  // 12 of the cube, 4 of the quads
  // Parses and checks the types without producing an object file or linking.
  CommandResult cc = run_command("g++ -fsyntax-only -x c++ " + shell_quote(path("model.cxx")));
  EXPECT_EQ(cc.status, 0) << cc.output;
}

TEST_F(WritersTest, UnwritableFilesAreReported) {
  add_cube();
  // The folder does not exist, so opening fails in each writer. Each has to return 0 and report
  // once, which makes four messages.
  std::string bad = path("no/such/folder/x");
  testing::internal::CaptureStderr();
  EXPECT_EQ(write_kml((bad + ".kml").c_str(), world), 0);
  EXPECT_EQ(write_stl_ascii((bad + ".stl").c_str(), world), 0);
  EXPECT_EQ(write_stl_binary((bad + ".stl").c_str(), world), 0);
  EXPECT_EQ(write_opengldl((bad + ".cxx").c_str(), world), 0);
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(count_of(messages, "can't open file"), 4) << messages;
}

}  // namespace
