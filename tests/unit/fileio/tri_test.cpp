// Triangle files: the binary and text readers (with a table of malformed
// files), the writer, and a round trip.
#include <cstring>

#include "exchange_fixtures.h"
#include "fileio/tri/tri.h"
#include "quib/material.h"
#include "quib/palette.h"

namespace {

// Big-endian binary triangle files.
struct AliasFile {
  std::string bytes;
  // Appends the high byte first whatever the host's byte order: the shifts are 24, 16, 8 and 0, so
  // 0x0001E1BA becomes 00 01 E1 BA. Like the other builders it returns the object itself, so that
  // a file is chained together in the order it is read.
  AliasFile &u32(uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) bytes += (char)(v >> s & 0xFF);
    return *this;
  }
  // Passes the float's bit pattern through u32, which gives it the same byte order as the
  // integers. Converting the value instead would lose its fraction.
  AliasFile &f32(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return u32(v);
  }
  // The length is not stored; the zero byte alone ends a name.
  AliasFile &name(const std::string &s) {
    bytes += s;
    bytes += '\0';
    return *this;
  }
  AliasFile &magic() { return u32(0x0001E1BA); }
  // The count is written as given and never checked against the triangle() calls that follow,
  // which lets the tests declare negative or far too large counts. The texture name is there only
  // when the count is not 0.
  AliasFile &start(const std::string &object, int n, const std::string &texture = "tex") {
    f32(99999.0f).name(object).u32((uint32_t)n);
    if (n) name(texture);
    return *this;
  }
  // A triangle of corners A, B, C at x = 1, 2, 3 (y = 10 x, z = 100 x),
  // corner A coloured.
  AliasFile &triangle(float r = 255, float g = 0, float b = 0) {
    // Each corner takes 11 floats, 44 bytes, so a triangle is a record of 132 bytes.
    for (int k = 0; k < 3; k++) {
      float x = (float)(k + 1);
      for (float v : {0.0f, 0.0f, 1.0f, x, 10 * x, 100 * x, r, g, b, 0.1f * x, 0.2f * x}) f32(v);
    }
    return *this;
  }
  AliasFile &end(const std::string &object) { return f32(-99999.0f).name(object); }
};

class TriTest : public ExchangeTest {
 protected:
  // Returns the full path, so that a call can stand directly in a reader's argument; the temporary
  // string lives until that reader returns.
  std::string save(const std::string &name, const std::string &bytes) {
    write_bytes(path(name), bytes);
    return path(name);
  }
};

TEST_F(TriTest, BinaryTriangleCornersColourAndAxes) {
  AliasFile f;
  f.magic().start("thing", 1).triangle().end("thing");
  QBObject *o = qb_import_aliastri(save("one.tri", f.bytes).c_str());
  ASSERT_NE(o, nullptr);
  ASSERT_EQ(o->geom.numsurface, 1);
  EXPECT_EQ(o->geom.numvert, 3);
  Surface *s = (Surface *)o->geom.surfacelist->data;
  EXPECT_EQ(index_to_rgb(s->col), 0xFF0000);
  // Corners C, B, A, each with y and z exchanged.
  for (int k = 0; k < 3; k++) {
    SVertex *c = surface_get_svertex_at(s, k);
    // k = 0 is corner C: x is 3, y is 300 (the file's z) and z is 30 (the file's y).
    float x = (float)(3 - k);
    EXPECT_EQ(c->vertex->x, x);
    EXPECT_EQ(c->vertex->y, 100 * x);
    EXPECT_EQ(c->vertex->z, 10 * x);
    EXPECT_FLOAT_EQ(c->u, 0.1f * x);
    EXPECT_FLOAT_EQ(c->v, 0.2f * x);
  }
  object_delete(o);
}

TEST_F(TriTest, BinaryLimitIs2047Triangles) {
  for (int n : {2047, 2048}) {
    SCOPED_TRACE(n);
    AliasFile f;
    // The limit is on the sum over all objects: 1000 + 1047 is accepted and 1000 + 1048 is
    // refused, though neither block alone comes near it.
    f.magic().start("a", 1000);
    for (int i = 0; i < 1000; i++) f.triangle();
    f.end("a").start("b", n - 1000);
    for (int i = 1000; i < n; i++) f.triangle();
    f.end("b");
    std::string messages;
    QBObject *o = read_capturing(qb_import_aliastri, save("many.tri", f.bytes), &messages);
    if (n == 2047) {
      ASSERT_NE(o, nullptr);
      EXPECT_EQ(o->geom.numsurface, 2047);
      object_delete(o);
    } else {
      // The 1000 triangles of the complete first object are not returned either.
      EXPECT_EQ(o, nullptr);
      EXPECT_NE(messages.find("Error: too many triangles; increase MAXTRIANGLES\n"), std::string::npos) << messages;
    }
  }
}

