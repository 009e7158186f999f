// The program's own 3DS chunk reader and writer: files built chunk by chunk
// in the test for each rule of the reader, damaged chunks refused whole,
// what the writer produces read back by our reader, by lib3ds and by the
// import library's tool, refused exports that leave the earlier file, and
// the test models Debian ships read by both our readers.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>

#include <sys/stat.h>
#include <unistd.h>

#include <lib3ds/file.h>
#include <lib3ds/mesh.h>

#include "fileio/studio3ds/chunk3ds.h"
#include "fileio/studio3ds/lib3ds_io.h"
#include "fileio/io/file_bytes.h"
#include "plugin_format_fixtures.h"
#include "quib/material.h"
#include "quib/palette.h"
#include "quib/plugin_formats.h"
#include "quib/texture.h"

namespace {

// A chunk for building test files: id, data, children.
struct TestChunk {
  uint16_t id;
  std::string data;
  std::vector<TestChunk> kids;
  int length_change = 0;  // added to the true length when written

  TestChunk(uint16_t i, std::string d = "", std::vector<TestChunk> k = {}) : id(i), data(std::move(d)), kids(std::move(k)) {}
  // Writes the id low byte first, then a 32-bit length that counts the 6 header bytes, the data
  // and every child, then the body itself. A percent chunk holding u16(50) thus states 6 + 2 = 8.
  // length_change alters only the stated length and adds or drops no bytes, so the parent still
  // counts what is really there and just this one chunk lies about its size.
  std::string bytes() const {
    std::string body = data;
    for (const TestChunk &k : kids) body += k.bytes();
    uint32_t n = (uint32_t)(6 + body.size() + length_change);
    std::string out;
    out += (char)(id & 0xFF);
    out += (char)(id >> 8);
    for (int i = 0; i < 4; i++) out += (char)(n >> (8 * i) & 0xFF);
    return out + body;
  }
};

// Low byte first, so 300 (0x012C) becomes 2C 01. Just the low 16 bits survive, so a count of 65536
// would be written as 0. The braces build the string from a list of two characters, which keeps
// zero bytes.
std::string u16(unsigned v) { return std::string{(char)(v & 0xFF), (char)(v >> 8 & 0xFF)}; }
// Copies the bit pattern through memcpy and shifts it out low byte first, so the order in the file
// does not depend on the host: 1.0f is 0x3F800000 and becomes 00 00 80 3F.
std::string f32(float f) {
  uint32_t v;
  std::memcpy(&v, &f, 4);
  std::string s;
  for (int i = 0; i < 4; i++) s += (char)(v >> (8 * i) & 0xFF);
  return s;
}
// The terminator is added as a counted string because appending the literal "\0" would add
// nothing. It counts towards the chunk's length, so "box" takes 4 bytes.
std::string text(const std::string &s) { return s + std::string(1, '\0'); }

// The unit box's 8 corners and 12 triangles.
const float kBoxPoints[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
// Two triangles per side, as indices 0 to 7 into kBoxPoints. The order matters:
// OptimizeSharesVerticesAndSwapTurnsAxes relies on the last face starting at point 3.
const int kBoxFaces[12][3] = {{0, 2, 1}, {0, 3, 2}, {4, 5, 6}, {4, 6, 7}, {0, 1, 5}, {0, 5, 4},
                              {1, 2, 6}, {1, 6, 5}, {2, 3, 7}, {2, 7, 6}, {3, 0, 4}, {3, 4, 7}};

// A 16-bit count, then three floats per point. For the box that is 2 + 8 * 12 = 98 bytes of data,
// 104 with the header. p must have at least n rows.
TestChunk points_chunk(int n, const float (*p)[3]) {
  std::string d = u16((unsigned)n);
  for (int i = 0; i < n; i++) d += f32(p[i][0]) + f32(p[i][1]) + f32(p[i][2]);
  return TestChunk(kChunkPoints, d);
}

// Each face is four 16-bit values: three point indices and a fixed 7. The groups are children, so
// their bytes follow the last face; for 12 faces the first group starts 2 + 12 * 8 = 98 bytes into
// the body. Indices are not checked here, which lets tests name points that do not exist.
TestChunk faces_chunk(int n, const int (*f)[3], std::vector<TestChunk> groups = {}) {
  std::string d = u16((unsigned)n);
  for (int i = 0; i < n; i++) d += u16((unsigned)f[i][0]) + u16((unsigned)f[i][1]) + u16((unsigned)f[i][2]) + u16(7);
  return TestChunk(kChunkFaces, d, std::move(groups));
}

// Lists faces 0 to n - 1, so the group covers the first n faces of its mesh. A test that needs
// other face numbers builds the chunk by hand, as IndicesPastTheLists does.
TestChunk group_chunk(const std::string &material, int n) {
  std::string d = text(material) + u16((unsigned)n);
  for (int i = 0; i < n; i++) d += u16((unsigned)i);
  return TestChunk(kChunkMaterialGroup, d);
}

// The colour is passed with its length of 3, since a plain literal would end at the first zero
// byte and lose green and blue.
TestChunk red_material() {
  return TestChunk(kChunkMaterial, "",
                   {TestChunk(kChunkMaterialName, text("RED")),
                    TestChunk(kChunkDiffuse, "", {TestChunk(kChunkByteColour, std::string("\xFF\x00\x00", 3))}),
                    TestChunk(kChunkShininess, "", {TestChunk(kChunkPercent, u16(50))})});
}

// Puts the version chunk ahead of the editor chunk and keeps the editor's children in the order
// given, so the caller decides whether materials come before the objects that use them. The
// version data needs its explicit length because three of its four bytes are zero.
std::string file_of(std::vector<TestChunk> editor) {
  return TestChunk(kChunkMain, "", {TestChunk(kChunkVersion, std::string("\3\0\0\0", 4)), TestChunk(kChunkEditor, "", std::move(editor))}).bytes();
}

// RED is in the file either way. Without the group no face refers to it, which separates reading a
// material from applying it.
std::string box_file(bool with_group) {
  std::vector<TestChunk> groups;
  if (with_group) groups.push_back(group_chunk("RED", 12));
  TestChunk mesh(kChunkTriangleMesh, "", {points_chunk(8, kBoxPoints), faces_chunk(12, kBoxFaces, groups)});
  return file_of({red_material(), TestChunk(kChunkNamedObject, text("box"), {mesh})});
}

class Chunk3dsTest : public ExchangeTest {
 protected:
  // The two import preferences are globals that outlive a test, so their values are kept here and
  // put back in TearDown. That runs even when an ASSERT leaves the test body early, so one failed
  // test does not change the settings of the next.
  int saved_swap = 1, saved_optimize = 1;
  void SetUp() override {
    ExchangeTest::SetUp();
    saved_swap = prefs_swap_3ds_yz;
    saved_optimize = prefs_optimize_3ds_import;
  }
  void TearDown() override {
    prefs_swap_3ds_yz = saved_swap;
    prefs_optimize_3ds_import = saved_optimize;
    ExchangeTest::TearDown();
  }
  // Goes through a real file in the test's folder, as the importer takes a file name and not
  // bytes. Returns what the importer returns, null on failure; the caller deletes the tree.
  QBObject *read_3ds(const std::string &bytes, std::string *console, const std::string &name = "t.3ds") {
    write_bytes(path(name), bytes);
    return capture_console([&] { return qb_import_3ds(path(name).c_str()); }, console);
  }
};

// The pointers still belong to the object and are dead once its tree is deleted. The order is that
// of the object's list, which for an imported mesh starts with the file's last face.
std::vector<Surface *> surfaces_of(QBObject *o) {
  std::vector<Surface *> out;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) out.push_back((Surface *)l->data);
  return out;
}

// ---------------------------------------------------------------- reader

TEST_F(Chunk3dsTest, BoxInARedMaterialGroup) {
  // The size before the import is also the index the first new material gets, so RED is expected
  // at exactly this position and the surfaces' col is compared with it.
  int palette = qb_get_num_palette();
  std::string console;
  QBObject *r = read_3ds(box_file(true), &console);
  ASSERT_NE(r, nullptr) << console;
  EXPECT_EQ(r->type, OBJECT_TYPE_POLY);
  ASSERT_EQ(r->numchildren, 1);
  QBObject *box = object_get_kid_at(r, 0);
  EXPECT_STREQ(qb_object_get_name(box), "box");
  ASSERT_EQ(box->geom.numsurface, 12);
  ASSERT_EQ(qb_get_num_palette(), palette + 1);
  QBMaterial *red = qb_palette_get_material(palette);
  EXPECT_STREQ(qb_material_get_name(red), "RED");
  // Colour bytes are divided by 256, not 255, so a full 255 gives 0.99609375 and not 1. The 50
  // percent shininess is scaled to 128 and gives 64.
  EXPECT_FLOAT_EQ(red->diffuse[0], 255.0f / 256);
  EXPECT_FLOAT_EQ(red->diffuse[1], 0);
  EXPECT_FLOAT_EQ(red->shininess, 0.5f * 128);
  for (Surface *s : surfaces_of(box)) {
    EXPECT_EQ(s->numvert, 3);
    EXPECT_TRUE(s->flags & SURFACE_SMOOTH);
    EXPECT_EQ(s->col, palette);
  }
  object_delete(r);
}

// Groups name their material: the first material of that name, whatever
// follows under the same name; a name no material has leaves the colour.
TEST_F(Chunk3dsTest, AGroupTakesTheFirstMaterialOfItsName) {
  auto named = [](const char *name, const char *rgb) {
    return TestChunk(kChunkMaterial, "",
                     {TestChunk(kChunkMaterialName, text(name)),
                      TestChunk(kChunkDiffuse, "", {TestChunk(kChunkByteColour, std::string(rgb, 3))})});
  };
  const int palette = qb_get_num_palette();
  // These take palette, palette + 1 and palette + 2. If the last match won, group "A" would get
  // palette + 2 instead of palette.
  std::vector<TestChunk> objects = {named("A", "\x10\x00\x00"), named("B", "\x20\x00\x00"),
                                    named("A", "\x30\x00\x00")};
  for (const char *group : {"B", "A", "NONE"}) {
    TestChunk mesh(kChunkTriangleMesh, "", {points_chunk(8, kBoxPoints), faces_chunk(12, kBoxFaces, {group_chunk(group, 12)})});
    objects.push_back(TestChunk(kChunkNamedObject, text(group), {mesh}));
  }
  std::string console;
  QBObject *r = read_3ds(file_of(objects), &console);
  ASSERT_NE(r, nullptr) << console;
  ASSERT_EQ(r->numchildren, 3);
  const int want[] = {palette + 1, palette, -1};  // B, the first A, none
  for (int k = 0; k < 3; k++) {
    QBObject *o = object_get_kid_at(r, k);
    Surface *s = (Surface *)o->geom.surfacelist->data;
    // For a name without a material the test asks just for an index below the old palette size,
    // meaning the surface did not pick up any of the three materials this file added.
    if (want[k] >= 0)
      EXPECT_EQ(s->col, want[k]) << qb_object_get_name(o);
    else
      EXPECT_LT(s->col, palette) << qb_object_get_name(o);
  }
  object_delete(r);
}

TEST_F(Chunk3dsTest, MeshWithoutGroupKeepsTheNewSurfaceMaterial) {
  std::string console;
  QBObject *r = read_3ds(box_file(false), &console);
  ASSERT_NE(r, nullptr) << console;
  ASSERT_EQ(r->numchildren, 1);
  // The file does hold RED, but no group assigns it, so a reader that applied the only material to
  // ungrouped faces would fail here.
  for (Surface *s : surfaces_of(object_get_kid_at(r, 0))) EXPECT_EQ(s->col, 1);
  EXPECT_EQ(object_get_kid_at(r, 0)->geom.numsurface, 12);
  object_delete(r);
}

TEST_F(Chunk3dsTest, OptimizeSharesVerticesAndSwapTurnsAxes) {
  struct Case {
    // Without sharing each of the 12 triangles gets its own 3 vertices, 36 in all; with sharing
    // the 8 corners are enough. Turning the axes must not change that count.
    int optimize, swap, vertices;
  } cases[] = {{0, 0, 36}, {1, 0, 8}, {1, 1, 8}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.optimize * 2 + c.swap);
    prefs_optimize_3ds_import = c.optimize;
    prefs_swap_3ds_yz = c.swap;
    std::string console;
    QBObject *r = read_3ds(box_file(true), &console);
    ASSERT_NE(r, nullptr) << console;
    QBObject *box = object_get_kid_at(r, 0);
    EXPECT_EQ(box->geom.numvert, c.vertices);
    // The file's last face (3, 4, 7) comes first.
    std::vector<CornerData> first = corners_of(surfaces_of(box)[0]);
    // Point 3 is (0, 1, 0). With the swap its y of 1 must come out as z of -1; a bare exchange of
    // y and z would give +1, so the sign is tested as well.
    Point3 p3 = c.swap ? Point3{0, 0, -1} : Point3{0, 1, 0};
    EXPECT_TRUE(same_point(first[0].p, p3));
    object_delete(r);
  }
}

