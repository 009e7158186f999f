// The readers of Quake 3 levels, RWX scripts, vector files and Quake II
// models: small fixtures for each rule, malformed files refused whole, and
// real files from Debian packages compared with the import library's tool.
#include <array>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "exchange_fixtures.h"
#include "fileio/md2/md2.h"
#include "fileio/levels/quake3_bsp.h"
#include "fileio/levels/rwx.h"
#include "fileio/drawings/vec.h"
#include "quib/exchange_files.h"
#include "quib/pref_values.h"

namespace {

// A level from the openarena-088-data package, taken out of its archive.
const char *const kArenaPak = "/usr/share/games/openarena/baseoa/pak6-patch088.pk3";
const char *const kArenaLevel = "maps/aggressor.bsp";

std::string exchange_fixture(const std::string &name) { return std::string(QUIB_FIXTURES) + "/exchange/" + name; }

// The MD2 axis preference is one global variable that the reader consults during an import. Each
// test starts by saving it and ends by putting it back, so a test that sets it cannot change the
// result of a later one.
class ReadersTest : public ExchangeTest {
 protected:
  int saved_swap = 1;
  void SetUp() override {
    ExchangeTest::SetUp();
    saved_swap = prefs_md2_swap_yz;
  }
  void TearDown() override {
    prefs_md2_swap_yz = saved_swap;
    ExchangeTest::TearDown();
  }
  // Returns the full path, so a call can stand inside the importer's argument list: the temporary
  // string lives until the end of that full expression, which keeps its c_str() valid for the
  // whole import.
  std::string write_text(const std::string &name, const std::string &text) {
    write_bytes(path(name), text);
    return path(name);
  }
};

// Copies the corners out in list order, so the result outlives the surface. The cast relies on a
// Vertex beginning with x, y and z laid out as in Point3.
std::vector<Point3> corner_positions(Surface *s) {
  std::vector<Point3> out;
  for (listitem *c = s->svlist; c; c = c->next) out.push_back(*(Point3 *)((SVertex *)c->data)->vertex);
  return out;
}

// Exact comparison is enough here: the fixtures use small values that a float holds exactly, and
// exchanging or negating axes does not round. Negating 0 is harmless too, since -0 equals 0.
bool same(const Point3 &a, const Point3 &b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

// ---------------------------------------------------------------- Quake 3

TEST_F(ReadersTest, LevelGivesAnObjectPerTextureWithItsPolygonFaces) {
  std::string messages;
  QBObject *level = read_capturing(qb_import_quake3bsp, exchange_fixture("level.bsp"), &messages);
  ASSERT_NE(level, nullptr) << messages;
  EXPECT_EQ(level->type, OBJECT_TYPE_WORLD);
  ASSERT_EQ(level->numchildren, 2);
  QBObject *wall = (QBObject *)level->children->data, *floor = (QBObject *)level->children->next->data;
  // The quad (c0..c3) is two triangles (c0, c2, c1) and (c0, c3, c2) with
  // six vertices of their own; the patch gives nothing.
  EXPECT_EQ(wall->geom.numsurface, 2);
  // Two triangles with three vertices each: c0 and c2 lie on both triangles but are stored twice.
  EXPECT_EQ(wall->geom.numvert, 6);
  EXPECT_EQ(floor->geom.numsurface, 1);
  EXPECT_EQ(floor->geom.numvert, 3);
  // Surfaces are put at the front: the last triangle made comes first.
  Surface *second = (Surface *)wall->geom.surfacelist->data, *first = (Surface *)wall->geom.surfacelist->next->data;
  // The point (1, 2, 3) of the file becomes (1, 3, -2). This mapping is a rotation and keeps the
  // handedness, so the exchange of c1 and c2 in the expected corners comes from the order in which
  // the reader takes them, not from the axes.
  auto p = [](float x, float y, float z) { return Point3{x, z, -y}; };  // file axes to ours
  std::vector<Point3> a = corner_positions(first), b = corner_positions(second);
  // The size is asserted before the corners are indexed.
  ASSERT_EQ(a.size(), 3u);
  EXPECT_TRUE(same(a[0], p(1, 2, 3)) && same(a[1], p(4, 5, 3)) && same(a[2], p(4, 2, 3)));
  EXPECT_TRUE(same(b[0], p(1, 2, 3)) && same(b[1], p(1, 5, 3)) && same(b[2], p(4, 5, 3)));
  // (1, 2, 3) with (0.5, 0.25) is (1, 3, -2) with (0.5, -0.25).
  SVertex *c0 = (SVertex *)first->svlist->data;
  EXPECT_TRUE(same(*(Point3 *)c0->vertex, Point3{1, 3, -2}));
  EXPECT_FLOAT_EQ(c0->u, 0.5f);
  EXPECT_FLOAT_EQ(c0->v, -0.25f);
  EXPECT_EQ(tree_inconsistency(level), "");
  object_delete(level);
}

TEST_F(ReadersTest, MalformedLevelsAreRefusedWholeOrSkipFaces) {
  // The field result says whether a level comes back at all. A level without textures gives null
  // with no complaint about the format, which is a different outcome from a damaged one.
  struct Case {
    const char *file;
    bool result;
    const char *message;  // part of what the user is told, "" for nothing
  } cases[] = {
      {"truncated.bsp", false, "not a Quake 3 level: its face lump"},
      {"no_textures.bsp", false, ""},
      {"face_past_vertices.bsp", true, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.file);
    // Taken before the import and compared after the level has been deleted, so a refusal and a
    // successful load followed by a delete must both leave the shared state as it was.
    SharedState before = SharedState::now();
    std::string messages;
    QBObject *level = read_capturing(qb_import_quake3bsp, exchange_fixture(c.file), &messages);
    EXPECT_EQ(level != nullptr, c.result);
    if (*c.message) EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    // An empty message forbids only text that mentions Quake 3; other output is let through.
    if (!*c.message) EXPECT_EQ(messages.find("Quake 3"), std::string::npos) << messages;
    if (level) {
      // The quad past the vertex records is skipped; the triangle stays.
      TreeCounts n = counts_of(level);
      EXPECT_EQ(n.surfaces, 1);
      object_delete(level);
    }
    EXPECT_EQ(before.difference(SharedState::now()), "");
  }
  // A Quake 3 header is 8 bytes plus 17 lump entries of 8, 144 in all, so 100 bytes cannot hold
  // it. The zeros have no valid identifier either; expecting "shorter" pins down that the length
  // is tested first, before fields are read.
  std::vector<unsigned char> bytes(100, 0);
  Q3Level parsed;
  std::string error;
  EXPECT_FALSE(parse_quake3_level(bytes.data(), bytes.size(), &parsed, &error));
  EXPECT_NE(error.find("shorter"), std::string::npos);
  EXPECT_EQ(qb_import_quake3bsp(path("missing.bsp").c_str()), nullptr);
}

TEST_F(ReadersTest, TexturesAreFoundFromTheParentOfTheLevelsFolder) {
  // The level goes into maps and the picture into textures/base beside it, so a search that
  // started in the level's own folder would not find the picture.
  std::filesystem::create_directories(dir / "maps");
  std::filesystem::create_directories(dir / "textures/base");
  std::filesystem::copy_file(exchange_fixture("level.bsp"), dir / "maps/level.bsp");
  // The JPEG is made from a PNG fixture while the test runs, so this test needs ImageMagick's
  // convert.
  CommandResult jpeg = run_command("convert " + shell_quote(std::string(QUIB_FIXTURES) + "/images/rgb.png") + " " +
                                   shell_quote(path("textures/base/wall.jpg")));
  ASSERT_EQ(jpeg.status, 0) << jpeg.output;
  QBObject *level = qb_import_quake3bsp(path("maps/level.bsp").c_str());
  ASSERT_NE(level, nullptr);
  QBObject *wall = (QBObject *)level->children->data, *floor = (QBObject *)level->children->next->data;
  EXPECT_TRUE(qb_object_has_texture(wall));
  // No picture was made for the floor: a texture that cannot be found leaves its object plain and
  // does not stop the import.
  EXPECT_FALSE(qb_object_has_texture(floor));
  object_delete(level);
}

// The real level: as many triangles as its polygon faces give (each n
// corners make n - 2), counted by a short script; the import library's tool
// reads the same level.
TEST_F(ReadersTest, RealLevelGivesTheTrianglesOfItsPolygonFaces) {
  if (!std::filesystem::exists(kArenaPak)) GTEST_SKIP() << "openarena-088-data is not installed";
  std::string bsp = path("aggressor.bsp"), pk3 = path("aggressor.pk3");
  // The script does three jobs: it unpacks the level for our reader, packs that level alone into a
  // small archive for the outside tool, and prints the expected count. Lump 13 holds the faces,
  // its directory entry is at 8 + 13 * 8 = 112, and a face record is 104 bytes. Field 2 is the
  // face type, 1 for a polygon, and field 4 the number of corners, so a face of 5 corners adds 3.
  std::string script = "import struct, sys, zipfile\n"
                       "data = zipfile.ZipFile(sys.argv[1]).read(sys.argv[2])\n"
                       "open(sys.argv[3], 'wb').write(data)\n"
                       "out = zipfile.ZipFile(sys.argv[4], 'w'); out.writestr(sys.argv[2], data); out.close()\n"
                       "off, n = struct.unpack_from('<ii', data, 8 + 13 * 8)\n"
                       "faces = [struct.unpack_from('<5i', data, off + 104 * i) for i in range(n // 104)]\n"
                       "print(sum(f[4] - 2 for f in faces if f[2] == 1 and f[4] >= 3))\n";
  CommandResult r = run_command("python3 -c " + shell_quote(script) + " " + kArenaPak + " " + kArenaLevel + " " +
                                shell_quote(bsp) + " " + shell_quote(pk3));
  ASSERT_EQ(r.status, 0) << r.output;
  long expected = std::strtol(r.output.c_str(), nullptr, 10);
  // strtol gives 0 for output that is not a number; this bound stops such a result from being
  // taken as the expected count.
  ASSERT_GT(expected, 1000);
  QBObject *level = qb_import_quake3bsp(bsp.c_str());
  ASSERT_NE(level, nullptr);
  TreeCounts n = counts_of(level);
  EXPECT_EQ(n.surfaces, expected);
  // Triangles share no vertices, even within one face, hence exactly three each.
  EXPECT_EQ(n.vertices, 3 * expected);
  EXPECT_EQ(tree_inconsistency(level), "");
  object_delete(level);
  CommandResult info = run_command("assimp info " + shell_quote(pk3) + " -r");
  ASSERT_EQ(info.status, 0) << info.output;
  long theirs = report_number(info.output, "Faces");
  EXPECT_GT(theirs, expected / 2) << "a cross-check only: the library counts curved and mesh faces its own way";
}

// ---------------------------------------------------------------- RWX

TEST_F(ReadersTest, RwxScriptsByTheirFirstWords) {
  // In each inner list the first number is the vertex count and the others are the corner counts
  // of the surfaces, in the order of the surface list. An empty outer list means a group without
  // children.
  struct Case {
    const char *name;
    std::string text;
    std::vector<std::vector<int>> objects;  // per object: vertices, then corners of each surface
  } cases[] = {
      {"quad", "# a quad\nClumpBegin\nVertex 0 0 0\nVertex 1 0 0\nVertex 1 1 0\nVertex 0 1 0\nQuad 1 2 3 4\nClumpEnd\n",
       {{4, 4}}},
      {"lower case", "clumpbegin\nvertex 0 0 0\nvertex 1 0 0\nvertex 1 1 0\ntriangle 1 2 3\nclumpend\n", {}},
      {"index 0 and past the end",
       "ClumpBegin\nVertex 0 0 0\nVertex 1 0 0\nVertex 1 1 0\nTriangle 0 2 3\nTriangle 1 2 9\nClumpEnd\n",
       {{3, 2, 2}}},
      {"nested clumps keep the inner one",
       "ClumpBegin\nVertex 0 0 0\nClumpBegin\nVertex 1 1 1\nVertex 2 2 2\nClumpEnd\nClumpEnd\n", {{2}}},
      {"no ClumpEnd", "ClumpBegin\nVertex 0 0 0\n", {}},
      {"outside a clump, blank lines, long words",
       "Vertex 1 2 3\n\n   \n" + std::string(300, 'x') + "\nClumpBegin\n  Vertex 1 2 3\r\nClumpEnd\r\n", {{1}}},
  };
  // Keywords match with their case, so the lower-case script opens no clump. A corner index
  // outside 1 to the vertex count is dropped while its surface stays: "0 2 3" and "1 2 9" each
  // keep two corners. An object joins the group only at ClumpEnd, and an inner ClumpBegin replaces
  // the clump already open. Leading blanks and carriage returns do no harm.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    QBObject *group = qb_import_rwx(write_text("s.rwx", c.text).c_str());
    // A script that yields no object still gives an empty group; null is kept for a file that
    // cannot be opened, as checked at the end.
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->type, OBJECT_TYPE_GROUP);
    // This must stop the test on a mismatch, because the loop below indexes the expected objects
    // by the position of the child.
    ASSERT_EQ(group->numchildren, (int)c.objects.size());
    int i = 0;
    for (listitem *k = group->children; k; k = k->next, i++) {
      QBObject *o = (QBObject *)k->data;
      const std::vector<int> &want = c.objects[(size_t)i];
      EXPECT_EQ(o->geom.numvert, want[0]);
      ASSERT_EQ(o->geom.numsurface, (int)want.size() - 1);
      // Starts at 1 because slot 0 holds the vertex count.
      int j = 1;
      for (listitem *l = o->geom.surfacelist; l; l = l->next) EXPECT_EQ(((Surface *)l->data)->numvert, want[(size_t)j++]);
    }
    EXPECT_EQ(tree_inconsistency(group), "");
    object_delete(group);
  }
  std::string messages;
  EXPECT_EQ(read_capturing(qb_import_rwx, path("missing.rwx"), &messages), nullptr);
  EXPECT_NE(messages.find("missing.rwx"), std::string::npos);
}