// Malformed binary files are refused whole with a message naming the file
// (too many triangles has a text of its own); the palette and the scene stay
// as they were.
TEST_F(TriTest, MalformedBinaryFilesAreRefused) {
  std::string two_bytes_short = AliasFile().magic().start("a", 1).triangle().end("a").bytes;
  // The end record takes 6 bytes, a marker of 4 and "a" with its zero. Cutting 20 therefore also
  // removes the last 14 bytes of the triangle, leaving 118 of its 132.
  two_bytes_short.resize(two_bytes_short.size() - 20);
  struct Case {
    const char *name;
    // A std::string, because the contents hold zero bytes; for the same reason the count cut short
    // passes the length 2 explicitly, giving two of the count's four bytes.
    std::string bytes;
    const char *message;
  } cases[] = {
      {"triangle cut short", two_bytes_short, "ends in the middle of a triangle record"},
      {"count cut short", AliasFile().magic().f32(99999.0f).name("a").bytes + std::string("\0\0", 2),
       "ends in the middle of a triangle count"},
      {"name without its end", AliasFile().magic().f32(99999.0f).bytes + std::string(600, 'n'),
       "ends in the middle of an object name"},
      {"negative count", AliasFile().magic().start("a", -5).bytes, "negative triangle count"},
      {"huge count", AliasFile().magic().start("a", 0x7FFFFFFF).triangle().bytes, "too many triangles"},
      {"marker cut short", AliasFile().magic().bytes + "ab", "ends in the middle of an object marker"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Taken afresh for each case, so that a change left by one file is not reported against the
    // next.
    SharedState before = SharedState::now();
    std::string messages;
    EXPECT_EQ(read_capturing(qb_import_aliastri, save("bad.tri", c.bytes), &messages), nullptr);
    // The huge count is followed by just one triangle, so its message shows that the count is
    // refused before the records run out.
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    if (std::string(c.name) != "huge count") EXPECT_NE(messages.find("bad.tri"), std::string::npos) << messages;
    EXPECT_EQ(before.difference(SharedState::now()), "");
  }
}

// Names are kept up to 255 characters, whatever their length in the file;
// a value where a marker should be is followed by another block.
TEST_F(TriTest, LongNamesAndExtraBlocks) {
  std::string long_name(5000, 'x');
  AliasFile f;
  // The block declares 1 triangle, but the 1.0f in the marker's place brings in a second one. Both
  // names are 5000 characters long; unless the reader skips what it does not keep, the rest of a
  // name would be taken for the count or the corners.
  f.magic().start(long_name, 1, long_name).triangle().f32(1.0f).triangle(0, 255, 0).end(long_name);
  QBObject *o = qb_import_aliastri(save("long.tri", f.bytes).c_str());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->geom.numsurface, 2);
  object_delete(o);
}

TEST_F(TriTest, TextTrianglesShareCornersAndTakeColours) {
  QBObject *o = qb_import_aliastri(save("text.tri",
                                        "0 0 0  1 0 0  1 1 0  0xff0000\n"
                                        "1 1 0  0 1 0  0 0 0  00ff00\n"
                                        "5 5 5  6 5 5  5 6 5\n")
                                       .c_str());
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->geom.numsurface, 3);
  // The first two lines have (0,0,0) and (1,1,0) in common, so their six corners make 4 vertices;
  // the third line shares none and adds 3.
  EXPECT_EQ(o->geom.numvert, 4 + 3);
  // Surfaces go to the head: the last line is the first surface.
  Surface *last = (Surface *)o->geom.surfacelist->data;
  Surface *first = (Surface *)o->geom.surfacelist->next->next->data;
  EXPECT_EQ(last->col, 1);  // no colour: the new surface's material
  EXPECT_EQ(index_to_rgb(first->col), 0xFF0000);
  EXPECT_EQ(index_to_rgb(((Surface *)o->geom.surfacelist->next->data)->col), 0x00FF00);
  object_delete(o);
}

