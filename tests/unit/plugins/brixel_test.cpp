// The brick-model reader and writer: line types, references placed by their
// matrices, colours, the part library look-up (case, backslashes, missing
// and self-referencing files), multi-part files and their split, the
// colour match of the writer, and export/import round trips.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <set>

#include "brixel_colours.h"
#include "brixel_export.h"
#include "brixel_reader.h"
#include "exchange_fixtures.h"
#include "quib/palette.h"

namespace {

struct RecordingHooks : BrixelHooks {
  std::vector<std::string> messages;
  void message(const std::string &text) override { messages.push_back(text); }
};

class Brixel : public ExchangeTest {
 protected:
  RecordingHooks hooks;
  BrixelPaths paths;

  void SetUp() override {
    ExchangeTest::SetUp();
    ldr_colours_reset();
    paths.library = path("lib");
    paths.mpd_folder = path("plugins/BRIXEL_MPD");
    for (const char *d : {"lib/PARTS/s", "lib/P", "lib/models", "plugins", "model"})
      std::filesystem::create_directories(dir / d);
  }
  void file(const std::string &name, const std::string &text) { std::ofstream(dir / name, std::ios::binary) << text; }
  // Reads a file (named below the scratch folder) with the option digits on.
  QBObject *read(const std::string &name, std::initializer_list<int> on = {}) {
    BrixelOptions o{std::string(30, '0')};
    for (int n : on) o.digits[n] = '1';
    QBObject *w = brixel_read(path(name).c_str(), o, paths, hooks);
    EXPECT_NE(w, nullptr);
    return w;
  }
};

std::vector<QBObject *> polygon_objects(QBObject *o) {
  std::vector<QBObject *> out;
  if (o->type == OBJECT_TYPE_POLY) out.push_back(o);
  for (listitem *k = o->children; k; k = k->next) {
    auto more = polygon_objects((QBObject *)k->data);
    out.insert(out.end(), more.begin(), more.end());
  }
  return out;
}

std::vector<Surface *> surfaces_of(QBObject *o) {
  std::vector<Surface *> out;
  for (QBObject *p : polygon_objects(o))
    for (listitem *l = p->geom.surfacelist; l; l = l->next) out.push_back((Surface *)l->data);
  return out;
}

std::string corners(Surface *s) {
  std::string out;
  for (listitem *c = s->svlist; c; c = c->next) {
    Vertex *v = ((SVertex *)c->data)->vertex;
    char t[80];
    std::snprintf(t, sizeof t, "(%g,%g,%g)", std::round(v->x * 1e4) / 1e4 + 0.0, std::round(v->y * 1e4) / 1e4 + 0.0,
                  std::round(v->z * 1e4) / 1e4 + 0.0);
    out += t;
  }
  return out;
}

// Every polygon as its corners from the smallest one on (winding kept), sorted.
std::vector<std::string> polygons_of(QBObject *world) {
  std::vector<std::string> out;
  for (Surface *s : surfaces_of(world)) {
    if (s->type != SURFACE_POLYGON) continue;
    std::vector<std::string> c;
    for (listitem *l = s->svlist; l; l = l->next) {
      Vertex *v = ((SVertex *)l->data)->vertex;
      char t[80];
      std::snprintf(t, sizeof t, "(%.3f,%.3f,%.3f)", v->x + 0.0, v->y + 0.0, v->z + 0.0);
      c.push_back(t);
    }
    std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
    std::string joined;
    for (auto &x : c) joined += x;
    out.push_back(joined);
  }
  std::sort(out.begin(), out.end());
  return out;
}

const float *diffuse(Surface *s) { return qb_palette_get_material(s->col)->diffuse; }

const char *kIdentity = " 1 0 0 0 1 0 0 0 1 ";

int count_lines(const std::string &text, const std::string &start) {
  int n = 0;
  for (size_t at = 0; at < text.size(); at = text.find('\n', at) + 1) {
    if (text.compare(at, start.size(), start) == 0) n++;
    if (text.find('\n', at) == std::string::npos) break;
  }
  return n;
}

TEST_F(Brixel, RedTriangleInModelCoordinates) {
  file("tri.ldr", "0 a triangle\n3 4 0 0 0 25 0 0 0 25 0\n");
  QBObject *w = read("tri.ldr");
  auto s = surfaces_of(w);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(corners(s[0]), "(0,0,0)(1,0,0)(0,-1,0)");
  EXPECT_TRUE(s[0]->flags & SURFACE_SMOOTH);
  EXPECT_TRUE(s[0]->flags & SURFACE_TWOSIDED);
  EXPECT_NEAR(diffuse(s[0])[0], 0.8, 1e-6);
  EXPECT_EQ(diffuse(s[0])[1], 0);
  EXPECT_EQ(qb_object_get_name(polygon_objects(w)[0]), std::string("tri"));
  object_delete(w);
}

TEST_F(Brixel, BowTieQuadFollowsItsOutline) {
  // Corners 0 1 2 3 cross; the reader puts them in outline order.
  file("q.ldr", "4 1 0 0 0 25 0 0 0 25 0 25 25 0\n");
  QBObject *w = read("q.ldr");
  auto s = surfaces_of(w);
  ASSERT_EQ(s.size(), 1u);
  std::vector<Point3> p;
  for (listitem *c = s[0]->svlist; c; c = c->next) p.push_back(*((SVertex *)c->data)->vertex);
  ASSERT_EQ(p.size(), 4u);
  // In outline order every turn goes the same way.
  for (int i = 0; i < 4; i++) {
    Point3 a = p[i], b = p[(i + 1) % 4], c = p[(i + 2) % 4];
    float turn = (b.x - a.x) * (c.y - b.y) - (b.y - a.y) * (c.x - b.x);
    float first = (p[1].x - p[0].x) * (p[2].y - p[1].y) - (p[1].y - p[0].y) * (p[2].x - p[1].x);
    EXPECT_GT(turn * first, 0) << i;
  }
  object_delete(w);
}

TEST_F(Brixel, ReferencesPlaceByMatrixAndPassTheirColour) {
  // The part's colour-16 triangle draws in the reference's red; the model's
  // own colour-16 triangle afterwards is back to black.
  file("model/part.dat", "3 16 0 0 0 25 0 0 0 25 0\n");
  file("model/m.ldr", "1 4 50 0 0 0 0 1 0 1 0 -1 0 0 part.dat\n3 16 0 0 0 0 25 0 0 0 25\n");
  QBObject *w = read("model/m.ldr");
  auto s = surfaces_of(w);
  ASSERT_EQ(s.size(), 2u);
  // Rotated about y by the matrix, then moved 50 along x: (x,y,z) -> (50+z, y, -x).
  EXPECT_EQ(corners(s[0]), "(2,0,0)(2,0,1)(2,-1,0)");
  EXPECT_NEAR(diffuse(s[0])[0], 0.8, 1e-6);
  EXPECT_NEAR(diffuse(s[1])[0], 34 / 255.0, 1e-6);
  EXPECT_EQ(ldr_colour_material(-1, 0), 0);
  object_delete(w);
}

TEST_F(Brixel, LineTypesAndOptions) {
  const std::string model =
      "2 4 0 0 0 25 0 0\n"
      "5 4 0 0 0 25 0 0 0 25 0 0 0 25\n"
      "3 4 0 0 0 25 0 0 0 25 0\n"
      "4 4 0 0 0 25 0 0 25 25 0 0 25 0\n"
      "3 4 0 0 0\n"            // too few fields
      "0 BUFEXCHG A STORE\n"
      "3 4 9 9 9 25 0 0 0 25 0\n"
      "0 BUFEXCHG A RETRIEVE\n"
      "7 whatever\n";
  file("t.ldr", model);
  struct Case {
    std::initializer_list<int> on;
    int lines, polygons, one_sided;
  } cases[] = {
      {{}, 1, 2, 0},
      {{5}, 0, 2, 0},
      {{15}, 1, 0, 0},
      {{16}, 1, 4, 4},
  };
  for (const Case &c : cases) {
    QBObject *w = read("t.ldr", c.on);
    int lines = 0, polygons = 0, one_sided = 0;
    for (Surface *s : surfaces_of(w)) {
      (s->type == SURFACE_POLYGON ? polygons : lines)++;
      if (s->type == SURFACE_POLYGON && !(s->flags & SURFACE_TWOSIDED)) one_sided++;
    }
    EXPECT_EQ(lines, c.lines);
    EXPECT_EQ(polygons, c.polygons);
    EXPECT_EQ(one_sided, c.one_sided);
    if (c.lines) EXPECT_EQ(surfaces_of(w)[0]->type, SURFACE_LINE);  // lines come first
    object_delete(w);
  }
}

TEST_F(Brixel, PartLibraryLookUp) {
  file("lib/PARTS/s/part.dat", "3 1 0 0 0 25 0 0 0 25 0\n");
  file("lib/P/stud.dat", "3 2 0 0 0 25 0 0 0 25 0\n");
  file("lib/P/stu2.dat", "3 3 0 0 0 25 0 0 0 25 0\n3 3 0 0 0 25 0 0 0 25 0\n");
  file("lib/PARTS/Brick.DAT", "3 5 0 0 0 25 0 0 0 25 0\n");
  file("lib/models/Sub.ldr", "3 8 0 0 0 25 0 0 0 25 0\n");
  file("model/beside.ldr", "3 6 0 0 0 25 0 0 0 25 0\n");
  file("model/optional.dat", "5 4 0 0 0 25 0 0 0 25 0 0 0 25\n");
  file("model/m.ldr", std::string("1 7") + " 0 0 0" + kIdentity + "s\\Part.DAT\n" +
                          "1 7 0 0 0" + kIdentity + "brick.dat\n" +
                          "1 7 0 0 0" + kIdentity + "beside.ldr\n" +
                          "1 7 0 0 0" + kIdentity + "SUB.LDR\n" +
                          "1 7 0 0 0" + kIdentity + "stud.dat\n" +
                          "1 7 0 0 0" + kIdentity + "missing.dat\n" +
                          "1 7 0 0 0" + kIdentity + "missing.dat\n" +
                          "1 7 0 0 0" + kIdentity + "optional.dat\n");
  struct Case {
    std::initializer_list<int> on;
    size_t surfaces;
    size_t objects;
  } cases[] = {
      {{}, 5, 1},       // part, brick, beside, sub, stud
      {{10}, 4, 1},     // studs left out
      {{11}, 6, 1},     // stu2 has two triangles
      {{2}, 5, 5},      // one object per referenced file; the optional-only one goes
  };
  for (const Case &c : cases) {
    hooks.messages.clear();
    QBObject *w = read("model/m.ldr", c.on);
    EXPECT_EQ(surfaces_of(w).size(), c.surfaces);
    // With option 2 the model object itself holds nothing and goes too.
    EXPECT_EQ(polygon_objects(w).size(), c.objects);
    ASSERT_EQ(hooks.messages.size(), 2u) << hooks.messages[0];  // one per reference to the missing file
    EXPECT_EQ(hooks.messages[0], "Can't open file 'missing.dat' for reading");
    object_delete(w);
  }
}

TEST_F(Brixel, RepeatedReferencesFindTheirFileEachTime) {
  // One primitive referenced from the model and from two parts, under two
  // spellings, beside a name that is found nowhere: every reference is
  // placed by its own matrix, and every miss is reported.
  file("lib/P/stud.dat", "3 2 0 0 0 25 0 0 0 25 0\n");
  file("lib/PARTS/a.dat", std::string("1 7 100 0 0") + kIdentity + "stud.dat\n");
  file("lib/PARTS/b.dat", std::string("1 7 0 100 0") + kIdentity + "STUD.DAT\n");
  file("model/m.ldr", std::string("1 7 0 0 0") + kIdentity + "stud.dat\n" +
                          "1 7 0 0 100" + kIdentity + "Stud.dat\n" +
                          "1 7 0 0 0" + kIdentity + "a.dat\n" +
                          "1 7 0 0 0" + kIdentity + "gone.dat\n" +
                          "1 7 0 0 200" + kIdentity + "a.dat\n" +
                          "1 7 0 0 0" + kIdentity + "b.dat\n" +
                          "1 7 0 0 0" + kIdentity + "gone.dat\n");
  QBObject *w = read("model/m.ldr");
  // Each triangle by its first corner: brick units times 0.04, y and z turned.
  std::vector<std::string> first;
  for (Surface *s : surfaces_of(w)) first.push_back(corners(s).substr(0, corners(s).find(')') + 1));
  std::sort(first.begin(), first.end());
  EXPECT_EQ(first, (std::vector<std::string>{"(0,-4,0)", "(0,0,-4)", "(0,0,0)", "(4,0,-8)", "(4,0,0)"}));
  ASSERT_EQ(hooks.messages.size(), 2u);
  for (const std::string &m : hooks.messages) EXPECT_EQ(m, "Can't open file 'gone.dat' for reading");
  object_delete(w);
}

TEST_F(Brixel, ModelThatDrawsNothingGivesAnEmptyWorld) {
  // Its one object is deleted at the end; the world (its only parent) stays.
  file("empty.ldr", "");
  file("comments.ldr", "0 nothing\n5 4 0 0 0 25 0 0 0 25 0 0 0 25\n");
  for (const char *name : {"empty.ldr", "comments.ldr"}) {
    QBObject *w = read(name);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->children, nullptr);
    object_delete(w);
  }
}