TEST_F(Chunk3dsTest, RepeatedIndexGetsASecondVertex) {
  // Sharing is on because that is where one index would normally lead to one vertex. The face 5 5
  // 7 must still get three vertices, two of them at the same position.
  prefs_optimize_3ds_import = 1;
  const int faces[1][3] = {{5, 5, 7}};
  TestChunk mesh(kChunkTriangleMesh, "", {points_chunk(8, kBoxPoints), faces_chunk(1, faces)});
  std::string console;
  QBObject *r = read_3ds(file_of({TestChunk(kChunkNamedObject, text("m"), {mesh})}), &console);
  ASSERT_NE(r, nullptr) << console;
  EXPECT_NE(console.find("bad 3ds triangle indices (non-unique) 5 5 7"), std::string::npos) << console;
  QBObject *o = object_get_kid_at(r, 0);
  ASSERT_EQ(o->geom.numvert, 3);
  std::vector<CornerData> c = corners_of(surfaces_of(o)[0]);
  EXPECT_TRUE(same_point(c[0].p, c[1].p));
  // Equal positions alone would also hold if both corners used one vertex, so the pointers
  // themselves are compared.
  EXPECT_NE(((SVertex *)surfaces_of(o)[0]->svlist->data)->vertex,
            ((SVertex *)surfaces_of(o)[0]->svlist->next->data)->vertex);
  object_delete(r);
}