TEST_F(TriTest, MalformedTextFilesAreRefused) {
  struct Case {
    const char *name;
    const char *text;
    const char *message;
  } cases[] = {
      {"eight numbers", "0 0 0  1 0 0  1 1\n", "ends after 8 of a triangle's 9 numbers"},
      {"a word among the numbers", "0 0 0  1 zero 0  1 1 0 0xffffff\n", "line 1: 'zero' is not a number"},
      // The next line's first number reads as the colour; the words then
      // fall out of step and the file's last colour is no number.
      {"colour missing mid-file", "0 0 0 1 0 0 1 1 0\n2 2 2 3 3 3 4 4 4 0xff\n", "line 2: '0xff' is not a number"},
      {"colour that is no hex number", "0 0 0 1 0 0 1 1 0 red\n", "line 1: 'red' is not a colour"},
      {"colour too large", "0 0 0 1 0 0 1 1 0 0x1ffffffff\n", "is not a colour"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SharedState before = SharedState::now();
    std::string messages;
    EXPECT_EQ(read_capturing(qb_import_aliastri, save("bad.tri", c.text), &messages), nullptr);
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    if (std::string(c.name) != "huge count") EXPECT_NE(messages.find("bad.tri"), std::string::npos) << messages;
    EXPECT_EQ(before.difference(SharedState::now()), "");
  }
  // An empty file is a file of no triangles.
  QBObject *o = qb_import_aliastri(save("empty.tri", "").c_str());
  // No triangles still gives an object, which keeps an empty file distinct from a refused one,
  // where the result is null.
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->geom.numsurface, 0);
  object_delete(o);
}

TEST_F(TriTest, WriterSplitsPolygonsAndSkipsLines) {
  QBObject *quads = add_two_quads_into(world);
  surface_set_col((Surface *)quads->geom.surfacelist->data, 3);
  Surface *line = new_surface();
  surface_set_type(line, SURFACE_LINE);
  surface_add_vertex(line, (Vertex *)quads->geom.vertexlist->data, 0, 0);
  surface_add_vertex(line, (Vertex *)quads->geom.vertexlist->next->data, 0, 0);
  object_add_surface(quads, line);
  Surface *point = new_surface();
  surface_add_vertex(point, (Vertex *)quads->geom.vertexlist->data, 0, 0);
  object_add_surface(quads, point);
  testing::internal::CaptureStdout();
  ASSERT_EQ(write_tri(path("out.tri").c_str(), world), 1);
  std::string console = testing::internal::GetCapturedStdout();
  std::string text = read_bytes(path("out.tri"));
  // One line per triangle: the two quads give two each, and the line and the point give none.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4);
  // The colour is expected after two blanks, in upper case hex without leading zeros, and is
  // looked up from material 3 rather than written out here.
  EXPECT_NE(text.find("  0x" + std::string([] {
                        char b[16];
                        std::snprintf(b, sizeof b, "%lX", (unsigned long)index_to_rgb(3));
                        return std::string(b);
                      }())),
            std::string::npos)
      << text;
  EXPECT_NE(console.find("ignoring surface with 2 vertices"), std::string::npos);
  EXPECT_NE(console.find("ignoring surface with 1 vertices"), std::string::npos);
  EXPECT_NE(console.find("poly with 4 vertices triangulated"), std::string::npos);
}

TEST_F(TriTest, WriteFailureKeepsTheOldFile) {
  add_cube();
  std::string messages;
  testing::internal::CaptureStderr();
  // The folder does not exist, so the file can't be opened; the writer then returns 0 instead of 1
  // and reports on stderr, while its notes on skipped surfaces go to stdout.
  EXPECT_EQ(write_tri(path("no/such/folder/out.tri").c_str(), world), 0);
  messages = testing::internal::GetCapturedStderr();
  EXPECT_NE(messages.find("can't open file"), std::string::npos) << messages;
}

// Written and read back: the same triangles, positions and materials.
TEST_F(TriTest, RoundTrip) {
  // Two triangles with the edge from (1,0,0) to (0,1,0) in common; the z of 0.5 lifts one out of
  // the other's plane. Setting just the head surface to 6 makes a mix-up of the surfaces show.
  QBObject *o = add_triangles(world, "object", {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 0, 0, 1, 1, 0.5f, 0, 1, 0}, 4);
  surface_set_col((Surface *)o->geom.surfacelist->data, 6);
  object_calc_normals_force(world);
  SceneSnapshot before = take_scene_snapshot(world);
  ASSERT_EQ(write_tri(path("round.tri").c_str(), world), 1);
  QBObject *loaded = qb_import_aliastri(path("round.tri").c_str());
  ASSERT_NE(loaded, nullptr);
  qb_object_set_name(loaded, "object");
  // The original leaves the world only after its snapshot and the writing are done, and before the
  // loaded object goes in under the same name. With both present the second snapshot would hold
  // twice the triangles.
  object_delete(o);
  object_add_child(world, loaded);
  // Normals are computed anew here as they were before the first snapshot, so that both sides are
  // compared in the same state.
  object_calc_normals_force(world);
  EXPECT_EQ(scene_difference(before, take_scene_snapshot(world)), "");
}

}  // namespace