TEST_F(ReadersTest, RwxVertexPositionsAsWritten) {
  // The words after the third coordinate are ignored, and 3e1 is read as 30. Unlike the level
  // reader, this one leaves the axes as they are in the file.
  QBObject *group = qb_import_rwx(
      write_text("p.rwx", "ClumpBegin\nVertex 1.5 -2 3e1 UV 0 1\nVertex 4 5 6\nVertex 0 0 1\nTriangle 1 2 3\nClumpEnd\n")
          .c_str());
  ASSERT_NE(group, nullptr);
  QBObject *o = (QBObject *)group->children->data;
  std::vector<Point3> p = corner_positions((Surface *)o->geom.surfacelist->data);
  ASSERT_EQ(p.size(), 3u);
  EXPECT_TRUE(same(p[0], Point3{1.5f, -2, 30}));
  EXPECT_TRUE(same(p[1], Point3{4, 5, 6}));
  object_delete(group);
}

// ---------------------------------------------------------------- VEC

TEST_F(ReadersTest, VectorFilesGiveOpenLinesSharingPoints) {
  // The field lines follows the order of the surface list, which for this reader is the order of
  // the file.
  struct Case {
    const char *name, *text;
    bool ok;
    int vertices;
    std::vector<int> lines;  // corners of each line
  } cases[] = {
      {"shared point", "2\n0 0 1 1\n3\n1 1 2 0 3 1\n", true, 4, {2, 3}},
      {"count 0", "0\n2 5 5 6 6\n", true, 2, {0, 2}},
      {"comments between and after", "# head\n2 0 0 1 0\n# tail\n\n# more\n", true, 2, {2}},
      {"empty file", "", true, 0, {}},
      {"count is not a number", "2 0 0 1 1\nx\n", false, 0, {}},
      {"too few pairs", "3\n0 0 1 1\n", false, 0, {}},
  };
  // Equal points become one vertex: the first case lists five pairs, but 1 1 occurs twice, which
  // leaves 4. A count of 0 still makes a line, one without corners, and line breaks matter only
  // for ending a comment. An empty file is valid and gives an empty object.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SharedState before = SharedState::now();
    std::string messages;
    QBObject *o = read_capturing(qb_import_vector, write_text("v.vec", c.text), &messages);
    ASSERT_EQ(o != nullptr, c.ok) << messages;
    if (!o) {
      // A refused file must be named to the user, and nothing of the lines read before the error
      // may stay behind.
      EXPECT_NE(messages.find("v.vec"), std::string::npos) << messages;
      EXPECT_EQ(before.difference(SharedState::now()), "");
      continue;
    }
    EXPECT_EQ(o->geom.numvert, c.vertices);
    ASSERT_EQ(o->geom.numsurface, (int)c.lines.size());
    size_t i = 0;
    for (listitem *l = o->geom.surfacelist; l; l = l->next, i++) {
      Surface *s = (Surface *)l->data;
      EXPECT_EQ(s->type, SURFACE_LINE);
      EXPECT_EQ(s->numvert, c.lines[i]);
      for (const Point3 &p : corner_positions(s)) EXPECT_EQ(p.y, 0);
    }
    object_delete(o);
  }
}

