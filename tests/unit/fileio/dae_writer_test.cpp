// The COLLADA exporter: the document's materials, images, geometries and
// nodes for small scenes, checked in the text, against the 1.4.1 schema
// (xmllint, offline) and by the import library's own tool, whose meshes,
// faces and bounding box must be the scene's.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>

#include "dae_writer.h"
#include "exchange_fixtures.h"
#include "fileio/collada/dae_reader.h"
#include "quib/texture.h"

namespace {

const char *SCHEMA = "/usr/lib/opencollada/collada_schema_1_4_1.xsd";

// A stand-in for the W3C schema of the xml: attributes that the COLLADA
// schema imports from the network, and a catalog pointing xmllint to it.
void write_offline_catalog(const std::filesystem::path &dir) {
  std::ofstream(dir / "xml.xsd")
      << "<?xml version=\"1.0\"?>\n"
         "<xs:schema xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
         "targetNamespace=\"http://www.w3.org/XML/1998/namespace\" xml:lang=\"en\">\n"
         "<xs:attribute name=\"base\" type=\"xs:anyURI\"/>\n"
         "<xs:attribute name=\"lang\" type=\"xs:language\"/>\n"
         "<xs:attribute name=\"space\"><xs:simpleType><xs:restriction base=\"xs:NCName\">"
         "<xs:enumeration value=\"default\"/><xs:enumeration value=\"preserve\"/>"
         "</xs:restriction></xs:simpleType></xs:attribute>\n"
         "</xs:schema>\n";
  std::string stub = "file://" + (dir / "xml.xsd").string();
  std::ofstream(dir / "catalog.xml")
      << "<?xml version=\"1.0\"?>\n"
         "<catalog xmlns=\"urn:oasis:names:tc:entity:xmlns:xml:catalog\">\n"
         "<system systemId=\"http://www.w3.org/2001/03/xml.xsd\" uri=\"" << stub << "\"/>\n"
         "<uri name=\"http://www.w3.org/2001/03/xml.xsd\" uri=\"" << stub << "\"/>\n"
         "</catalog>\n";
}

class DaeWriter : public ExchangeTest {
 protected:
  void SetUp() override {
    ExchangeTest::SetUp();
    write_offline_catalog(dir);
  }
  std::string write(const std::string &name = "out.dae") {
    std::string file = path(name);
    EXPECT_EQ(dae_export(file.c_str(), world), 1);
    return file;
  }
  static std::string read(const std::string &file) {
    std::ifstream in(file);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // xmllint's verdict: "" when the file is valid, else its report.
  std::string schema_problems(const std::string &file) {
    CommandResult r = run_command("XML_CATALOG_FILES=" + shell_quote(path("catalog.xml")) +
                                  " xmllint --noout --nonet --schema " + SCHEMA + " " + shell_quote(file));
    return r.status == 0 ? "" : r.output;
  }
  // A texture from an image file beside the scene.
  int add_texture() {
    std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/msh/maps/hull.png", dir / "hull map.png");
    testing::internal::CaptureStdout();
    int t = add_new_texture_opt(path("hull map.png").c_str(), nullptr);
    testing::internal::GetCapturedStdout();
    return t;
  }
};

int count_of(const std::string &text, const std::string &what) {
  int n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) n++;
  return n;
}

TEST_F(DaeWriter, UntexturedCubeGivesOneMaterialOneGeometryOnePolylist) {
  QBObject *cube = add_cube("cube");
  object_set_col_index(cube, 2);
  object_calc_normals_force(world);
  std::string text = read(write());
  EXPECT_EQ(count_of(text, "<material id="), 1);
  EXPECT_NE(text.find("<material id=\"qbmat0\""), std::string::npos);
  EXPECT_EQ(text.find("library_images"), std::string::npos);
  EXPECT_EQ(count_of(text, "<geometry id="), 1);
  EXPECT_NE(text.find("<float_array count=\"24\" id=\"ID0-Position-Array\">"), std::string::npos);
  EXPECT_NE(text.find("<float_array count=\"72\" id=\"ID0-Normal-Array\">"), std::string::npos);
  EXPECT_NE(text.find("<float_array count=\"48\" id=\"ID0-TexCoord-Array\">"), std::string::npos);
  EXPECT_NE(text.find("<polylist count=\"6\" material=\"qbmat0\">"), std::string::npos);
  EXPECT_NE(text.find("<vcount>4 4 4 4 4 4 \n</vcount>"), std::string::npos);
  // Dates are real times, never empty.
  EXPECT_TRUE(std::regex_search(text, std::regex("<created>\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ</created>")));
}

TEST_F(DaeWriter, SharedMaterialWithAndWithoutTextureMakesTwoPairs) {
  int t = add_texture();
  QBObject *textured = add_cube("textured");
  QBObject *plain = add_cube("plain");
  object_set_col_index(textured, 3);
  object_set_col_index(plain, 3);
  object_texture_set(textured, t);
  object_calc_normals_force(world);
  std::string text = read(write());
  EXPECT_EQ(count_of(text, "<material id="), 2);
  // Pair 0 is (texture, 3), pair 1 is (none, 3): each object draws with its own.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(text, m, std::regex("<geometry id=\"ID0\" name=\"textured\">[^]*?</geometry>")));
  EXPECT_NE(m.str().find("material=\"qbmat0\""), std::string::npos);
  ASSERT_TRUE(std::regex_search(text, m, std::regex("<geometry id=\"ID1\" name=\"plain\">[^]*?</geometry>")));
  EXPECT_NE(m.str().find("material=\"qbmat1\""), std::string::npos);
  // The image is a file URI of the absolute path, the blank percent-encoded.
  std::string uri = "<init_from>file://" + path("hull%20map.png") + "</init_from>";
  EXPECT_NE(text.find(uri), std::string::npos) << text.substr(0, 2000);
  EXPECT_NE(text.find("<texture texture=\"ID" + std::to_string(t) + "-LibImageSampler\" texcoord=\"TEX0\">"),
            std::string::npos);
}

TEST_F(DaeWriter, GroupNodeHoldsItsObjectsWithoutTranslate) {
  QBObject *a, *b;
  add_group(&a, &b);
  object_calc_normals_force(world);
  std::string text = read(write());
  std::smatch m;
  ASSERT_TRUE(std::regex_search(
      text, m, std::regex("<node id=\"(\\w+)\" name=\"group\">\n(<\\w+)[^]*?</node>\n(<node id=\"ID1inst\")[^]*?</node>\n</node>")));
  EXPECT_EQ(m[2].str(), "<node");  // no translate before the first child
  // A node without geometry has an id of its own, never a geometry node's.
  EXPECT_EQ(count_of(text, "id=\"" + m[1].str() + "\""), 1);
}

TEST_F(DaeWriter, NamesAreEscapedAndMadeXmlNames) {
  QBObject *c = add_cube("a&b <c>");
  (void)c;
  object_calc_normals_force(world);
  std::string text = read(write());
  EXPECT_NE(text.find("name=\"a_b__c_\""), std::string::npos);
  EXPECT_EQ(schema_problems(path("out.dae")), "");
}

TEST_F(DaeWriter, UnwritableFileIsReportedAndGivesZero) {
  add_cube();
  testing::internal::CaptureStderr();
  testing::internal::CaptureStdout();
  int r = dae_export(path("missing/folder/out.dae").c_str(), world);
  std::string said = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  EXPECT_EQ(r, 0);
  EXPECT_NE(said.find("Collada Exporter: can't open file"), std::string::npos) << said;
}

// ------------------------------------------------------------------ peers

TEST_F(DaeWriter, SchemaCheckIsOfflineAndStrict) {
  add_cube("cube");
  object_calc_normals_force(world);
  std::string file = write();
  ASSERT_EQ(schema_problems(file), "");
  // The checker itself must catch what the document must avoid.
  std::string text = read(file);
  std::string empty_date = std::regex_replace(text, std::regex("<created>[^<]*</created>"), "<created></created>");
  std::ofstream(path("date.dae")) << empty_date;
  EXPECT_NE(schema_problems(path("date.dae")), "");
  std::string twice = std::regex_replace(text, std::regex("<node id=\"ID0inst\""), "<node id=\"ID0\"");
  std::ofstream(path("ids.dae")) << twice;
  EXPECT_NE(schema_problems(path("ids.dae")), "");
}

struct AssimpReport {
  long meshes, faces;
  std::string minimum, maximum;
};

AssimpReport assimp_report(const std::string &file) {
  CommandResult r = run_command("assimp info " + shell_quote(file));
  const std::string &o = r.output;
  auto point = [&](const std::string &label) {
    size_t at = o.find(label);
    if (at == std::string::npos) return std::string();
    at = o.find('(', at);
    return o.substr(at, o.find(')', at) - at + 1);
  };
  return {report_number(o, "Meshes"), report_number(o, "Faces"), point("Minimum point"), point("Maximum point")};
}

TEST_F(DaeWriter, SchemaAndImportLibraryAgreeWithTheScene) {
  enum Scene { CUBE, TEXTURED_PAIR, GROUP, EMPTY, NESTED };
  auto build = [&](Scene scene) {
    while (world->children) object_delete((QBObject *)world->children->data);
    if (scene == CUBE) add_cube("cube");
    if (scene == TEXTURED_PAIR) {
      int t = add_texture();
      QBObject *a = add_cube("a"), *b = add_cube("b");
      object_set_col_index(a, 3);
      object_set_col_index(b, 3);
      object_texture_set(a, t);
      Point3 by{3, 0, 0};
      b->translate(&by);
    }
    if (scene == GROUP) {
      QBObject *a, *b;
      add_group(&a, &b);
      Point3 by{0, 2, 0};
      b->translate(&by);
      object_set_col_index(b, 5);  // the library would fold equal meshes into one
    }
    if (scene == NESTED) {
      // A cube whose child cube sits away from it: the child must land at
      // its own place, not offset by its parent's location.
      QBObject *parent = add_cube("parent");
      Point3 p{2, 0, 0};
      parent->translate(&p);
      QBObject *child = create_regular_cube();
      qb_object_set_name(child, "child");
      Point3 c{0, 0, 5};
      child->translate(&c);
      object_set_col_index(child, 5);
      object_add_child(parent, child);
    }
    object_calc_normals_force(world);
  };
  struct Case {
    Scene scene;
    const char *name;
    long meshes, faces;
  } cases[] = {
      // The library splits each quad into two triangles.
      {CUBE, "cube", 1, 12}, {TEXTURED_PAIR, "pair", 2, 24}, {GROUP, "group", 2, 24},
      {EMPTY, "empty", 0, 0}, {NESTED, "nested", 2, 24},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    build(c.scene);
    std::string file = write(std::string(c.name) + ".dae");
    EXPECT_EQ(schema_problems(file), "");
    if (c.meshes == 0) continue;  // the import library refuses a scene without meshes
    AssimpReport r = assimp_report(file);
    EXPECT_EQ(r.meshes, c.meshes);
    EXPECT_EQ(r.faces, c.faces);
    Point3 lo{1e9, 1e9, 1e9}, hi{-1e9, -1e9, -1e9};
    qb_object_find_bound(world, &hi, &lo);
    char want[128];
    std::snprintf(want, sizeof want, "(%f %f %f)", lo.x, lo.y, lo.z);
    EXPECT_EQ(r.minimum, want);
    std::snprintf(want, sizeof want, "(%f %f %f)", hi.x, hi.y, hi.z);
    EXPECT_EQ(r.maximum, want);
  }
}

// Random scenes (exchange_fixtures.h) read back by our own reader: the same
// surfaces at the same places. More scenes with QUIB_DAE_SEEDS.
TEST_F(DaeWriter, RandomScenesReadBackWithTheSameSurfaces) {
  expect_random_scenes_read_back(world, "QUIB_DAE_SEEDS", 10, [&](std::string *text) {
    const std::string file = write("random.dae");
    *text = DaeWriter::read(file);
    return (QBObject *)dae_read_file(file.c_str());
  });
}

}  // namespace