TEST_F(Brixel, SelfReferenceIsReportedOnce) {
  file("model/a.ldr", std::string("3 4 0 0 0 25 0 0 0 25 0\n1 16 0 0 0") + kIdentity + "b.ldr\n");
  file("model/b.ldr", std::string("3 1 0 0 0 25 0 0 0 25 0\n1 16 0 0 0") + kIdentity + "a.ldr\n");
  QBObject *w = read("model/a.ldr");
  EXPECT_EQ(surfaces_of(w).size(), 2u);
  ASSERT_EQ(hooks.messages.size(), 1u);
  EXPECT_NE(hooks.messages[0].find("a.ldr"), std::string::npos);
  object_delete(w);
}

TEST_F(Brixel, LongLinesAreReadWhole) {
  // Split after 999 characters, the rest would read as a triangle.
  std::string comment = "0" + std::string(998, ' ');
  file("long.ldr", comment + "3 4 0 0 0 25 0 0 0 25 0\n3 600 0 0 0 25 0 0 0 25 0\n");
  QBObject *w = read("long.ldr");
  auto s = surfaces_of(w);
  ASSERT_EQ(s.size(), 1u);
  // A code beyond the table draws in the undefined grey.
  EXPECT_NEAR(diffuse(s[0])[0], 127 / 255.0, 1e-6);
  object_delete(w);
}