TEST_F(ReadersTest, VectorPointsLieInThePlaneYZero) {
  VecLines records;
  std::string error;
  // The text ends on a digit without a newline, and the length passed leaves out the terminating
  // zero, so the parser has to finish the last number at the end of the buffer.
  const char text[] = "2 0 0 1 1\n3 1 1 2 0 3 1";
  ASSERT_TRUE(parse_vec(text, sizeof text - 1, &records, &error));
  QBObject *o = build_vec(records);
  // The shared point (x 1, z 1) is one vertex used by both lines.
  Surface *a = (Surface *)o->geom.surfacelist->data, *b = (Surface *)o->geom.surfacelist->next->data;
  // Compares the pointers, not the positions: two separate vertices at the same place would fail
  // here.
  EXPECT_EQ(surface_get_vertex(a, 1), surface_get_vertex(b, 0));
  EXPECT_TRUE(same(*(Point3 *)surface_get_vertex(b, 2), Point3{3, 0, 1}));
  // New vertices go to the front: the last point read is the first vertex.
  EXPECT_TRUE(same(*(Point3 *)o->geom.vertexlist->data, Point3{3, 0, 1}));
  object_delete(o);
}

// ---------------------------------------------------------------- MD2

// A small MD2 file: one frame, the given positions as bytes with scale 1
// and translate 0, two texture pairs, the given triangles.
std::string md2_bytes(const std::vector<std::array<uint8_t, 3>> &vertices, const std::vector<Md2Triangle> &triangles) {
  std::string b;
  // These helpers append numbers in the byte order of the host, while MD2 is little-endian, so the
  // fixtures are right on little-endian machines.
  auto i32 = [&b](int32_t v) { b.append((const char *)&v, 4); };
  auto i16 = [&b](int16_t v) { b.append((const char *)&v, 2); };
  auto f32 = [&b](float v) { b.append((const char *)&v, 4); };
  // A frame is 12 bytes of scale, 12 of translation and 16 of name, then 4 for each vertex: 40 + 4
  // * nv.
  int nv = (int)vertices.size(), nt = (int)triangles.size(), np = 2, frame = 40 + 4 * nv;
  // The header is 17 fields of 4 bytes, so the data starts at 68. With 4 vertices and 2 triangles
  // the triangles start at 76, the frame at 100, the drawing commands at 156, and the file ends at
  // 160.
  int tc = 68, tri = tc + 4 * np, fr = tri + 12 * nt, gl = fr + frame;
  b = "IDP2";
  // The identifier is field 0 and these follow as fields 1 to 16: vertices are 6, triangles 8,
  // frames 10, and the offsets of texture pairs, triangles and frames 12, 13 and 14. The test of
  // damaged headers relies on this numbering.
  for (int v : {8, 256, 256, frame, 0, nv, np, nt, 1, 1, 68, tc, tri, fr, gl, gl + 4}) i32(v);
  // Two pairs in pixels, (0, 0) and (128, 64), on a skin of 256 by 256.
  for (int16_t v : {0, 0, 128, 64}) i16(v);
  for (const Md2Triangle &t : triangles) {
    for (int16_t v : t.vertex) i16(v);
    for (int16_t v : t.tex_coord) i16(v);
  }
  for (int k = 0; k < 3; k++) f32(1);
  for (int k = 0; k < 3; k++) f32(0);
  // The length is given because the name is padded with zero bytes, at which a plain append would
  // stop.
  b.append("frame0\0\0\0\0\0\0\0\0\0\0", 16);
  for (const auto &v : vertices) {
    b.append((const char *)v.data(), 3);
    // The fourth byte of a vertex is its normal index.
    b.push_back('\0');
  }
  i32(0);
  return b;
}