// Indices past the lists: the face is skipped, texture coordinates 0, 0.
TEST_F(Chunk3dsTest, IndicesPastTheLists) {
  // Point 9 does not exist among 8 points, so the first face is dropped and only (0, 1, 2) becomes
  // a surface.
  const int faces[2][3] = {{0, 1, 9}, {0, 1, 2}};
  // Two pairs for eight points: points 0 and 1 have coordinates, while point 2, used by the
  // surviving face, lies past the end of this list.
  std::string uv = u16(2) + f32(0.5f) + f32(0.25f) + f32(1) + f32(1);
  // Face 40 does not exist in a mesh of 2 faces. It is counted together with the face that names
  // point 9, which makes the 2 in the expected message.
  TestChunk group(kChunkMaterialGroup, text("") + u16(3) + u16(0) + u16(1) + u16(40));
  TestChunk mesh(kChunkTriangleMesh, "",
                 {points_chunk(8, kBoxPoints), TestChunk(kChunkTextureCoords, uv), faces_chunk(2, faces, {group})});
  std::string console;
  QBObject *r = read_3ds(file_of({TestChunk(kChunkNamedObject, text("m"), {mesh})}), &console);
  ASSERT_NE(r, nullptr) << console;
  QBObject *o = object_get_kid_at(r, 0);
  ASSERT_EQ(o->geom.numsurface, 1);
  std::vector<CornerData> c = corners_of(surfaces_of(o)[0]);
  EXPECT_EQ(c[0].u, 0.5f);
  EXPECT_EQ(c[0].v, 0.25f);
  EXPECT_EQ(c[2].u, 0);  // point 2 has no texture coordinates
  EXPECT_EQ(c[2].v, 0);
  EXPECT_NE(console.find("2 faces naming faces or points it does not have were skipped"), std::string::npos) << console;
  object_delete(r);
}