TEST_F(Brixel, OneMaterialPerCodeAcrossImports) {
  file("g.ldr", "3 7 0 0 0 25 0 0 0 25 0\n");
  QBObject *a = read("g.ldr");
  int count = qb_get_num_palette();
  QBObject *b = read("g.ldr");
  EXPECT_EQ(qb_get_num_palette(), count);
  EXPECT_EQ(surfaces_of(a)[0]->col, surfaces_of(b)[0]->col);
  object_delete(a);
  object_delete(b);
}

TEST_F(Brixel, MultiPartFileIsSplitAndRead) {
  file("model/two.mpd", std::string("0 FILE main.ldr\n1 4 0 0 0") + kIdentity + "sub.ldr\n" +
                            "0 FILE sub.ldr\n3 16 0 0 0 25 0 0 0 25 0\n0 NOFILE\n3 1 9 9 9 9 9 9 9 9 9\n");
  QBObject *w = read("model/two.mpd");
  auto s = surfaces_of(w);
  ASSERT_EQ(s.size(), 1u);
  EXPECT_NEAR(diffuse(s[0])[0], 0.8, 1e-6);
  EXPECT_TRUE(hooks.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(paths.mpd_folder));  // removed without option 20
  object_delete(w);
  w = read("model/two.mpd", {20});
  EXPECT_TRUE(std::filesystem::exists(paths.mpd_folder + "/sub.ldr"));
  object_delete(w);
}