TEST_F(ReadersTest, Md2FrameZeroBecomesSmoothTriangles) {
  std::string file = path("t.md2");
  write_bytes(file, md2_bytes({{1, 2, 3}, {4, 2, 3}, {1, 5, 3}, {4, 5, 3}}, {{{0, 1, 2}, {0, 1, 1}}, {{1, 3, 2}, {0, 0, 1}}}));
  prefs_md2_swap_yz = 1;
  QBObject *o = qb_import_md2(file.c_str());
  ASSERT_NE(o, nullptr);
  // Triangles share vertices here, in contrast to the level reader: six corners use four.
  EXPECT_EQ(o->geom.numvert, 4);
  EXPECT_EQ(o->geom.numsurface, 2);
  // The surfaces are prepended: the file's first triangle is the last one.
  Surface *first = (Surface *)o->geom.surfacelist->next->data;
  EXPECT_TRUE(first->flags & SURFACE_SMOOTH);
  std::vector<Point3> p = corner_positions(first);
  EXPECT_TRUE(same(p[0], Point3{1, 3, 2}));  // y and z exchanged
  // Corner 1 uses the pair (128, 64): u is 128 / 256 = 0.5, and v is counted from the other edge,
  // 1 - 64 / 256 = 0.75.
  SVertex *c1 = surface_get_svertex_at(first, 1);
  EXPECT_FLOAT_EQ(c1->u, 0.5f);
  EXPECT_FLOAT_EQ(c1->v, 0.75f);
  object_delete(o);
  prefs_md2_swap_yz = 0;
  o = qb_import_md2(file.c_str());
  ASSERT_NE(o, nullptr);
  EXPECT_TRUE(same(corner_positions((Surface *)o->geom.surfacelist->next->data)[0], Point3{1, 2, 3}));
  object_delete(o);
}

