// Reading model files: hand-written files of the old format at each version
// where the layout changes, files the reader must refuse whole (each with
// its message and the shared state left as it was), and saves that fail.

#include <cstring>
#include <functional>

#include "file_size_limit.h"
#include "qb_file_fixtures.h"
#include "quib/colour.h"
#include "quib/hierarchy.h"

namespace {

// Runs the model-file reader and writer on real files in a scratch folder. One table pairs stored
// files of the old format with a check of what each version's layout should load as; another pairs
// broken text with the message and line number of its refusal. The remaining tests cover tolerated
// faults, header letters, line ends and saves. A loaded tree is separate from the live scene, so
// each test frees the tree it gets, and the refusal tests compare the shared state before and
// after the read.
QBObject *first_child(QBObject *o) { return o && o->children ? (QBObject *)o->children->data : nullptr; }
Surface *first_surface(QBObject *o) { return (Surface *)o->geom.surfacelist->data; }
SVertex *corner(Surface *s, int i) { return (SVertex *)list_get_item(s->svlist, i); }
// A surface stores only a palette index, so the colour is looked up there and packed as 0xRRGGBB
// for comparison with a hex literal.
long diffuse_of(Surface *s) { return rgb_floatv_to_long(qb_palette_get_material(s->col)->diffuse); }

struct OldCase {
  const char *file;
  const char *reason;
  // Runs only once the tree has loaded and its links have proved consistent, so a check may follow
  // pointers from top directly.
  std::function<void(QBObject *top)> check;
};

class QbOldFormat : public QbFileTest, public testing::WithParamInterface<OldCase> {};

TEST_P(QbOldFormat, ReadsTheLayoutOfItsVersion) {
  const OldCase &c = GetParam();
  QBObject *top = readfile_qb2(fixture(c.file).c_str());
  // Must be an ASSERT: the lines below dereference top, and an EXPECT would carry on with null.
  ASSERT_NE(top, nullptr) << c.reason;
  EXPECT_EQ(tree_inconsistency(top), "");
  c.check(top);
  object_free(top);
}

const OldCase old_cases[] = {
    {"v0_bgr_colour.qb", "version 0 colours are 0xBBGGRR: 0x0000FF is red",
     [](QBObject *top) { EXPECT_EQ(diffuse_of(first_surface(top)), 0xFF0000); }},
    {"v1_type.qb", "version 1 adds the surface type",
     [](QBObject *top) { EXPECT_EQ(first_surface(top)->type, SURFACE_CLOSED_LINE); }},
    {"v2_vertex_uv.qb", "versions 2 to 9 take corner coordinates from the vertex lines",
     [](QBObject *top) {
       // The corner is picked by its place in the surface's list, counted from 0, so this is the
       // second one.
       SVertex *c = corner(first_surface(top), 1);
       EXPECT_EQ(c->u, 0.75f);
       EXPECT_EQ(c->v, 0.5f);
     }},
    {"v3_red.qb", "a version-3 colour 0x0000FF is red; version 3 adds the shading bit",
     [](QBObject *top) {
       EXPECT_EQ(diffuse_of(first_surface(top)), 0xFF0000);
       EXPECT_EQ(surface_get_shading(first_surface(top)), 0);
     }},
    {"v4_blue.qb", "from version 4 colours are 0xRRGGBB: 0x0000FF is blue",
     [](QBObject *top) { EXPECT_EQ(diffuse_of(first_surface(top)), 0x0000FF); }},
    {"v5_items_before_points.qb", "version 5 reads its data items before the point count and adds two-sided",
     [](QBObject *top) {
       EXPECT_STREQ(top->url, "http://five");
       EXPECT_EQ(surface_get_twosided(first_surface(top)), 0);
     }},
    {"v6_items_after_children.qb", "version 6 reads data items after the child count; versions 0-6 centre the object",
     [](QBObject *top) {
       EXPECT_STREQ(top->data, "six\nlines");
       EXPECT_STREQ(top->url, "http://six");
       EXPECT_EQ(top->loc.x, 3.0f);  // the centre of the bounding box
       EXPECT_EQ(top->loc.z, 2.0f);
     }},
    {"v7_transforms.qb", "version 7 adds translation and rotation relative to the parent",
     [](QBObject *top) {
       EXPECT_EQ(top->loc.x, 1.0f);
       QBObject *kid = first_child(top);
       ASSERT_NE(kid, nullptr);
       EXPECT_EQ(kid->loc.x, 11.0f);
       EXPECT_EQ(kid->loc.y, 2.0f);
       // Vertices hold positions with the turn and the move already applied, not the local ones
       // from the file.
       Vertex *v = (Vertex *)kid->geom.vertexlist->data;
       EXPECT_EQ(v->x, 11.0f);  // (1,0,0) turned to (0,1,0), then moved by (11,2,3)
       EXPECT_EQ(v->y, 3.0f);
       EXPECT_EQ(v->z, 3.0f);
     }},
    {"v8_material.qb", "version 8 gives each surface a material line",
     [](QBObject *top) {
       QBMaterial *m = qb_palette_get_material(first_surface(top)->col);
       EXPECT_EQ(rgb_floatv_to_long(m->diffuse), 0x336699);
       EXPECT_EQ(m->shininess, 64.0f);
       EXPECT_EQ(m->transparency, 0.5f);
     }},
    {"v9_cube_texrep.qb", "version 9 adds the texture repeat; type 3 is a polygon object holding a box",
     [](QBObject *top) {
       EXPECT_EQ(top->texture_repeat[0], 2.0f);
       EXPECT_EQ(top->texture_repeat[1], 3.0f);
       EXPECT_EQ(top->type, OBJECT_TYPE_POLY);
       EXPECT_EQ(top->geom.numvert, 8 + 3);
     }},
    {"v10_corner_uv.qb", "version 10 takes corner coordinates from the corner lines",
     [](QBObject *top) {
       Surface *s = first_surface(top);
       EXPECT_EQ(s->type, SURFACE_LINE);
       EXPECT_EQ(corner(s, 2)->u, 0.625f);
       EXPECT_EQ(corner(s, 2)->v, 0.75f);
     }},
};

INSTANTIATE_TEST_SUITE_P(Versions, QbOldFormat, testing::ValuesIn(old_cases),
                         [](const testing::TestParamInfo<OldCase> &i) {
                           // Test names may hold only letters, digits and underscores, so the part
                           // from the dot on is cut: v8_material.qb becomes v8_material.
                           std::string n = i.param.file;
                           return n.substr(0, n.find('.'));
                         });

// ---- Files refused whole ----

struct BadCase {
  const char *name;
  std::string bytes;
  const char *message;  // part of the one message box
  int line;             // the line it names
};

std::string nested(int depth) {
  std::string s = "QUIBb\n";
  for (int i = 0; i < depth; i++) s += "OBJECT group\nkids 1\n";
  return s + "OBJECT poly\nkids 0\n";
}

std::string old_nested(int depth) {
  std::string s = "QUIBa\n";
  for (int i = 0; i < depth; i++)
    s += "OBJECT \"g\"\ntype 1\ntexturerep 1 1\ndataitems 0\npoints 0\nsurfaces 0\nchildren 1\n"
         "translation 0 0 0\nrotation 1 0 0 0 1 0 0 0 1\n";
  return s + std::string(4000, ' ');
}

const std::string head = "QUIBb\nMATERIAL \"new red\" rgb 0.9 0.1 0.1  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.2 0.2 0.2  shi 9  trans 0\nOBJECT world\nkids 1\nOBJECT poly\n";
const std::string tri = "numvert 3\n0 0 0\n1 0 0\n0 1 0\n";

const BadCase bad_cases[] = {
    {"TruncatedVertices", head + "numvert 3\n0.0000 0 0\n1.0000 0 0\n", "the file ends after 2 of 3 vertices", 8},
    {"TruncatedCorners", head + tri + "numsurf 1\nSURF 0x30\nmat 0\nrefs 3\n0 0.000000 0.000000\n", "the file ends after 1 of 3 corners", 14},
    {"TruncatedBeforeKids", head + tri, "the file ends before the 'kids' line", 9},
    {"TruncatedData", head + "data 6\nab\r\n\r\n", "the file ends inside a data text", 8},
    {"TruncatedMaterialBlock", "QUIBc\nMAT \"m\"\nrgb 1 0 0\n", "the file ends inside the MAT block", 3},
    {"NoObject", "QUIBb\n", "the file holds no object", 1},
    {"HugeVertexCount", head + "numvert 2000000000\n0 0 0\n", "numvert 2000000000 is more than the rest of the file can hold", 6},
    {"CountBeyondInt", head + "numvert 99999999999999999999\n", "the number after 'numvert' is out of range", 6},
    {"HugeSurfaceCount", head + tri + "numsurf 900000000\n", "numsurf 900000000 is more than the rest", 10},
    {"HugeCornerCount", head + tri + "numsurf 1\nrefs 1000000\n0 0 0\n", "refs 1000000 is more than the rest", 11},
    {"HugeChildCount", head + "kids 1\nOBJECT world\nkids 500000000\n", "kids 500000000 is more than the rest", 8},
    {"HugeDataCount", head + "data 100000\nxyz\n", "data 100000 is more than the rest", 6},
    {"IndexEqualToCount", head + tri + "numsurf 1\nrefs 3\n0 0 0\n1 0 0\n3 0 0\nkids 0\nkids 0\n", "vertex index out of range (3;", 14},
    {"NegativeIndex", head + tri + "numsurf 1\nrefs 3\n0 0 0\n-1 0 0\n2 0 0\nkids 0\nkids 0\n", "vertex index out of range (-1;", 13},
    {"ShortCornerLine", head + tri + "numsurf 1\nrefs 3\n0 0 0\n1 0.5\n2 0 0\nkids 0\nkids 0\n", "expected <index> <tx> <ty> for corner 1, but got 2 numbers", 13},
    {"ShortVertexLine", head + "numvert 2\n0 0 0\n1 0\nkids 0\nkids 0\n", "expected three numbers for vertex 1", 8},
    {"SurfaceCutByKids", head + tri + "numsurf 1\nSURF 0x30\nkids 0\nkids 0\n", "'kids' before the surface had finished", 12},
    {"DeepNesting", nested(300), "nested deeper than 256 levels", 515},
    {"KidsBeforeObject", "QUIBb\nkids 1\n", "'kids' before any OBJECT line", 2},
    {"OldHugePoints", "QUIBa\nOBJECT \"x\"\ntype 0\ntexturerep 1 1\ndataitems 0\npoints 900000000\n", "points 900000000 is more than the rest", 6},
    {"OldBadIndex", "QUIBa\nOBJECT \"x\"\ntype 0\ntexturerep 1 1\ndataitems 0\npoints 1\nsurfaces 1\nchildren 0\ntranslation 0 0 0\nrotation 1 0 0 0 1 0 0 0 1\n0 0 0\nmaterial 0xFFFFFF 0x333333 0 0x333333 128 0\ntype polygon\nshaded 1\ntwosided 1\n0 0 0\n1 0 0\n-1\n",
     "bad surface index 1", 17},
    {"OldTruncated", "QUIBa\nOBJECT \"x\"\ntype 0\ntexturerep 1 1\ndataitems 0\npoints 2\nsurfaces 0\nchildren 0\ntranslation 0 0 0\nrotation 1 0 0 0 1 0 0 0 1\n0 0 0\n", "the file ends where a vertex coordinate should be", 12},
    {"OldDeepNesting", old_nested(300), "nested deeper than 256 levels", 2312},
};

class QbMalformed : public QbFileTest, public testing::WithParamInterface<BadCase> {};

TEST_P(QbMalformed, IsRefusedWithOneMessageAndNothingChanges) {
  const BadCase &c = GetParam();
  add_two_quads();  // something in the scene that must stay as it is
  std::string name = path("bad.qb");
  write_bytes(name, c.bytes);
  // Taken after the scene is filled and the file written, so that a difference found later can
  // come only from the read.
  SharedState before = SharedState::now();
  std::string messages;
  QBObject *top = read_capturing(readfile_qb2, name, &messages);
  EXPECT_EQ(top, nullptr);
  if (top) object_free(top);
  // The message must name the file as well as the line, in this exact form.
  std::string expected = name + ", line " + std::to_string(c.line) + ": ";
  EXPECT_NE(messages.find(expected), std::string::npos) << messages;
  EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
  // One message box, not one per fault.
  size_t first = messages.find("Quib Message:");
  // Searches from one character past the first box, so a hit means a second one.
  EXPECT_EQ(messages.find("Quib Message:", first + 1), std::string::npos) << messages;
  // Cases built on head define the material "new red" before their fault, so a refused read must
  // also leave no new palette entry behind.
  EXPECT_EQ(before.difference(SharedState::now()), "");
}

INSTANTIATE_TEST_SUITE_P(Files, QbMalformed, testing::ValuesIn(bad_cases),
                         [](const testing::TestParamInfo<BadCase> &i) { return std::string(i.param.name); });

// Faults the format tolerates by design: a surface material out of range
// keeps palette material 1, an unknown keyword is skipped.
TEST_F(QbFileTest, ToleratedFaultsLoadTheRest) {
  std::string name = path("odd.qb");
  // The file defines one material, so 0 is the only index in range and mat 1 is just past it. The
  // unknown line stands before numvert, which shows that reading picks up again at the next
  // keyword.
  write_bytes(name, head + "shimmer 3\n" + tri + "numsurf 1\nmat 1\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\nkids 0\n");
  QBObject *top = readfile_qb2(name.c_str());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(first_surface(first_child(top))->col, 1);
  object_free(top);
}

// The letter after QUIB selects the layout: a is the old one, b the current one. A later letter,
// d, still loads but with a notice, while a missing letter or another word is refused.
TEST_F(QbFileTest, HeaderDecidesTheReader) {
  struct {
    const char *bytes;
    bool loads;
    const char *message;
  } cases[] = {
      {"QUIBa\nOBJECT \"x\"\ntype 0\ntexturerep 1 1\ndataitems 0\npoints 0\nsurfaces 0\nchildren 0\n"
       "translation 0 0 0\nrotation 1 0 0 0 1 0 0 0 1\n", true, ""},
      {"QUIBd\nOBJECT poly\nkids 0\n", true, "is from a newer version of Quib"},
      {"QUIB\nOBJECT poly\nkids 0\n", false, "is not a valid Quib file"},
      {"MODEL1\nOBJECT poly\nkids 0\n", false, "is not a valid Quib file"},
  };
  for (auto &c : cases) {
    std::string name = path("header.qb"), messages;
    write_bytes(name, c.bytes);
    QBObject *top = read_capturing(readfile_qb2, name, &messages);
    EXPECT_EQ(top != nullptr, c.loads) << c.bytes;
    EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
    if (top) object_free(top);
  }
}

TEST_F(QbFileTest, DataTextFoldsLineEnds) {
  std::string name = path("crlf.qb");
  // The count of 5 is for the text with each line end as one character: a, b, line feed, c, d. In
  // the file the same text takes 6 bytes. Counting the CR would stop before the d and leave it to
  // be read as a keyword, so the name that follows checks that reading resumes at the right place.
  write_bytes(name, "QUIBb\r\nOBJECT poly\r\ndata 5\r\nab\r\ncd\r\nname \"after\"\r\nkids 0\r\n");
  QBObject *top = readfile_qb2(name.c_str());
  ASSERT_NE(top, nullptr);
  EXPECT_STREQ(top->data, "ab\ncd");
  EXPECT_STREQ(top->name, "after");
  object_free(top);
}

// ---- Saves that fail ----

TEST_F(QbFileTest, FailedSaveKeepsThePreviousFileAndReportsFailure) {
  add_two_quads();
  std::string name = path("keep.qb");
  ASSERT_EQ(write_qb(name.c_str()), 1);
  std::string before = read_bytes(name);
  // Makes the scene much larger than the saved one, so the second save could not leave the same
  // bytes had it replaced the file.
  for (int i = 0; i < 200; i++) add_two_quads();
  // The file system refuses to let the file grow past a few bytes midway.
  testing::internal::CaptureStderr();
  int result;
  {
    // The inner block ends the limit's life before the captured text is read and the folder is
    // examined; result is declared outside so that it outlives the block.
    FileSizeLimit limit(64);
    result = write_qb(name.c_str());
  }
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);
  EXPECT_NE(messages.find("An error occured when writing the .qb file"), std::string::npos) << messages;
  // The old bytes survive only if the new data does not go straight into the existing file.
  EXPECT_EQ(read_bytes(name), before);
  int files = 0;
  // The folder is new for each test and keep.qb is the only file expected in it, so a leftover
  // partial file would make the count 2.
  for (auto &e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "the partial file is removed";
}

TEST_F(QbFileTest, SaveIntoMissingFolderFails) {
  std::string messages;
  testing::internal::CaptureStderr();
  // SetUp creates the scratch folder but nothing below it, so the file cannot be opened for
  // writing.
  int result = write_qb(path("no/such/folder/x.qb").c_str());
  messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);
  EXPECT_NE(messages.find("can't open file"), std::string::npos);
}

TEST_F(QbFileTest, CornersOfForeignVerticesAreLeftOutAndCounted) {
  QBObject *a = add_two_quads();
  QBObject *b = add_two_quads();
  Surface *s = first_surface(a);
  // The vertex belongs to b and is not in the vertex list of a, so it has no index that a surface
  // of a could write.
  corner(s, 0)->vertex = (Vertex *)b->geom.vertexlist->data;  // a broken scene
  std::string name = path("foreign.qb");
  testing::internal::CaptureStdout();
  // The save still counts as a success: one unusable corner does not stop the rest of the scene
  // from being written.
  ASSERT_EQ(write_qb(name.c_str()), 1);
  testing::internal::GetCapturedStdout();
  // Points the corner back at a vertex of its own object once the file is written, so the broken
  // link does not outlast the save.
  corner(s, 0)->vertex = (Vertex *)a->geom.vertexlist->data;
  QBObject *top = readfile_qb2(name.c_str());
  ASSERT_NE(top, nullptr);
  // The world is the top of the saved file, so a is its first child. Its first quad comes back
  // with three of its four corners.
  EXPECT_EQ(first_surface(first_child(top))->numvert, 3);
  object_free(top);
}

}  // namespace