// A text read from memory gives what the file of that name gives, and
// writes nothing: multi-part sections, parts from the library, a plain
// model file, the messages.
TEST_F(Brixel, TextFromMemoryReadsAsItsFile) {
  file("lib/PARTS/tri.dat", "3 16 0 0 0 25 0 0 0 25 0\n");
  const std::string mpd = std::string("0 FILE main.ldr\r\n1 4 0 0 0") + kIdentity + "SUB.LDR\r\n1 1 5 0 0" +
                          kIdentity + "tri.dat\n1 2 0 0 0" + kIdentity + "missing.dat\n" +
                          "0 FILE sub.ldr\n3 16 0 0 0 25 0 0 0 25 0\n2 24 0 0 0 9 9 9\n0 NOFILE\n3 1 9 9 9 9 9 9 9 9 9\n"
                          "0 FILE ..\n3 4 0 0 0 25 0 0 0 25 0\n";
  const std::string ldr = std::string("3 14 0 0 0 25 0 0 0 25 0\n1 3 0 0 0") + kIdentity + "tri.dat";
  for (const auto &[name, text] : {std::pair<std::string, std::string>{"model/two.mpd", mpd}, {"model/one.ldr", ldr}}) {
    SCOPED_TRACE(name);
    file(name, text);
    BrixelOptions o{std::string(30, '0')};
    QBObject *from_file = brixel_read(path(name).c_str(), o, paths, hooks);
    std::vector<std::string> file_messages = hooks.messages;
    hooks.messages.clear();
    std::filesystem::remove(dir / name);
    QBObject *from_text = brixel_read_text(path(name).c_str(), text, o, paths, hooks);
    ASSERT_NE(from_file, nullptr);
    ASSERT_NE(from_text, nullptr);
    EXPECT_FALSE(polygons_of(from_file).empty());
    EXPECT_EQ(polygons_of(from_text), polygons_of(from_file));
    EXPECT_EQ(surfaces_of(from_text).size(), surfaces_of(from_file).size());
    EXPECT_EQ(hooks.messages.size(), file_messages.size());
    for (size_t i = 0; i < std::min(hooks.messages.size(), file_messages.size()); i++)
      EXPECT_EQ(hooks.messages[i], file_messages[i]);
    EXPECT_FALSE(std::filesystem::exists(paths.mpd_folder));
    EXPECT_FALSE(std::filesystem::exists(dir / name));
    hooks.messages.clear();
    object_delete(from_file);
    object_delete(from_text);
  }
}