TEST_F(ReadersTest, Md2CountsAndOffsetsOutsideTheFileAreRefused) {
  std::string good = md2_bytes({{1, 2, 3}, {4, 2, 3}, {1, 5, 3}}, {{{0, 1, 2}, {0, 1, 1}}});
  // Returns a changed copy with one header field overwritten, so each case differs from the valid
  // file in a single number.
  auto with_field = [&good](int field, int32_t value) {
    std::string b = good;
    std::memcpy(&b[4 * (size_t)field], &value, 4);
    return b;
  };
  struct Case {
    const char *name;
    std::string bytes;
  } cases[] = {
      {"empty", ""},
      {"short header", good.substr(0, 40)},
      {"wrong ident", "IDP3" + good.substr(4)},
      {"huge vertex count", with_field(6, 0x7FFFFFFF)},
      {"negative vertex count", with_field(6, -1)},
      {"negative triangle count", with_field(8, -5)},
      {"triangles past the end", with_field(8, 1000)},
      {"negative offset", with_field(12, -8)},
      {"frames past the end", with_field(10, 3)},
      {"offset near 2^31", with_field(14, 0x7FFFFFF0)},
      {"truncated", good.substr(0, good.size() - 10)},
  };
  // The valid file is 144 bytes, with its 52-byte frame at 88. Three frames would need 156 bytes
  // from there. The offset 0x7FFFFFF0 plus 52 exceeds the 32-bit range, so a sum made in int could
  // turn negative and slip through a comparison with the file size; the huge vertex count tries
  // the same with a product.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    write_bytes(path("bad.md2"), c.bytes);
    EXPECT_EQ(qb_import_md2(path("bad.md2").c_str()), nullptr);
  }
}

