// The DXF reader: drawings written by ezdxf at test time for each kind of
// entity, files that end early refused whole, the mended cases, and real
// drawings from Debian's test models compared with the import library.
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "fileio/drawings/dxf.h"
#include "plugin_format_fixtures.h"
#include "quib/palette.h"
#include "quib/plugin_formats.h"

namespace {

// Feeds DXF drawings to qb_import_dxf and checks the objects, surfaces, corners and colours of the
// tree it gives, or the console text when it gives none. Each test goes through read, which
// returns the world together with what was printed, and a test that gets a world deletes it at its
// end. Two settings outlive an import, the circle point count and the current colour number, so
// the fixture puts both in a known state before a test and gives the point count back afterwards.
class DxfTest : public ExchangeTest {
 protected:
  // Where the generated drawings lie; tests that write their own text put it here too, as case.dxf
  // and vport.dxf.
  std::string folder;
  // The 60 is only a placeholder: SetUp overwrites it before anything can fail there, so TearDown
  // restores the real preference.
  int saved_points = 60;
  void SetUp() override {
    ExchangeTest::SetUp();
    saved_points = prefs_dxf_circle_points;
    // The importer carries its colour number over to the next import. Without this, a drawing that
    // names no colour would depend on which test ran before it, for example 256 after the colour
    // test.
    dxf_set_current_colour(7);
    std::string why;
    folder = generated_fixtures("dxf/make_dxf.py", &why);
    // A fatal failure here keeps the test body from running, so no test reads from an empty folder
    // name.
    ASSERT_FALSE(folder.empty()) << why;
  }
  void TearDown() override {
    prefs_dxf_circle_points = saved_points;
    ExchangeTest::TearDown();
  }
  // A name starting with a slash is taken as a full path, any other is looked up in the generated
  // folder. The caller owns the returned world, which is null when the import fails.
  QBObject *read(const std::string &name, std::string *console) {
    std::string path = name[0] == '/' ? name : folder + "/" + name;
    return capture_console([&] { return qb_import_dxf(path.c_str()); }, console);
  }
};

// The order is that of the object's list, in which the surface made last stands first. The
// pointers still belong to the object, so they are of no use once its world is deleted.
std::vector<Surface *> surfaces_of(QBObject *o) {
  std::vector<Surface *> out;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) out.push_back((Surface *)l->data);
  return out;
}

// The one object a drawing of model-space entities gives.
QBObject *only_object(QBObject *world) {
  // This is a non-fatal check because the function returns a value, which gtest's ASSERT macros do
  // not allow. With several children the first is still returned, with none null.
  EXPECT_EQ(world->numchildren, 1);
  return world->numchildren ? object_get_kid_at(world, 0) : nullptr;
}

TEST_F(DxfTest, RedLineFromOriginToX) {
  std::string console;
  QBObject *w = read("line_red.dxf", &console);
  ASSERT_NE(w, nullptr) << console;
  EXPECT_EQ(w->type, OBJECT_TYPE_WORLD);
  QBObject *o = only_object(w);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->geom.numvert, 2);
  ASSERT_EQ(o->geom.numsurface, 1);
  Surface *line = surfaces_of(o)[0];
  EXPECT_EQ(line->type, SURFACE_LINE);
  EXPECT_EQ(index_to_rgb(line->col), 0xFF0000);
  std::vector<CornerData> c = corners_of(line);
  EXPECT_TRUE(same_point(c[0].p, Point3{0, 0, 0}) && same_point(c[1].p, Point3{1, 0, 0}));
  object_delete(w);
}

TEST_F(DxfTest, ClosedLightweightPolyline) {
  std::string console;
  QBObject *w = read("lwpolyline.dxf", &console);
  ASSERT_NE(w, nullptr) << console;
  QBObject *o = only_object(w);
  ASSERT_EQ(o->geom.numsurface, 1);
  Surface *line = surfaces_of(o)[0];
  // Four corners are enough for the rectangle: the surface type carries the closing edge, so the
  // first point is not repeated as a fifth.
  EXPECT_EQ(line->type, SURFACE_CLOSED_LINE);
  std::vector<CornerData> c = corners_of(line);
  ASSERT_EQ(c.size(), 4u);
  const Point3 expected[4] = {{0, 0, 0}, {2, 0, 0}, {2, 1, 0}, {0, 1, 0}};
  for (int k = 0; k < 4; k++) EXPECT_TRUE(same_point(c[k].p, expected[k])) << k;
  object_delete(w);
}