TEST_F(Brixel, SectionNamesStayInsideTheirFolder) {
  file("model/evil.mpd", "0 FILE ../x\n3 4 0 0 0 25 0 0 0 25 0\n0 FILE ..\n3 4 0 0 0 25 0 0 0 25 0\n");
  std::string folder = brixel_make_mpd_folder(paths.mpd_folder);
  std::string first = brixel_split_mpd(path("model/evil.mpd").c_str(), folder, hooks);
  EXPECT_EQ(first, folder + "/x");
  EXPECT_FALSE(std::filesystem::exists(path("plugins/x")));
  ASSERT_EQ(hooks.messages.size(), 1u);
  EXPECT_NE(hooks.messages[0].find("evil.mpd', line 3"), std::string::npos) << hooks.messages[0];
  // A folder that cannot be made falls back to a private one.
  file("plugins/blocked", "a file, not a folder");
  std::string other = brixel_make_mpd_folder(path("plugins/blocked/BRIXEL_MPD"));
  EXPECT_NE(other, "");
  EXPECT_TRUE(std::filesystem::is_directory(other));
  std::filesystem::remove_all(other);
}

TEST_F(Brixel, ColourMatch) {
  struct Case {
    float r, g, b, transparency;
    int code;
  } cases[] = {
      {1, 0, 0, 0, 4},
      {0.25f, 0.25f, 0.55f, 0.5f, 33},
      {63 / 255.f, 63 / 255.f, 140 / 255.f, 0.1f, 33},  // at 0.1 both kinds qualify
      {0, 51 / 255.f, 178 / 255.f, 0.1f, 1},
      {127 / 255.f, 127 / 255.f, 127 / 255.f, 0, 8},  // never 16 or 24, which are this grey
  };
  for (const Case &c : cases) {
    float rgb[3] = {c.r, c.g, c.b};
    EXPECT_EQ(ldr_code_for_colour(rgb, c.transparency), c.code) << c.r << " " << c.g << " " << c.b;
  }
}