// Files refused whole: nothing is made, the palette keeps its entries.
TEST_F(Chunk3dsTest, DamagedFilesFailTheParse) {
  std::string box = box_file(true);
  // States 9 points but carries the bytes of 8: 9 * 12 = 108 are needed and 96 are there.
  TestChunk short_points(kChunkPoints, u16(9) + std::string(12 * 8, '\0'));
  TestChunk zero(kChunkEditor, "", {red_material()});
  // bytes() gives the true size with the header, so subtracting it leaves a stated length of
  // exactly 0. A reader that stepped ahead by that length would stay on the same chunk for ever.
  zero.length_change = -(int)zero.bytes().size();  // a length of 0
  TestChunk overlong(kChunkEditor, "", {red_material()});
  // The main chunk around it counts the real bytes, so only the inner chunk claims 1000 more than
  // the file has.
  overlong.length_change = 1000;
  // line: the reader's own console line, first.
  struct Case {
    const char *name;
    std::string bytes;
    const char *line, *console;
  } cases[] = {
      {"wrong first chunk", std::string("\x3D\x3D\x06\x00\x00\x00", 6), "Not 3ds data\n", "Not 3ds data"},
      {"shorter than a header", std::string("\x4D\x4D\x06", 3), "Error reading file\n", "shorter than a chunk header"},
      {"zero-length chunk", TestChunk(kChunkMain, "", {zero}).bytes(), "Error moving filepointer\n",
       "is shorter than its header"},
      {"chunk past the end", TestChunk(kChunkMain, "", {overlong}).bytes(), "Error reading file\n",
       "runs past the end of the file"},
      {"count past its chunk",
       file_of({TestChunk(kChunkNamedObject, text("m"), {TestChunk(kChunkTriangleMesh, "", {short_points})})}),
       "Error reading file\n", "9 points do not fit in their chunk"},
      {"truncated file", box.substr(0, box.size() - 5), "Error reading file\n", "runs past the end of the file"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Taken anew for each case, before the import, so that a material or object left behind is
    // charged to the file that caused it.
    SharedState before = SharedState::now();
    std::string console;
    EXPECT_EQ(read_3ds(c.bytes, &console), nullptr);
    const size_t line = console.find(c.line);
    EXPECT_NE(line, std::string::npos) << console;
    EXPECT_LT(line, console.find("Failed to parse")) << console;
    EXPECT_NE(console.find(c.console), std::string::npos) << console;
    // Needed beside the order check above: find returns npos for missing text, and each real
    // position is smaller than npos, so the order check alone would pass without this message.
    EXPECT_NE(console.find("Failed to parse"), std::string::npos) << console;
    EXPECT_EQ(before.difference(SharedState::now()), "");
  }
  std::string console;
  write_bytes(path("bad.3ds"), "junk");
  // Here 1 means failure, the opposite of write_3ds, which returns 1 when the file was written.
  EXPECT_EQ(capture_console([&] { return load_3ds_file(path("bad.3ds").c_str()); }, &console), 1);
  EXPECT_NE(console.find("failed to load 3ds file " + path("bad.3ds")), std::string::npos) << console;
}

// Files that open but cannot be sized or read: a pipe cannot seek, a folder
// cannot be read.
TEST_F(Chunk3dsTest, FilesThatCannotBeSizedOrRead) {
  int ends[2];
  ASSERT_EQ(pipe(ends), 0);
  ASSERT_EQ(write(ends[1], "MM", 2), 2);
  // Naming the descriptor through /proc gives the importer a path it can open although seeking on
  // it fails. The name is good only while the descriptor is open, so both ends are closed after
  // the import.
  const std::string pipe_name = "/proc/self/fd/" + std::to_string(ends[0]);
  SharedState before = SharedState::now();
  std::string console;
  EXPECT_EQ(capture_console([&] { return qb_import_3ds(pipe_name.c_str()); }, &console), nullptr);
  EXPECT_NE(console.find("Error seeking " + pipe_name + "\n"), std::string::npos) << console;
  close(ends[0]);
  close(ends[1]);

  const std::string folder = path("folder.3ds");
  ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
  // Any line with "Error " in it is accepted, so the test does not fix whether the folder fails at
  // sizing or at reading.
  EXPECT_EQ(capture_console([&] { return qb_import_3ds(folder.c_str()); }, &console), nullptr);
  EXPECT_NE(console.find("Error "), std::string::npos) << console;
  EXPECT_EQ(capture_console([&] { return qb_import_3ds(path("none.3ds").c_str()); }, &console), nullptr);
  EXPECT_NE(console.find("Failed to open " + path("none.3ds") + "\n"), std::string::npos) << console;
  EXPECT_EQ(before.difference(SharedState::now()), "");
}

// A name without a zero byte inside its chunk ends with the chunk, and is
// never read as the chunk's data.
TEST_F(Chunk3dsTest, UnterminatedNameEndsAtItsChunk) {
  // The diffuse chunk follows the 60 letters directly. A reader looking for a zero byte would run
  // into that chunk's header, so the name must come out as nothing but M, cut to k3dsNameKept
  // characters, and the green value must still be read.
  TestChunk material(kChunkMaterial, "", {TestChunk(kChunkMaterialName, std::string(60, 'M')), TestChunk(kChunkDiffuse, "", {TestChunk(kChunkFloatColour, f32(0) + f32(1) + f32(0))})});
  int palette = qb_get_num_palette();
  std::string console;
  QBObject *r = read_3ds(file_of({material}), &console);
  ASSERT_NE(r, nullptr) << console;
  ASSERT_EQ(qb_get_num_palette(), palette + 1);
  QBMaterial *m = qb_palette_get_material(palette);
  EXPECT_EQ(std::string(qb_material_get_name(m)), std::string(k3dsNameKept, 'M'));
  EXPECT_EQ(m->diffuse[1], 1);
  object_delete(r);
}

// ---------------------------------------------------------------- real files

// Each mesh as lib3ds parses it, found by name: the same points (exactly),
// faces and texture coordinates as our parse; and the trees both importers
// build have the import library's face count (lib3ds's importer leaves out
// a mesh below a camera node, which ours and the import library keep).
TEST_F(Chunk3dsTest, TestModelsReadByOurParserLib3dsAndTheImportLibrary) {
  const std::string dir = ASSIMP_MODELS "3DS/";
  if (!std::filesystem::exists(dir)) GTEST_SKIP() << "assimp-testmodels is not installed";
  int files = 0;
  for (const auto &entry : std::filesystem::directory_iterator(dir)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), ::tolower);
    // The extension is compared in lower case so that .3DS counts too; testFormatDetection is let
    // in by its full name.
    if (ext != ".3ds" && entry.path().filename() != "testFormatDetection") continue;
    SCOPED_TRACE(entry.path().string());
    std::vector<unsigned char> bytes(read_file_bytes(entry.path().c_str()));
    Chunk3dsFile parsed;
    std::string error;
    ASSERT_TRUE(parse_3ds_chunks(bytes.data(), bytes.size(), &parsed, &error)) << error;
    Lib3dsFile *lib = lib3ds_file_load(entry.path().c_str());
    ASSERT_NE(lib, nullptr);
    int lib_meshes = 0;
    for (Lib3dsMesh *m = lib->meshes; m; m = m->next) lib_meshes++;
    EXPECT_EQ((int)parsed.meshes.size(), lib_meshes);
    for (const Chunk3dsMesh &mesh : parsed.meshes) {
      Lib3dsMesh *m = lib3ds_file_mesh_by_name(lib, mesh.name.c_str());
      ASSERT_NE(m, nullptr) << mesh.name;
      // Our parse keeps flat arrays: 3 floats per point, 4 values per face, of which the first
      // three are the indices, and 2 floats per texture coordinate. Hence the strides 3 * i and 4
      // * i below. Values are compared without tolerance because both readers take the same 32-bit
      // floats from the file.
      ASSERT_EQ(mesh.points.size(), 3 * (size_t)m->points);
      for (size_t i = 0; i < m->points; i++)
        for (int k = 0; k < 3; k++) ASSERT_EQ(mesh.points[3 * i + k], m->pointL[i].pos[k]) << i;
      ASSERT_EQ(mesh.faces.size(), 4 * (size_t)m->faces);
      for (size_t i = 0; i < m->faces; i++)
        for (int k = 0; k < 3; k++) ASSERT_EQ(mesh.faces[4 * i + k], m->faceL[i].points[k]) << i;
      EXPECT_EQ(mesh.uv.size(), 2 * (size_t)m->texels);
    }
    lib3ds_file_free(lib);

    // -r asks for a raw import without post-processing, so the tool reports the faces as the file
    // has them.
    CommandResult info = run_command("assimp info " + shell_quote(entry.path().string()) + " -r");
    long faces = report_number(info.output, "Faces");
    std::string console;
    QBObject *ours = capture_console([&] { return qb_import_3ds(entry.path().c_str()); }, &console);
    ASSERT_NE(ours, nullptr) << console;
    EXPECT_EQ(counts_of(ours).surfaces, faces);
    EXPECT_EQ(tree_inconsistency(ours), "");
    QBObject *theirs = capture_console([&] { return do_lib3ds_load(entry.path().c_str()); }, &console);
    ASSERT_NE(theirs, nullptr) << console;
    if (entry.path().filename() != "CameraRollAnimWithChildObject.3ds") EXPECT_EQ(counts_of(theirs).surfaces, faces);
    object_delete(ours);
    object_delete(theirs);
    files++;
  }
  // Guards against a filter or folder that matches too little and lets the loop pass without
  // testing. The number depends on the installed set of models and has to change with it.
  EXPECT_EQ(files, 10);
}

