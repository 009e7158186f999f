// The LightWave reader: objects and scenes written by a Python script at
// test time, damaged forms refused whole, broken parent links placed in the
// world, and the LightWave 5 objects and scenes that Debian ships for the
// import library.
#include <cmath>
#include <filesystem>

#include "fileio/lightwave/lightwave.h"
#include "plugin_format_fixtures.h"
#include "quib/palette.h"
#include "quib/plugin_formats.h"

namespace {

class LightWaveTest : public ExchangeTest {
 protected:
  std::string folder;
  void SetUp() override {
    ExchangeTest::SetUp();
    std::string why;
    folder = generated_fixtures("lightwave/make_lightwave.py", &why);
    ASSERT_FALSE(folder.empty()) << why;
  }
  std::string file(const std::string &name) const { return folder + "/" + name; }
  QBObject *read(QBObject *(*reader)(const char *), const std::string &path, std::string *console) {
    return capture_console([&] { return reader(path.c_str()); }, console);
  }
};

std::vector<Surface *> surfaces_of(QBObject *o) {
  std::vector<Surface *> out;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) out.push_back((Surface *)l->data);
  return out;
}

TEST_F(LightWaveTest, CubeWithARedSmoothSurface) {
  std::string console;
  QBObject *o = read(load_lightwave_object, file("cube.lwo"), &console);
  ASSERT_NE(o, nullptr) << console;
  EXPECT_EQ(o->type, OBJECT_TYPE_POLY);
  EXPECT_EQ(o->geom.numvert, 8);
  ASSERT_EQ(o->geom.numsurface, 6);
  for (Surface *s : surfaces_of(o)) {
    EXPECT_EQ(s->numvert, 4);
    EXPECT_TRUE(s->flags & SURFACE_SMOOTH);
    EXPECT_FALSE(s->flags & SURFACE_TWOSIDED);
    EXPECT_EQ(index_to_rgb(s->col), 0xFF0000);
  }
  // Polygons go to the front: the file's last quad (1, 5, 7, 3) comes first.
  std::vector<CornerData> first = corners_of(surfaces_of(o)[0]);
  EXPECT_TRUE(same_point(first[0].p, Point3{0, 0, 1}) && same_point(first[1].p, Point3{1, 0, 1}));
  object_delete(o);
}

// Files that read, with what their surfaces get, and files refused whole.
TEST_F(LightWaveTest, ObjectCases) {
  struct Case {
    const char *file;
    int vertices, surfaces;  // -1: no object
    long rgb;                // of every surface (-1: the surface number stays)
    int material;            // the kept surface number when rgb is -1
    const char *console;     // a line the console must show
  } cases[] = {
      {"surface3.lwo", 3, 1, -1, 3, ""},
      {"missing_surf.lwo", 3, 1, 0xFFFFFF, 0, "Surface name 'Nope' was not in SRFS chunk!"},
      {"bad_index.lwo", 3, 1, 0xFFFFFF, 0, "naming points past the 3 points were skipped"},
      {"detail.lwo", 4, 2, 0xFFFFFF, 0, ""},
      {"bad_subchunk.lwo", 3, 1, 0x0000FF, 0, "sub-chunk FLAG of 40 bytes runs past the chunk"},
      {"long_chunk.lwo", -1, -1, 0, 0, "error reading Lightave IFF file chunk contents (size 136 bytes)"},
      {"lwo2.lwo", -1, -1, 0, 0, "LightWave 6 objects are not supported by this importer"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    SharedState before = SharedState::now();
    std::string console;
    QBObject *o = read(load_lightwave_object, file(c.file), &console);
    EXPECT_NE(console.find(c.console), std::string::npos) << console;
    if (c.vertices < 0) {
      EXPECT_EQ(o, nullptr);
      EXPECT_EQ(before.difference(SharedState::now()), "");
      continue;
    }
    ASSERT_NE(o, nullptr) << console;
    EXPECT_EQ(o->geom.numvert, c.vertices);
    EXPECT_EQ(o->geom.numsurface, c.surfaces);
    for (Surface *s : surfaces_of(o)) {
      if (c.rgb >= 0) EXPECT_EQ(index_to_rgb(s->col), c.rgb);
      else EXPECT_EQ(s->col, c.material);
    }
    object_delete(o);
  }
}

TEST_F(LightWaveTest, EntryChoosesByTheFirstBytes) {
  std::string console;
  QBObject *o = read(qb_import_lightwave, file("cube.lwo"), &console);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->type, OBJECT_TYPE_POLY);
  object_delete(o);
  o = read(qb_import_lightwave, file("parent1.lws"), &console);
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->type, OBJECT_TYPE_WORLD);
  object_delete(o);
  EXPECT_EQ(read(qb_import_lightwave, file("not_lightwave.lwo"), &console), nullptr);
  EXPECT_NE(console.find("'" + file("not_lightwave.lwo") + "' is not a Lightwave file"), std::string::npos) << console;
  EXPECT_EQ(read(qb_import_lightwave, file("not_scene.lws"), &console), nullptr);
  EXPECT_NE(console.find("is not a valid Lightwave Scene file"), std::string::npos) << console;
  EXPECT_EQ(read(qb_import_lightwave, file("nothing.lwo"), &console), nullptr);
  EXPECT_NE(console.find("error whilst reading file type"), std::string::npos) << console;
}