TEST_F(ReadersTest, Md2TrianglesNamingMissingEntriesAreSkipped) {
  // Only the first triangle is complete. The others name vertex 3 of 3, vertex -1, texture pair 2
  // of 2 and pair -1. A bad triangle costs just itself, whereas a bad header refuses the file.
  write_bytes(path("s.md2"), md2_bytes({{1, 2, 3}, {4, 2, 3}, {1, 5, 3}},
                                       {{{0, 1, 2}, {0, 1, 1}}, {{0, 1, 3}, {0, 1, 1}}, {{0, -1, 2}, {0, 1, 1}},
                                        {{0, 1, 2}, {0, 2, 1}}, {{0, 1, 2}, {-1, 1, 1}}}));
  QBObject *o = qb_import_md2(path("s.md2").c_str());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->geom.numsurface, 1);
  object_delete(o);
}

// Real models: the import library's tool counts the same triangles.
TEST_F(ReadersTest, RealModelsReadWithTheLibrarysCounts) {
  for (const char *model : {"MD2/faerie.md2", "MD2/sydney.md2"}) {
    SCOPED_TRACE(model);
    std::string file = std::string(ASSIMP_MODELS) + model;
    CommandResult info = run_command("assimp info " + shell_quote(file) + " -r");
    ASSERT_EQ(info.status, 0) << info.output;
    QBObject *o = qb_import_md2(file.c_str());
    ASSERT_NE(o, nullptr);
    EXPECT_EQ(o->geom.numsurface, report_number(info.output, "Faces"));
    EXPECT_GT(o->geom.numvert, 100);
    // Our triangles share vertices where they can, so the count may be lower than the library's
    // but not higher.
    EXPECT_LE(o->geom.numvert, report_number(info.output, "Vertices"));
    EXPECT_EQ(tree_inconsistency(o), "");
    object_delete(o);
  }
}

}  // namespace