// ---------------------------------------------------------------- writer

class Chunk3dsWriterTest : public Chunk3dsTest {
 protected:
  // Each texture is the same picture under another name, since the writer tests look at names and
  // ids and not at pixels. copy_file throws if the target exists, so a name can be used once per
  // test.
  int load_texture(const std::string &name) {
    std::string file = path(name);
    std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/images/rgb.png", file);
    return add_new_texture_opt(file.c_str(), name.c_str());
  }
  // Writes the world and parses the file back with our own parser.
  Chunk3dsFile written(const std::string &name, std::string *console) {
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
    // write or parse the caller still gets a Chunk3dsFile, so tests check its sizes before
    // indexing.
    int ok = capture_console([&] { return write_3ds(path(name).c_str(), world); }, console);
    EXPECT_EQ(ok, 1) << *console;
    std::vector<unsigned char> bytes = read_file_bytes(path(name).c_str());
    Chunk3dsFile file;
    std::string error;
    EXPECT_TRUE(parse_3ds_chunks(bytes.data(), bytes.size(), &file, &error)) << error;
    return file;
  }
  // An object of `triangles` separate triangles (3 vertices each).
  QBObject *add_triangle_soup(const char *name, int triangles) {
    // Nothing is shared between triangles, so the vertex count is always three times the triangle
    // count, which is how the limit tests hit exact numbers. The three points of a triangle lie on
    // one line; the tests that use this object look at counts only. The tail goes from call to
    // call so each vertex is added at the known end of the list. The object becomes a child of
    // world and so part of the next export.
    QBObject *o = qb_new_object();
    qb_object_set_name(o, name);
    listitem *tail = nullptr;
    for (int t = 0; t < triangles; t++) {
      Vertex *v[3];
      for (int k = 0; k < 3; k++) {
        v[k] = new_vertex_set((float)t, (float)k, 0);
        tail = qb_object_add_vertex_fast(o, v[k], tail);
      }
      Surface *s = new_surface();
      for (int k = 0; k < 3; k++) surface_add_vertex(s, v[k], 0, 0);
      object_add_surface_head(o, s);
    }
    object_add_child(world, o);
    return o;
  }
};