std::string written(QBObject *top) {
  FILE *f = std::tmpfile();
  EXPECT_EQ(brixel_write(f, top, "/x/scene.ldr", "Quib test"), 1);
  return stream_text(f);
}

TEST_F(Brixel, ExportWritesTrianglesAndLineSegments) {
  QBObject *o = qb_new_object();
  Vertex *v[4];
  const float xy[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  for (int i = 0; i < 4; i++) object_add_vertex(o, v[i] = new_vertex_set(xy[i][0], xy[i][1], 0));
  Surface *quad = new_surface();
  surface_add_quad_refs(quad, v[0], v[1], v[2], v[3]);
  object_add_surface(o, quad);
  for (int type : {SURFACE_CLOSED_LINE, SURFACE_LINE}) {
    Surface *l = new_surface();
    for (int i = 0; i < 3; i++) surface_add_vertex(l, v[i], 0, 0);
    surface_set_type(l, type);
    object_add_surface(o, l);
  }
  object_add_child(world, o);
  std::string text = written(world);
  EXPECT_EQ(text.find("0 scene\n0 scene.ldr\n0 Author: Quib\n0 Unofficial Model\n\n0 // Created by Quib test\n"), 0u);
  EXPECT_EQ(count_lines(text, "3 "), 2);
  EXPECT_EQ(count_lines(text, "2 "), 5);  // closed: 3 segments, open: 2
  EXPECT_NE(text.find(" 25.0 -25.0 0.0"), std::string::npos) << text;  // y negated and scaled, no "-0.0"
  EXPECT_EQ(text.substr(text.size() - 2), "0\n");
}

TEST_F(Brixel, ExportThenImportKeepsCornersAndWinding) {
  QBObject *cube = add_cube("cube");
  Point3 by{1.5f, -2, 0.25f};
  cube->translate(&by);
  add_two_quads();
  // The scene as triangles: what the export writes.
  QBObject *tri_world = nullptr;
  {
    std::ofstream(path("scene.ldr")) << written(world);
    tri_world = read("scene.ldr");
  }
  std::vector<std::string> expected;
  for (QBObject *o : polygon_objects(world)) {
    listitem *t = qb_object_get_triangle_surfaces(o);
    for (listitem *l = t; l; l = l->next) {
      std::vector<std::string> c;
      for (listitem *k = ((Surface *)l->data)->svlist; k; k = k->next) {
        Vertex *v = ((SVertex *)k->data)->vertex;
        char s[80];
        std::snprintf(s, sizeof s, "(%.3f,%.3f,%.3f)", v->x + 0.0, v->y + 0.0, v->z + 0.0);
        c.push_back(s);
      }
      std::rotate(c.begin(), std::min_element(c.begin(), c.end()), c.end());
      expected.push_back(c[0] + c[1] + c[2]);
    }
    qb_surfacelist_free(&t);
  }
  std::sort(expected.begin(), expected.end());
  EXPECT_EQ(polygons_of(tri_world), expected);
  object_delete(tri_world);
}

TEST_F(Brixel, CompleteCopyImportsToTheSameScene) {
  file("lib/PARTS/brick.dat", "4 1 0 0 0 25 0 0 25 25 0 0 25 0\n2 24 0 0 0 25 0 0\n");
  file("model/sub.ldr", std::string("1 2 0 -24 0") + kIdentity + "brick.dat\n");
  file("model/m.ldr", std::string("1 4 10 0 0") + kIdentity + "sub.ldr\n1 14 0 0 30" + kIdentity + "brick.dat\n");
  QBObject *original = read("model/m.ldr", {21});
  ASSERT_TRUE(std::filesystem::exists(path("model/m-complete.mpd")));
  QBObject *copy = read("model/m-complete.mpd");
  EXPECT_EQ(polygons_of(copy), polygons_of(original));
  EXPECT_EQ(surfaces_of(copy).size(), surfaces_of(original).size());
  object_delete(original);
  object_delete(copy);
}

}  // namespace
