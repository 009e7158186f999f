// The Meshframe plug-in's .x reader: the header check, frames and meshes,
// transforms of nested frames, and faults that end a block or the read.
#include <cmath>
#include <cstring>

#include "exchange_fixtures.h"
#include "xdx_reader.h"

namespace {

// Feeds .x text to the reader from memory and checks the scene tree that comes back: names, corner
// order, positions, and whether the read was complete. A successful read returns a top object that
// holds the file's objects as children, and the test that asked for it must delete it. Faults fall
// in two groups: those that keep what was built and report an incomplete read, and those that
// return no tree at all.
class XdxReader : public SceneTest {
 protected:
  QBObject *read(const std::string &text, bool *complete = nullptr) {
    // Starts false, so a read that returns without setting it counts as incomplete.
    bool done = false;
    QBObject *top = xdx_read_text(text.data(), text.size(), &done);
    if (complete) *complete = done;
    return top;
  }
};

// The first polygon object anywhere below `o`.
QBObject *first_mesh(QBObject *o) {
  // Goes depth first, trying a child before that child's own children. The object passed in is not
  // tested itself, and a tree without polygon objects gives null.
  for (listitem *l = o->children; l; l = l->next) {
    QBObject *k = (QBObject *)l->data;
    if (k->type == OBJECT_TYPE_POLY) return k;
    if (QBObject *m = first_mesh(k)) return m;
  }
  return nullptr;
}

// One face over the unit points of x, y and z. It ends in a line end so that other blocks can be
// joined before and after it.
const char kTriangle[] = "Mesh tri {\n3;\n1.0;0.0;0.0;,\n0.0;1.0;0.0;,\n0.0;0.0;1.0;;\n1;\n3;0,1,2;;\n}\n";

TEST_F(XdxReader, HeaderKinds) {
  struct Case {
    const char *header;
    XdxHeaderKind kind;
    const char *message;
  } cases[] = {
      {"xof 0302txt 0064", XDX_HEADER_TEXT, nullptr},
      {"xof 0303bin 0032", XDX_HEADER_BINARY, "This is a binary file."},
      {"xof 0302tzip0064", XDX_HEADER_TEXT_ZIP, "This is a compressed text file."},
      {"xof 0302bzip0064", XDX_HEADER_BINARY_ZIP, "This is a compressed binary file."},
      {"xof 0302abcd0064", XDX_HEADER_UNKNOWN, "This is an unknown file type."},
      {"ply\nformat ascii", XDX_HEADER_NOT_X, "This is not a valid X file !"},
      {"xof 03", XDX_HEADER_NOT_X, "This is not a valid X file !"},
  };
  for (const Case &c : cases) {
    // The length is passed along because the header may be short: "xof 03" has 6 bytes where a
    // full header has 16.
    size_t n = std::strlen(c.header);
    EXPECT_EQ(xdx_header_kind(c.header, n), c.kind) << c.header;
    testing::internal::CaptureStderr();
    EXPECT_EQ(xdx_check_header(c.header, n), c.kind == XDX_HEADER_TEXT ? 1 : 0);
    std::string shown = testing::internal::GetCapturedStderr();
    if (c.message) {
      EXPECT_NE(shown.find(c.message), std::string::npos) << shown;
    } else {
      EXPECT_EQ(shown, "");
    }
  }
}

TEST_F(XdxReader, MeshesWithCommentsAndLineEndsOfEveryKind) {
  // Mixes CR LF, LF CR and plain LF, and both comment marks, // and #.
  std::string text = "// made by hand\r\nHeader { 1; 0; 1; }\n\r# another comment\n";
  text += kTriangle;
  bool complete = false;
  QBObject *top = read(text, &complete);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(complete);
  QBObject *tri = first_mesh(top);
  ASSERT_NE(tri, nullptr);
  EXPECT_STREQ(tri->name, "tri");
  ASSERT_EQ(tri->geom.numsurface, 1);
  Surface *s = (Surface *)tri->geom.surfacelist->data;
  EXPECT_FALSE(s->flags & SURFACE_TWOSIDED);
  EXPECT_TRUE(s->flags & SURFACE_SMOOTH);
  // Corners from the last index to the first, z negated.
  const float want[3][3] = {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}};
  int i = 0;
  for (listitem *c = s->svlist; c; c = c->next, i++) {
    Vertex *v = ((SVertex *)c->data)->vertex;
    EXPECT_EQ(v->x, want[i][0]);
    EXPECT_EQ(v->y, want[i][1]);
    EXPECT_EQ(v->z, want[i][2]);
  }
  object_delete(top);
}

TEST_F(XdxReader, EqualPositionsShareAVertex) {
  // Points 0 and 3 differ only in the sign of zero and must compare equal, so four points give
  // three vertices. The second face, 3,2,1, then uses the same three vertices as the first, and
  // both faces stay.
  QBObject *top = read("Mesh {\n4;\n0;0;0;,\n1;0;0;,\n0;1;0;,\n-0.0;0;0;;\n2;\n3;0,1,2;,\n3;3,2,1;;\n}\n");
  ASSERT_NE(top, nullptr);
  QBObject *o = first_mesh(top);
  ASSERT_NE(o, nullptr);
  EXPECT_STREQ(o->name, "");
  EXPECT_EQ(o->geom.numvert, 3);
  EXPECT_EQ(o->geom.numsurface, 2);
  object_delete(top);
}