TEST_F(Chunk3dsWriterTest, UntexturedCube) {
  add_cube("box");
  std::string console;
  Chunk3dsFile f = written("cube.3ds", &console);
  ASSERT_EQ(f.meshes.size(), 1u);
  const Chunk3dsMesh &m = f.meshes[0];
  EXPECT_EQ(m.name, "box");
  EXPECT_EQ(m.points.size(), 3u * 8);
  ASSERT_EQ(m.faces.size(), 4u * 12);
  for (size_t i = 0; i < 12; i++) EXPECT_EQ(m.faces[4 * i + 3], 7);
  ASSERT_EQ(m.groups.size(), 1u);
  // Every face must be listed once and in order, 0 to 11, in the single group.
  std::vector<uint16_t> numbers(12);
  for (uint16_t i = 0; i < 12; i++) numbers[i] = i;
  EXPECT_EQ(m.groups[0].faces, numbers);
  EXPECT_TRUE(m.uv.empty());
  // A material chunk per palette entry, the group naming one of them.
  EXPECT_EQ((int)f.materials.size(), qb_get_num_palette());
  bool named = false;
  for (const Chunk3dsMaterial &mat : f.materials) named = named || mat.name == m.groups[0].material;
  EXPECT_TRUE(named) << m.groups[0].material;
}