// ---------------------------------------------------------------- scenes

QBObject *kid(QBObject *o, int i) { return object_get_kid_at(o, i); }

TEST_F(LightWaveTest, ChildIsPlacedByItsOwnAndItsParentsLocation) {
  std::string console;
  QBObject *w = read(qb_import_lightwave, file("parent1.lws"), &console);
  ASSERT_NE(w, nullptr) << console;
  ASSERT_EQ(w->numchildren, 1);
  QBObject *parent = kid(w, 0);
  ASSERT_EQ(parent->numchildren, 1);
  QBObject *child = kid(parent, 0);
  EXPECT_STREQ(qb_object_get_name(child), "tri.lwo");
  EXPECT_TRUE(same_point(parent->loc, Point3{1, 2, 3}));
  EXPECT_TRUE(same_point(child->loc, Point3{11, 2, 3}));
  // The triangle (0,0,0) (1,0,0) (0,1,0) moved by each location.
  EXPECT_TRUE(same_point(*(Point3 *)object_get_vertex_at(child, 1), Point3{12, 2, 3}));
  EXPECT_TRUE(same_point(*(Point3 *)object_get_vertex_at(parent, 1), Point3{2, 2, 3}));
  object_delete(w);
}

// Records whose parent link would leave them outside the world or loop:
// the number of the world's children, of objects in the tree, and the line.
TEST_F(LightWaveTest, BrokenParentLinksPlaceRecordsInTheWorld) {
  struct Case {
    const char *file;
    int top, objects;
    const char *console;
  } cases[] = {
      {"self.lws", 1, 1, "scene object 1 (tri.lwo) is its own parent"},
      {"past.lws", 1, 1, "its parent 5 names no object"},
      {"cycle.lws", 1, 3, "scene object 1 (tri.lwo): its parent 2 closes a cycle"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    std::string console;
    QBObject *w = read(qb_import_lightwave, file(c.file), &console);
    ASSERT_NE(w, nullptr);
    EXPECT_NE(console.find(c.console), std::string::npos) << console;
    EXPECT_EQ(w->numchildren, c.top);
    TreeCounts n = counts_of(w);
    EXPECT_EQ(n.polygon_objects, c.objects);
    EXPECT_EQ(n.vertices, 3 * c.objects);
    EXPECT_EQ(tree_inconsistency(w), "");
    object_delete(w);
  }
}

TEST_F(LightWaveTest, MissingObjectFileGivesAnEmptyObjectOfItsName) {
  std::string console;
  QBObject *w = read(qb_import_lightwave, file("missing.lws"), &console);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->numchildren, 1);
  EXPECT_STREQ(qb_object_get_name(kid(w, 0)), "nothere.lwo");
  EXPECT_EQ(kid(w, 0)->geom.numvert, 0);
  EXPECT_NE(console.find("loading scene object: " + folder + "/nothere.lwo"), std::string::npos) << console;
  object_delete(w);
}

TEST_F(LightWaveTest, NullParentAndBackslashPath) {
  std::string console;
  QBObject *w = read(qb_import_lightwave, file("null.lws"), &console);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(w->numchildren, 1);
  QBObject *pivot = kid(w, 0);
  EXPECT_STREQ(qb_object_get_name(pivot), "pivot");
  EXPECT_EQ(pivot->geom.numvert, 0);
  ASSERT_EQ(pivot->numchildren, 1);
  QBObject *tri = kid(pivot, 0);
  EXPECT_STREQ(qb_object_get_name(tri), "Objects\\tri.lwo");
  ASSERT_EQ(tri->geom.numvert, 3) << console;
  EXPECT_TRUE(same_point(tri->loc, Point3{5, 0, 0}));
  // Turned a quarter by its heading, then moved to (5, 0, 0): the first
  // point goes to (5, 0, 0), the others stay at distance 1 from it but no
  // longer where a move alone would put them.
  EXPECT_TRUE(same_point(*(Point3 *)object_get_vertex_at(tri, 0), Point3{5, 0, 0}));
  float moved = 0;
  const Point3 unturned[2] = {{6, 0, 0}, {5, 1, 0}};
  for (int i = 0; i < 2; i++) {
    Vertex *v = object_get_vertex_at(tri, i + 1);
    EXPECT_NEAR(std::hypot(v->x - 5, v->y, v->z), 1, 1e-5);
    moved += std::fabs(v->x - unturned[i].x) + std::fabs(v->y - unturned[i].y) + std::fabs(v->z - unturned[i].z);
  }
  EXPECT_GT(moved, 0.5);
  object_delete(w);
}