TEST_F(DxfTest, ThreeDFacesTriangleAndQuad) {
  struct Case {
    const char *file;
    size_t corners;
    // A quad gets the corners of the unit square, a triangle gets zeros throughout. The triangle's
    // fourth pair is never read, since the loop stops at its three corners.
    float uv[4][2];
  } cases[] = {{"face_triangle.dxf", 3, {{0, 0}, {0, 0}, {0, 0}}},
               {"face_quad.dxf", 4, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.file);
    std::string console;
    QBObject *w = read(k.file, &console);
    ASSERT_NE(w, nullptr) << console;
    QBObject *o = only_object(w);
    ASSERT_EQ(o->geom.numsurface, 1);
    Surface *s = surfaces_of(o)[0];
    EXPECT_EQ(s->type, SURFACE_POLYGON);
    EXPECT_TRUE(s->flags & SURFACE_SMOOTH);
    std::vector<CornerData> c = corners_of(s);
    ASSERT_EQ(c.size(), k.corners);
    EXPECT_EQ(o->geom.numvert, (int)k.corners);
    for (size_t i = 0; i < k.corners; i++) {
      EXPECT_EQ(c[i].u, k.uv[i][0]);
      EXPECT_EQ(c[i].v, k.uv[i][1]);
    }
    object_delete(w);
  }
}

TEST_F(DxfTest, PolyfaceMeshTrianglesShareVertices) {
  std::string console;
  QBObject *w = read("polyface.dxf", &console);
  ASSERT_NE(w, nullptr) << console;
  QBObject *o = only_object(w);
  EXPECT_EQ(o->geom.numsurface, 2);
  // Two triangles have six corners between them, so four vertices mean that two are used by both
  // faces.
  EXPECT_EQ(o->geom.numvert, 4);
  for (Surface *s : surfaces_of(o)) EXPECT_EQ(s->numvert, 3);
  object_delete(w);
}

// A triangle face after a quad face gives no fourth index of its own: it
// stays a triangle.
TEST_F(DxfTest, PolyfaceTriangleAfterAQuad) {
  std::string console;
  QBObject *w = read("polyface_quad_triangle.dxf", &console);
  ASSERT_NE(w, nullptr) << console;
  QBObject *o = only_object(w);
  ASSERT_EQ(o->geom.numsurface, 2);
  std::vector<Surface *> s = surfaces_of(o);
  EXPECT_EQ(s[0]->numvert, 3);  // the last face made comes first
  EXPECT_EQ(s[1]->numvert, 4);
  object_delete(w);
}

TEST_F(DxfTest, BlockInsertedTwice) {
  std::string console;
  QBObject *w = read("insert_twice.dxf", &console);
  ASSERT_NE(w, nullptr) << console;
  // The two placed copies, then the block where it was defined.
  ASSERT_EQ(w->numchildren, 3);
  // Left ends of the one-unit line, in child order: the insertions at 10 and 20, then the
  // definition at 0. The second copy must therefore span 20 to 21.
  const float x0[3] = {10, 20, 0};
  for (int i = 0; i < 3; i++) {
    QBObject *o = object_get_kid_at(w, i);
    EXPECT_STREQ(qb_object_get_name(o), "PEG");
    ASSERT_EQ(o->geom.numvert, 2);
    ASSERT_EQ(o->geom.numsurface, 1);
    // The smaller and larger x are taken because the order of the two vertices in the object is
    // not part of what is tested.
    float lo = std::min(object_get_vertex_at(o, 0)->x, object_get_vertex_at(o, 1)->x);
    float hi = std::max(object_get_vertex_at(o, 0)->x, object_get_vertex_at(o, 1)->x);
    EXPECT_EQ(lo, x0[i]);
    EXPECT_EQ(hi, x0[i] + 1);
    for (int k = 0; k < 2; k++) {
      EXPECT_EQ(object_get_vertex_at(o, k)->y, 0);
      EXPECT_EQ(object_get_vertex_at(o, k)->z, 0);
    }
  }
  object_delete(w);
}