TEST_F(Chunk3dsWriterTest, TexturedCubeHasThreePointsPerTriangle) {
  QBObject *cube = add_cube("box");
  int id = load_texture("skin.png");
  object_texture_set(cube, id);
  std::string console;
  Chunk3dsFile f = written("textured.3ds", &console);
  ASSERT_EQ(f.meshes.size(), 1u);
  const Chunk3dsMesh &m = f.meshes[0];
  // Texture coordinates are stored per point, so corners with different coordinates cannot share
  // one. Every corner gets its own: 12 * 3 = 36 points, and triangle i uses 3 * i to 3 * i + 2,
  // ending with 33, 34, 35.
  EXPECT_EQ(m.points.size(), 3u * 36);
  EXPECT_EQ(m.uv.size(), 2u * 36);
  ASSERT_EQ(m.faces.size(), 4u * 12);
  for (uint16_t i = 0; i < 12; i++)
    for (uint16_t k = 0; k < 3; k++) EXPECT_EQ(m.faces[4 * i + k], 3 * i + k);
  ASSERT_EQ(m.groups.size(), 1u);
  // The material name carries the texture id at its end, so an id of 5 gives a name ending in T5.
  std::string suffix = "T" + std::to_string(id);
  EXPECT_EQ(m.groups[0].material.substr(m.groups[0].material.size() - suffix.size()), suffix);
  // The textured material chunk comes first and names the texture.
  ASSERT_FALSE(f.materials.empty());
  EXPECT_EQ(f.materials[0].name, m.groups[0].material);
  EXPECT_EQ(f.materials[0].texture, "skin.png");
}

TEST_F(Chunk3dsWriterTest, NamesUniqueWithinTenCharacters) {
  add_cube("box");
  add_cube("box");
  add_cube("abcdefghijklmn");
  add_cube("abcdefghijXYZ");
  std::string console;
  Chunk3dsFile f = written("names.3ds", &console);
  std::vector<std::string> names;
  for (const Chunk3dsMesh &m : f.meshes) names.push_back(m.name);
  // A free name is kept, a repeated "box" gets a 0 added. Both long names cut to ten characters
  // give "abcdefghij"; there is no room to add to the second, so its last letter gives way to the
  // 0.
  EXPECT_EQ(names, (std::vector<std::string>{"box", "box0", "abcdefghij", "abcdefghi0"}));
}