// ---------------------------------------------------------------- real files

// Points and polygons of an LWOB file counted by a few lines of Python (the
// import library of this Debian release cannot read LWOB files).
std::pair<long, long> python_counts(const std::string &path) {
  const char *script =
      "import struct,sys\n"
      "b=open(sys.argv[1],'rb').read();end=8+struct.unpack('>I',b[4:8])[0];p=12;pts=pol=0\n"
      "while p<end:\n"
      "  cid=b[p:p+4];n=struct.unpack('>I',b[p+4:p+8])[0];q=p+8\n"
      "  if cid==b'PNTS': pts+=n//12\n"
      "  if cid==b'POLS':\n"
      "    while q<p+8+n:\n"
      "      c=struct.unpack('>H',b[q:q+2])[0];q+=2+2*c;s=struct.unpack('>h',b[q:q+2])[0];q+=2;pol+=1\n"
      "      if s<0: q+=2\n"
      "  p+=8+n\n"
      "print(pts,pol)\n";
  CommandResult r = run_command(std::string(SYSTEM_PYTHON) + " -c " + shell_quote(script) + " " + shell_quote(path));
  long points = -1, polygons = -1;
  std::sscanf(r.output.c_str(), "%ld %ld", &points, &polygons);
  return {points, polygons};
}

TEST_F(LightWaveTest, RealObjectsOfTheTestModels) {
  const std::string dir = ASSIMP_MODELS "LWO/LWOB/";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "assimp-testmodels is not installed";
  int read_files = 0;
  for (const char *name : {"ConcavePolygon.lwo", "sphere_with_mat_gloss_10pc.lwo", "sphere_with_mat_gloss_50pc.lwo",
                           "MappingModes/bluewithcylindrictexz.lwo", "formatDetection"}) {
    SCOPED_TRACE(name);
    std::pair<long, long> expected = python_counts(dir + name);
    ASSERT_GT(expected.first, 0);
    std::string console;
    QBObject *o = read(qb_import_lightwave, dir + name, &console);
    ASSERT_NE(o, nullptr) << console;
    EXPECT_EQ(o->geom.numvert, expected.first);
    EXPECT_EQ(o->geom.numsurface, expected.second);
    EXPECT_EQ(tree_inconsistency(o), "");
    object_delete(o);
    read_files++;
  }
  EXPECT_EQ(read_files, 5);
}

TEST_F(LightWaveTest, RealScenesOfTheTestModels) {
  const std::string dir = ASSIMP_MODELS "LWS/";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "assimp-testmodels is not installed";
  int scenes = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    if (entry.path().extension() != ".lws") continue;
    SCOPED_TRACE(entry.path().string());
    std::string console;
    QBObject *w = read(qb_import_lightwave, entry.path().string(), &console);
    ASSERT_NE(w, nullptr) << console;
    // Only the old format names its objects with "LoadObject"; its object is
    // a LightWave 6 file, which gives an empty object of that name.
    if (entry.path().filename() == "move_x_oldformat_56.lws") {
      ASSERT_EQ(w->numchildren, 1);
      EXPECT_STREQ(qb_object_get_name(kid(w, 0)), "simple_cube.lwo");
      EXPECT_EQ(kid(w, 0)->geom.numvert, 0);
      EXPECT_NE(console.find("LightWave 6 objects are not supported"), std::string::npos) << console;
    } else {
      EXPECT_EQ(w->numchildren, 0);
    }
    object_delete(w);
    scenes++;
  }
  EXPECT_EQ(scenes, 14);
}

// The parser alone: a scene of many records whose parents form one long
// chain and a cycle back to its start is placed without recursion.
TEST_F(LightWaveTest, LongParentChainWithACycle) {
  std::string text = "LWSC\n";
  const int n = 2000;
  for (int i = 1; i <= n; i++) text += "AddNullObject n" + std::to_string(i) + "\nParentObject " + std::to_string(i % n + 1) + "\n";
  std::vector<LwSceneRecord> records;
  ReadNotes quiet(true);
  ASSERT_TRUE(parse_lightwave_scene(text.data(), text.size(), &records, quiet));
  ASSERT_EQ((int)records.size(), n);
  QBObject *w = build_lightwave_scene(records, ".", [](const std::string &) { return (QBObject *)nullptr; }, quiet);
  ASSERT_EQ(w->numchildren, 1);
  EXPECT_EQ(counts_of(w).polygon_objects, n);
  object_delete(w);
}

}  // namespace