TEST_F(DxfTest, CircleAndArcAreChildren) {
  // Fixes the number of points that the circle is divided into, so that the vertex count below is
  // known.
  prefs_dxf_circle_points = 24;
  std::string console;
  QBObject *w = read("circle.dxf", &console);
  ASSERT_NE(w, nullptr) << console;
  QBObject *o = only_object(w);
  ASSERT_EQ(o->numchildren, 1);
  QBObject *ellipse = object_get_kid_at(o, 0);
  EXPECT_STREQ(qb_object_get_name(ellipse), "ellipse");
  ASSERT_EQ(ellipse->geom.numvert, 24);
  double sx = 0, sy = 0;
  for (listitem *l = ellipse->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    EXPECT_NEAR(std::hypot(v->x - 5, v->y - 6), 2, 1e-5);
    EXPECT_EQ(v->z, 0);
    sx += v->x, sy += v->y;
  }
  // The mean of evenly spread points is the centre. If the start point were repeated as the last
  // of the 24, the mean would move by 2/24, about 0.083, far beyond the tolerance.
  EXPECT_NEAR(sx / 24, 5, 1e-5);
  EXPECT_NEAR(sy / 24, 6, 1e-5);
  object_delete(w);

  w = read("arc.dxf", &console);
  ASSERT_NE(w, nullptr) << console;
  o = only_object(w);
  ASSERT_EQ(o->numchildren, 1);
  EXPECT_STREQ(qb_object_get_name(object_get_kid_at(o, 0)), "arc");
  object_delete(w);
}

TEST_F(DxfTest, FileWithoutEofGivesNothing) {
  // Taken before the failing read, so that the comparison shows whether a refused file left
  // anything behind in the shared state.
  SharedState before = SharedState::now();
  std::string console;
  EXPECT_EQ(read("no_eof.dxf", &console), nullptr);
  EXPECT_NE(console.find("error reading code at line"), std::string::npos) << console;
  EXPECT_NE(console.find("failed to load dxf file"), std::string::npos) << console;
  EXPECT_EQ(before.difference(SharedState::now()), "");
  EXPECT_EQ(read("/no/such/file.dxf", &console), nullptr);
}

// Colour 256 ("by layer") is white; the colour number stays from one entity
// to the next and from one import to the next.
TEST_F(DxfTest, ColourNumbersOutsideTheTableAreWhite) {
  std::string console;
  QBObject *w = read("colour_256.dxf", &console);
  ASSERT_NE(w, nullptr) << console;
  QBObject *o = only_object(w);
  std::vector<Surface *> s = surfaces_of(o);
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(index_to_rgb(s[0]->col), 0xFFFFFF);  // the second line
  EXPECT_EQ(index_to_rgb(s[1]->col), 0xFF0000);
  // The number itself is kept as read; only its translation to RGB falls back to white.
  EXPECT_EQ(dxf_current_colour(), 256);
  object_delete(w);
  EXPECT_EQ(dxf_colour_rgb(8), 0x7F7F7F);
  EXPECT_EQ(dxf_colour_rgb(-1), 0xFFFFFF);
}

TEST_F(DxfTest, EachPolylineIsALineOfItsOwn) {
  std::string console;
  QBObject *w = read("two_polylines.dxf", &console);
  ASSERT_NE(w, nullptr) << console;
  QBObject *o = only_object(w);
  std::vector<Surface *> s = surfaces_of(o);
  ASSERT_EQ(s.size(), 2u);
  // The two-point polyline is the later one, as the list starts with the last made. Points running
  // on from one polyline into the next would change these counts.
  EXPECT_EQ(s[0]->numvert, 2);
  EXPECT_EQ(s[1]->numvert, 3);
  for (Surface *line : s) EXPECT_EQ(line->type, SURFACE_LINE);
  object_delete(w);
}