TEST_F(Chunk3dsWriterTest, LongTextureNameIsShortenedWithAWarning) {
  QBObject *cube = add_cube("box");
  object_texture_set(cube, load_texture("abcdefghijklmno.png"));
  std::string console;
  Chunk3dsFile f = written("long.3ds", &console);
  ASSERT_FALSE(f.materials.empty());
  // The last 12 characters are kept and the first 7 dropped, so the extension survives.
  EXPECT_EQ(f.materials[0].texture, "hijklmno.png");
  EXPECT_NE(console.find("Truncating texture name 'abcdefghijklmno.png' to 'hijklmno.png'"), std::string::npos)
      << console;
  EXPECT_NE(console.find("Warning - one or more texture names needed to be shortened"), std::string::npos);
}

// lib3ds, our lib3ds importer and the import library's tool read our file.
TEST_F(Chunk3dsWriterTest, OutsideReadersReadOurFile) {
  add_cube("box");
  QBObject *pyramid = add_triangle_soup("soup", 5);
  (void)pyramid;
  std::string console;
  written("peers.3ds", &console);
  std::string file = path("peers.3ds");
  Lib3dsFile *lib = lib3ds_file_load(file.c_str());
  ASSERT_NE(lib, nullptr);
  Lib3dsMesh *box = lib3ds_file_mesh_by_name(lib, "box");
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(box->points, 8u);
  EXPECT_EQ(box->faces, 12u);
  lib3ds_file_free(lib);
  QBObject *back = capture_console([&] { return do_lib3ds_load(file.c_str()); }, &console);
  ASSERT_NE(back, nullptr) << console;
  // 12 triangles of the cube and 5 of the soup.
  EXPECT_EQ(counts_of(back).surfaces, 17);
  object_delete(back);
  CommandResult info = run_command("assimp info " + shell_quote(file) + " -r");
  EXPECT_EQ(report_number(info.output, "Faces"), 17) << info.output;
  EXPECT_EQ(report_number(info.output, "Meshes"), 2) << info.output;
}

TEST_F(Chunk3dsWriterTest, RoundTripThroughOurReader) {
  QBObject *cube = add_cube("box");
  // A different shift on each axis, so that swapped axes cannot hide behind the symmetry of a
  // cube.
  Point3 shift{1, 2, 3};
  cube->translate(&shift);
  std::string console;
  written("round.3ds", &console);
  // Without sharing the cube would come back with 36 vertices and the sorted lists could not
  // match.
  prefs_optimize_3ds_import = 1;
  QBObject *back = capture_console([&] { return qb_import_3ds(path("round.3ds").c_str()); }, &console);
  ASSERT_NE(back, nullptr) << console;
  ASSERT_EQ(back->numchildren, 1);
  QBObject *o = object_get_kid_at(back, 0);
  // Sorting makes the comparison independent of vertex order; the coordinates themselves must
  // match exactly.
  auto sorted = [](QBObject *x) {
    std::vector<std::array<float, 3>> p;
    for (listitem *l = x->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      p.push_back({v->x, v->y, v->z});
    }
    std::sort(p.begin(), p.end());
    return p;
  };
  EXPECT_EQ(sorted(o), sorted(cube));
  EXPECT_EQ(o->geom.numsurface, 12);
  object_delete(back);
}

// Objects too large for the 16-bit counts refuse the export; the earlier
// file stays byte for byte.
TEST_F(Chunk3dsWriterTest, TooLargeObjectsLeaveTheEarlierFile) {
  add_cube("box");
  std::string console;
  written("kept.3ds", &console);
  const std::string before = read_bytes(path("kept.3ds"));
  struct Case {
    const char *name;
    int triangles;
    bool textured;
    const char *message;
  } cases[] = {{"textured", 21846, true, "This textured object has 21846 triangles"},
               {"untextured", 21846, false, "This object has 65538 vertices"},
               {"many triangles", 65536, false, "This object has 65536 triangles"}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QBObject *o = add_triangle_soup(c.name, c.triangles);
    if (c.textured) object_texture_set(o, load_texture(std::string(c.name) + ".png"));
    int ok = capture_console([&] { return write_3ds(path("kept.3ds").c_str(), world); }, &console);
    EXPECT_EQ(ok, 0);
    EXPECT_NE(console.find(c.message), std::string::npos) << console;
    EXPECT_EQ(read_bytes(path("kept.3ds")), before);
    // Takes the refused object out of the world again; otherwise it would still be there for the
    // next case and for the export that must succeed.
    object_delete(o);
  }
  // Just under the limits it is written.
  QBObject *o = add_triangle_soup("fits", 21845);
  object_texture_set(o, load_texture("fits.png"));
  int ok = capture_console([&] { return write_3ds(path("kept.3ds").c_str(), world); }, &console);
  EXPECT_EQ(ok, 1) << console;
}

}  // namespace