TEST_F(XdxReader, NestedFramesTransformInsideOut) {
  // The outer frame turns a quarter about z; the inner one moves along x
  // in the outer frame's own axes.
  std::string text =
      "Frame outer {\nFrameTransformMatrix {\n0,1,0,0,\n-1,0,0,0,\n0,0,1,0,\n0,0,0,1;;\n}\n"
      "Frame inner {\nFrameTransformMatrix {\n1,0,0,0,\n0,1,0,0,\n0,0,1,0,\n2,0,0,1;;\n}\n"
      "Mesh m {\n3;\n0;0;0;,\n1;0;0;,\n0;0;1;;\n1;\n3;0,1,2;;\n}\n}\n}\n";
  QBObject *top = read(text);
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(scene_tree(top), "outer(inner(m))");
  QBObject *m = first_mesh(top);
  ASSERT_NE(m, nullptr);
  Surface *s = (Surface *)m->geom.surfacelist->data;
  // Points are row vectors, taken through the inner matrix first. (1,0,0) moves to (3,0,0), then
  // the quarter turn gives (0,3,0). The other order would give (2,1,0). The first corner comes
  // from (0,0,1): moved to (2,0,1), turned to (0,2,1), then z is negated.
  const float want[3][3] = {{0, 2, -1}, {0, 3, 0}, {0, 2, 0}};
  int i = 0;
  for (listitem *c = s->svlist; c; c = c->next, i++) {
    Vertex *v = ((SVertex *)c->data)->vertex;
    EXPECT_NEAR(v->x, want[i][0], 1e-6) << i;
    EXPECT_NEAR(v->y, want[i][1], 1e-6) << i;
    EXPECT_NEAR(v->z, want[i][2], 1e-6) << i;
  }
  object_delete(top);
}

TEST_F(XdxReader, LongWordsAreCut) {
  std::string name(100, 'n');
  // The 36 letters beyond the first 64 must be dropped with the word. Left in the input, they
  // would stand where the opening brace is expected.
  QBObject *top = read("Frame " + name + " {\n" + kTriangle + "}\n");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(std::string(((QBObject *)top->children->data)->name), std::string(64, 'n'));
  object_delete(top);
}

TEST_F(XdxReader, AWrongTokenEndsItsBlockKeepingWhatWasBuilt) {
  bool complete = true;
  // The triangle inside f comes before the wrong token and is kept. The one after the frame does
  // not appear in the tree.
  QBObject *top = read(std::string(kTriangle) + "Frame f {\n" + kTriangle + "; oops\n}\n" + kTriangle, &complete);
  ASSERT_NE(top, nullptr);
  EXPECT_FALSE(complete);
  EXPECT_EQ(scene_tree(top), "tri f(tri)");
  object_delete(top);

  // The text ends in the middle of the second point, yet a top object still comes back, with the
  // read marked incomplete.
  top = read("Mesh cut {\n3;\n1;0;0;,\n0;1;\n", &complete);
  ASSERT_NE(top, nullptr);
  EXPECT_FALSE(complete);
  object_delete(top);
}

TEST_F(XdxReader, FaultsThatWouldGiveAWrongSceneReadNothing) {
  std::string deep;
  // Opens XDX_MAX_DEPTH + 2 frames, past the bound, while the accepted text further down opens
  // exactly XDX_MAX_DEPTH.
  for (int i = 0; i <= XDX_MAX_DEPTH + 1; i++) deep += "Frame {\n";
  const std::string faults[] = {
      "Mesh a {\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;0,1,3;;\n}\n",   // index beyond the vertices
      "Mesh a {\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n1;\n3;0,-1,2;;\n}\n",  // negative index
      "Frame f {\nFrameTransformMatrix {\n1,0,0,0,\n0,1,0,0,\n0,0,1,0,\n0,0,0,0;;\n}\n" + std::string(kTriangle) +
          "}\n",                                                      // w = 0
      "Mesh a {\n2000000000;\n0;0;0;;\n0;\n}\n",                     // count beyond the input
      "Mesh a {\n3;\n0;0;0;,\n1;0;0;,\n0;1;0;;\n1000000000;\n3;0,1,2;;\n}\n",
      deep,
  };
  for (const std::string &text : faults) {
    bool complete = true;
    EXPECT_EQ(read(text, &complete), nullptr) << text.substr(0, 60);
    EXPECT_FALSE(complete);
  }
  // Just within the bound: read.
  std::string ok;
  for (int i = 0; i < XDX_MAX_DEPTH; i++) ok += "Frame {\n";
  // The frames are never closed, so this also shows that input ending inside open blocks keeps its
  // mesh.
  QBObject *top = read(ok + kTriangle);
  ASSERT_NE(top, nullptr);
  EXPECT_NE(first_mesh(top), nullptr);
  object_delete(top);
}

}  // namespace