// Hand-written drawings for what ezdxf does not write.
TEST_F(DxfTest, TextCases) {
  struct Case {
    const char *name, *text;
    int surfaces;  // in the whole tree; -1: no world
    // A piece that must occur in the output; an empty string is found in any output, so it checks
    // nothing.
    const char *console;
  } cases[] = {
      {"face index past the stored points",
       "0\nPOLYLINE\n70\n64\n0\nVERTEX\n10\n0\n20\n0\n30\n0\n70\n192\n0\nVERTEX\n70\n128\n71\n1\n72\n1\n73\n9\n"
       "0\nSEQEND\n0\nEOF\n",
       0, "polyface face names vertex 9 of 1"},
      {"unknown code and comment", "999\nhello\n1234\nx\n0\nLINE\n11\n1\n0\nEOF\n", 1, "Unknown DXF code: 1234"},
      {"value that is no number", "0\nLINE\n10\nabc\n0\nEOF\n", -1, "error reading value at line 4"},
      {"code that is no number", "0\nLINE\nten\n1\n0\nEOF\n", -1, "error reading code at line 3"},
      {"three-point 3DFACE printed, nothing made", "0\n3DFACE\n10\n1\n0\nEOF\n", 0, "1.000000 0.000000 0.000000"},
      {"CR LF line ends", "0\r\nLINE\r\n11\r\n1\r\n0\r\nEOF\r\n", 1, ""},
      {"block named by an attribute inside it is still found",
       "0\nBLOCK\n2\nB\n0\nATTDEF\n2\nTAG\n0\nLINE\n11\n1\n0\nENDBLK\n0\nINSERT\n2\nB\n10\n5\n0\nEOF\n", 2, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string path = folder + "/case.dxf";
    write_bytes(path, c.text);
    std::string console;
    QBObject *w = read(path, &console);
    // Checked before the world, so that the refused drawings have their message tested as well.
    EXPECT_NE(console.find(c.console), std::string::npos) << console;
    if (c.surfaces < 0) {
      EXPECT_EQ(w, nullptr);
      continue;
    }
    ASSERT_NE(w, nullptr) << console;
    // The count covers the whole tree, which is why the block with one line, inserted once, gives
    // 2: the copy and the definition.
    EXPECT_EQ(counts_of(w).surfaces, c.surfaces);
    object_delete(w);
  }
}

// A viewport table record's values (aspect ratio 41, lens length 42) do not
// scale the first insertion.
TEST_F(DxfTest, TableValuesDoNotLeakIntoEntities) {
  std::string text =
      "0\nSECTION\n2\nTABLES\n0\nVPORT\n41\n1.34\n42\n50\n43\n0\n50\n30\n0\nENDSEC\n"
      "0\nBLOCK\n2\nB\n0\nLINE\n11\n1\n0\nENDBLK\n0\nINSERT\n2\nB\n10\n5\n0\nEOF\n";
  std::string path = folder + "/vport.dxf";
  write_bytes(path, text);
  std::string console;
  QBObject *w = read(path, &console);
  ASSERT_NE(w, nullptr) << console;
  ASSERT_EQ(w->numchildren, 2);
  QBObject *copy = object_get_kid_at(w, 0);
  ASSERT_EQ(copy->geom.numvert, 2);
  float hi = std::max(object_get_vertex_at(copy, 0)->x, object_get_vertex_at(copy, 1)->x);
  // The line's far end at 1 is moved by the insertion point 5, giving 6. With the viewport's 1.34
  // taken as the x scale it would be 6.34 even before any rotation.
  EXPECT_EQ(hi, 6);
  object_delete(w);
}

// ---------------------------------------------------------------- real files

// wuson.dxf holds its mesh as a block inserted once: the insertion and the
// block where it was defined each have the mesh's faces.
TEST_F(DxfTest, RealDrawingsHaveTheImportLibrarysFaceCounts) {
  struct Case {
    const char *file;
    int objects;
  } cases[] = {{"wuson.dxf", 2}, {"PinkEggFromLW.dxf", 1}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    std::string path = std::string(ASSIMP_MODELS "DXF/") + c.file;
    // Skipping leaves the whole test, not only this drawing.
    if (!std::filesystem::exists(path)) GTEST_SKIP() << "assimp-testmodels is not installed";
    CommandResult info = run_command("assimp info " + shell_quote(path) + " -r");
    long faces = report_number(info.output, "Faces");
    // Without this, a report with no faces could agree with an import that made none.
    ASSERT_GT(faces, 0) << info.output;
    std::string console;
    QBObject *w = read(path, &console);
    ASSERT_NE(w, nullptr) << console.substr(0, 2000);
    ASSERT_EQ(w->numchildren, c.objects);
    // Each object is compared with the full count, not their sum: for wuson.dxf the sum would be
    // twice the library's number.
    for (int i = 0; i < c.objects; i++) EXPECT_EQ(object_get_kid_at(w, i)->geom.numsurface, faces) << i;
    EXPECT_EQ(tree_inconsistency(w), "");
    object_delete(w);
  }
}

}  // namespace
