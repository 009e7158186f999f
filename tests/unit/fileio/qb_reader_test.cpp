// Reading model files: hand-written files of the old format at each version
// where the layout changes, files the reader must refuse whole (each with
// its message and the shared state left as it was), files it reads past
// their faults, the legacy shape lines, and saves that fail. Every file is
// read both line by line and over the cores, with the same result and the
// same messages.

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>

#include "file_size_limit.h"
#include "qb_file_fixtures.h"
#include "quib/colour.h"
#include "quib/hierarchy.h"

namespace {

// Null in, or an object without children, gives null, so a test can assert on the result.
// first_surface and corner have no such check: they need an object with a surface and a corner
// number that exists, counted from 0.
QBObject *first_child(QBObject *o) { return o && o->children ? (QBObject *)o->children->data : nullptr; }
Surface *first_surface(QBObject *o) { return (Surface *)o->geom.surfacelist->data; }
SVertex *corner(Surface *s, int i) { return (SVertex *)list_get_item(s->svlist, i); }
// Goes through the palette and packs the diffuse colour as 0xRRGGBB. Comparing colours and not
// palette numbers keeps a check independent of the place at which the file's material entered the
// palette.
long diffuse_of(Surface *s) { return rgb_floatv_to_long(qb_palette_get_material(s->col)->diffuse); }

// One fixture file per layout change. The file name also gives the test its name, and reason is
// printed if the file does not load at all.
struct OldCase {
  const char *file;
  const char *reason;
  // Gets the loaded tree on loan: the test body frees it right after the call, so a check must
  // neither free it nor keep pointers into it.
  std::function<void(QBObject *top)> check;
};

class QbOldFormat : public QbFileTest, public testing::WithParamInterface<OldCase> {};

TEST_P(QbOldFormat, ReadsTheLayoutOfItsVersion) {
  const OldCase &c = GetParam();
  QBObject *top = read_both_ways(readfile_qb2, fixture(c.file)).top;
  ASSERT_NE(top, nullptr) << c.reason;
  // Comes before the case's own check, because the checks follow child, surface and vertex lists
  // without guarding each step.
  EXPECT_EQ(tree_inconsistency(top), "");
  c.check(top);
  // An ASSERT that fails inside a check returns from the check's lambda only, so the tree is still
  // freed here.
  object_free(top);
}

const OldCase old_cases[] = {
    {"v0_bgr_colour.qb", "version 0 colours are 0xBBGGRR: 0x0000FF is red",
     [](QBObject *top) { EXPECT_EQ(diffuse_of(first_surface(top)), 0xFF0000); }},
    {"v1_type.qb", "version 1 adds the surface type",
     [](QBObject *top) { EXPECT_EQ(first_surface(top)->type, SURFACE_CLOSED_LINE); }},
    {"v2_vertex_uv.qb", "versions 2 to 9 take corner coordinates from the vertex lines",
     [](QBObject *top) {
       SVertex *c = corner(first_surface(top), 1);
       // Texture coordinates in these checks are sums of powers of two (0.75 = 1/2 + 1/4, 0.625 =
       // 1/2 + 1/8). They have an exact float value, which is why plain equality is enough.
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
       // The file gives a child's translation relative to its parent, but the loaded loc is a
       // position in the world: the parent's own x of 1 is already part of the 11.
       EXPECT_EQ(kid->loc.x, 11.0f);
       EXPECT_EQ(kid->loc.y, 2.0f);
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
       // The 8 corners of the box come on top of 3 other vertices, so the box is added to the
       // object's geometry and does not replace it.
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
                           // GoogleTest accepts only letters, digits and underscores in the name
                           // of a parameterised test, so the text is cut at the first dot:
                           // "v3_red.qb" becomes "v3_red". Two files that differ only after that
                           // dot would give the same name twice, which GoogleTest refuses.
                           std::string n = i.param.file;
                           return n.substr(0, n.find('.'));
                         });

// ---- Files refused whole ----

struct BadCase {
  // Becomes the test's name as it stands, so it must be unique in the table and hold letters,
  // digits and underscores only.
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
  // The innermost object still announces a child that never comes, but the depth limit is met long
  // before it. The blanks add bytes to the file and no lines, so the expected line number stays.
  return s + std::string(4000, ' ');
}

// Five lines that leave a polygon object open, as the only child of a world, for a case to
// continue. Both head and tri must stand above the tables that use them: objects at namespace
// scope in one source file are initialised in the order of their definitions, and a table placed
// earlier would read strings not yet constructed.
const std::string head = "QUIBb\nMATERIAL \"new red\" rgb 0.9 0.1 0.1  amb 0.2 0.2 0.2  emis 0 0 0  spec 0.2 0.2 0.2  shi 9  trans 0\nOBJECT world\nkids 1\nOBJECT poly\n";
const std::string tri = "numvert 3\n0 0 0\n1 0 0\n0 1 0\n";

// Each file must reach the fault it is named for and not stumble over an earlier one.
// HugeCornerCount is refused because its count cannot fit in the rest of the file; TooManyCorners
// therefore carries 70000 * 6 = 420000 blanks, enough for its count to pass that check and to meet
// the limit on corners per surface. The same care is needed when a case is shortened.
const BadCase bad_cases[] = {
    {"TruncatedMaterialBlock", "QUIBc\nMAT \"m\"\nrgb 1 0 0\n", "the file ends inside the MAT block", 3},
    {"NoObject", "QUIBb\n", "the file holds no object", 1},
    {"HugeVertexCount", head + "numvert 2000000000\n0 0 0\n", "numvert 2000000000 is more than the rest of the file can hold", 6},
    {"CountBeyondInt", head + "numvert 99999999999999999999\n", "the number after 'numvert' is out of range", 6},
    {"HugeSurfaceCount", head + tri + "numsurf 900000000\n", "numsurf 900000000 is more than the rest", 10},
    {"HugeCornerCount", head + tri + "numsurf 1\nrefs 1000000\n0 0 0\n", "refs 1000000 is more than the rest", 11},
    {"HugeChildCount", head + "kids 1\nOBJECT world\nkids 500000000\n", "kids 500000000 is more than the rest", 8},
    {"HugeDataCount", head + "data 100000\nxyz\n", "data 100000 is more than the rest", 6},
    {"TooManyCorners", head + tri + "numsurf 1\nrefs 70000\n" + std::string(70000 * 6, ' '), "more corners than a surface can have", 11},
    {"ShortVertexLine", head + "numvert 2\n0 0 0\n1 0\nkids 0\nkids 0\n", "expected three numbers for vertex 1", 8},
    {"TopCutInsideASurface", "QUIBb\nOBJECT poly\n" + tri + "numsurf 1\nrefs 3\n0 0.000000 0.000000\n", "the file ends inside a surface block", 9},
    {"DeepNesting", nested(300), "nested deeper than 256 levels", 515},
    {"KidsBeforeObject", "QUIBb\nkids 1\n", "'kids' before any OBJECT line", 2},
    {"OldHugePoints", "QUIBa\nOBJECT \"x\"\ntype 0\ntexturerep 1 1\ndataitems 0\npoints 900000000\n", "points 900000000 is more than the rest", 6},
    {"OldBadIndex", "QUIBa\nOBJECT \"x\"\ntype 0\ntexturerep 1 1\ndataitems 0\npoints 1\nsurfaces 1\nchildren 0\ntranslation 0 0 0\nrotation 1 0 0 0 1 0 0 0 1\n0 0 0\nmaterial 0xFFFFFF 0x333333 0 0x333333 128 0\ntype polygon\nshaded 1\ntwosided 1\n0 0 0\n1 0 0\n-1\n",
     "bad surface index 1", 17},
    {"OldMissingIndex", "QUIBa\nOBJECT \"x\"\ntype 0\ntexturerep 1 1\ndataitems 0\npoints 1\nsurfaces 1\nchildren 0\ntranslation 0 0 0\nrotation 1 0 0 0 1 0 0 0 1\n0 0 0\nmaterial 0xFFFFFF 0x333333 0 0x333333 128 0\ntype polygon\nshaded 1\ntwosided 1\nx 0 0\n-1\n",
     "expected a vertex index (int or -1), found 'x'", 16},
    {"OldTruncated", "QUIBa\nOBJECT \"x\"\ntype 0\ntexturerep 1 1\ndataitems 0\npoints 2\nsurfaces 0\nchildren 0\ntranslation 0 0 0\nrotation 1 0 0 0 1 0 0 0 1\n0 0 0\n", "the file ends where a vertex coordinate should be", 12},
    {"OldDeepNesting", old_nested(300), "nested deeper than 256 levels", 2312},
};

class QbMalformed : public QbFileTest, public testing::WithParamInterface<BadCase> {};

TEST_P(QbMalformed, IsRefusedWithOneMessageAndNothingChanges) {
  const BadCase &c = GetParam();
  add_two_quads();  // something in the scene that must stay as it is
  std::string name = path("bad.qb");
  write_bytes(name, c.bytes);
  // Taken after the two quads are added, since adding them changes the scene too; the comparison
  // at the end must show only what the reader did.
  SharedState before = SharedState::now();
  ReadOutcome read = read_both_ways(readfile_qb2, name);
  std::string messages = read.messages;
  EXPECT_EQ(read.top, nullptr);
  // The check above does not end the test when it fails, so an object that was loaded against
  // expectation is freed here and the messages are still examined.
  if (read.top) object_free(read.top);
  std::string expected = name + ", line " + std::to_string(c.line) + ": ";
  EXPECT_NE(messages.find(expected), std::string::npos) << messages;
  EXPECT_NE(messages.find(c.message), std::string::npos) << messages;
  // One message box, not one per fault.
  size_t first = messages.find("Quib Message:");
  // The search starts one character after the first box, so it can only find a second one.
  EXPECT_EQ(messages.find("Quib Message:", first + 1), std::string::npos) << messages;
  EXPECT_EQ(before.difference(SharedState::now()), "");
}

INSTANTIATE_TEST_SUITE_P(Files, QbMalformed, testing::ValuesIn(bad_cases),
                         [](const testing::TestParamInfo<BadCase> &i) { return std::string(i.param.name); });

// ---- Files read past their faults ----

QBObject *child(QBObject *o, int i) { return (QBObject *)list_get_item(o->children, i); }

// Builds one object of the old format. The point count is the number of line ends in points, so
// each point line must end with one; surfaces and children are written as given and must match the
// text that follows. Children are no argument: their text is simply appended after the parent's,
// as kept_cases does with "top".
std::string old_object(const char *name, int type, const std::string &points, int surfaces, int children,
                       const std::string &rest) {
  return "OBJECT \"" + std::string(name) + "\"\ntype " + std::to_string(type) + "\ntexturerep 1 1\ndataitems 0\npoints " +
         std::to_string(std::count(points.begin(), points.end(), '\n')) + "\nsurfaces " + std::to_string(surfaces) +
         "\nchildren " + std::to_string(children) + "\ntranslation 0 0 0\nrotation 1 0 0 0 1 0 0 0 1\n" + points + rest;
}
const std::string old_triangle_points = "0 0 0\n1 0 0\n0 1 0\n";
// The old format has no corner count: corner lines follow one another until a line with -1, which
// is added here. Each corner line is an index and two texture coordinates and must bring its own
// line end.
std::string old_surface(const std::string &corners) {
  return "material 0xFFFFFF 0x333333 0 0x333333 128 0\ntype polygon\nshaded 1\ntwosided 1\n" + corners + "-1\n";
}

struct KeptCase {
  const char *name;
  std::string bytes;
  // Parts of lines, looked for one by one in the messages, so their order in the output does not
  // matter and further lines are allowed.
  std::vector<const char *> faults;  // console lines that must be there
  std::function<void(QBObject *top)> check;
};

// Here the fault lies in a child or in a part that can be dropped, so the top object survives:
// TruncatedCorners loses its child, while the same cut in the top object itself
// (TopCutInsideASurface) refuses the file. The long decimals in the truncated files are needed:
// they leave enough bytes behind a count for it to pass the check against the rest of the file, so
// that reading starts and then runs into the end.
const KeptCase kept_cases[] = {
    {"TruncatedVertices", head + "numvert 3\n0.0000 0 0\n1.0000 0 0\n",
     {"line 8: the file ends after 2 of 3 vertices", "line 8: the file ends before the 'kids' line"},
     [](QBObject *top) { EXPECT_EQ(child(top, 0)->geom.numvert, 2); }},
    {"TruncatedCorners", head + tri + "numsurf 1\nSURF 0x30\nmat 0\nrefs 3\n0 0.000000 0.000000\n",
     {"error whilst reading surface at line: 14", "error reading expected child object 1 of 1 at line: 14"},
     [](QBObject *top) { EXPECT_EQ(top->numchildren, 0); }},
    {"TruncatedBeforeKids", head + tri, {"line 9: the file ends before the 'kids' line"},
     [](QBObject *top) { EXPECT_EQ(child(top, 0)->geom.numvert, 3); }},
    {"TruncatedData", head + "data 6\nab\r\n\r\n", {"line 8: the file ends inside a data text of 6 characters"},
     [](QBObject *top) { EXPECT_EQ(child(top, 0)->data, nullptr); }},
    {"IndexEqualToCount", head + tri + "numsurf 1\nrefs 3\n0 0 0\n1 0 0\n3 0 0\nkids 0\nkids 0\n",
     {"ERROR in file line 14 - surface's vertex index out of range (3)"},
     [](QBObject *top) { EXPECT_EQ(first_surface(child(top, 0))->numvert, 2); }},
    {"NegativeIndexLeavesTheRestOfTheCorners", head + tri + "numsurf 1\nrefs 3\n0 0 0\n-1 0 0\n2 0 0\nkids 0\nkids 0\n",
     {"ERROR in file line 13 - surface's vertex index out of range (-1)", "ignoring 2"},
     [](QBObject *top) { EXPECT_EQ(first_surface(child(top, 0))->numvert, 1); }},
    {"ShortCornerLineIsSkipped", head + tri + "numsurf 1\nrefs 3\n0 0 0\n1 0.5\n2 0 0\nkids 0\nkids 0\n",
     {"expected <index> <tx> <ty> at line 13, but got 2 tokens"},
     [](QBObject *top) {
       Surface *s = first_surface(child(top, 0));
       // Must end the check when it fails, because the next line reads the second corner without
       // looking whether there is one.
       ASSERT_EQ(s->numvert, 2);
       // Of the three points only number 2, (0, 1, 0), has y = 1. This shows that the short line
       // for point 1 was the one left out and that the corner after it moved up.
       EXPECT_EQ(corner(s, 1)->vertex->y, 1.0f);
     }},
    {"SurfaceCutByKidsGoesBackToTheObject", head + tri + "numsurf 2\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nSURF 0x30\nkids 0\nOBJECT poly\nname \"next\"\nkids 0\n",
     {"didn't expect 'kids' before a surface had finished!"},
     [](QBObject *top) {
       // The kids line ends the object and the world takes the next child.
       ASSERT_EQ(top->numchildren, 1);
       EXPECT_EQ(child(top, 0)->geom.numsurface, 2);
       // The surface that had only its SURF line when kids came is kept as the second in the list,
       // without corners; the first one is complete.
       EXPECT_EQ(((Surface *)child(top, 0)->geom.surfacelist->next->data)->numvert, 0);
     }},
    {"SurfaceCutByObject", head + tri + "numsurf 2\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nOBJECT poly\nname \"second\"\nkids 0\n",
     {"didn't expect 'OBJECT' before a surface had finished!"},
     [](QBObject *top) {
       // A second OBJECT line before the kids line replaces the object begun.
       ASSERT_EQ(top->numchildren, 1);
       EXPECT_STREQ(child(top, 0)->name, "second");
     }},
    {"FailedChildKeepsTheChildrenBeforeIt",
     "QUIBb\nOBJECT world\nkids 3\nOBJECT poly\nname \"whole\"\n" + tri + "kids 0\nOBJECT poly\n" + tri + "numsurf 1\nrefs 3\n0 0.000000 0.000000\n",
     {"error whilst reading surface at line: 18", "error reading expected child object 2 of 3 at line: 18"},
     [](QBObject *top) {
       ASSERT_EQ(top->numchildren, 1);
       EXPECT_STREQ(child(top, 0)->name, "whole");
     }},
    {"OldChildWithABadIndexIsLeftOut",
     "QUIBa\n" + old_object("top", 999, "", 0, 2, "") +
         old_object("bad", 0, old_triangle_points, 2, 0, old_surface("0 0 0\n7 0 0\n2 0 0\n") + old_surface("0 0 0\n1 0 0\n2 0 0\n")) +
         old_object("good", 0, old_triangle_points, 1, 0, old_surface("2 0 0\n1 0 0\n0 0 0\n")),
     {"bad surface index at line 28"},
     [](QBObject *top) {
       ASSERT_EQ(top->numchildren, 1);
       EXPECT_STREQ(child(top, 0)->name, "good");
       // The object left out had a second surface that was in order. The reader has to get past it
       // to find the next OBJECT line, and a count of 1 shows that it was not given to this
       // object.
       EXPECT_EQ(child(top, 0)->geom.numsurface, 1);
     }},
    {"OldTruncatedChildKeepsTheChildrenBeforeIt",
     "QUIBa\n" + old_object("top", 999, "", 0, 2, "") +
         old_object("first", 0, old_triangle_points, 1, 0, old_surface("0 0 0\n1 0 0\n2 0 0\n")) + "OBJECT \"cut\"\ntype 0\n",
     {"the file ends where texturerep should be (child 2 of 2 of 'top' left out)"},
     [](QBObject *top) {
       ASSERT_EQ(top->numchildren, 1);
       EXPECT_STREQ(child(top, 0)->name, "first");
     }},
};

class QbKept : public QbFileTest, public testing::WithParamInterface<KeptCase> {};

TEST_P(QbKept, LoadsWhatItCanWithTheFaultsInOneMessage) {
  const KeptCase &c = GetParam();
  std::string name = path("faulty.qb");
  write_bytes(name, c.bytes);
  ReadOutcome read = read_both_ways(readfile_qb2, name);
  ASSERT_NE(read.top, nullptr) << read.messages;
  // Leaving parts out must not upset the counts and links of what remains, so the whole tree is
  // checked before the case looks at its own part.
  EXPECT_EQ(tree_inconsistency(read.top), "");
  for (const char *f : c.faults) EXPECT_NE(read.messages.find(f), std::string::npos) << f << "\n" << read.messages;
  size_t box = read.messages.find("Quib Message:");
  EXPECT_NE(box, std::string::npos) << read.messages;
  // All the faults of a file share one box, however many were noted; a second box would mean that
  // one of them was reported on its own.
  EXPECT_EQ(read.messages.find("Quib Message:", box + 1), std::string::npos) << read.messages;
  EXPECT_NE(read.messages.find(name + " was loaded without the parts that could not be read"), std::string::npos)
      << read.messages;
  c.check(read.top);
  object_free(read.top);
}

INSTANTIATE_TEST_SUITE_P(Files, QbKept, testing::ValuesIn(kept_cases),
                         [](const testing::TestParamInfo<KeptCase> &i) { return std::string(i.param.name); });

// ---- Shape lines of older writers ----

TEST_F(QbFileTest, ShapeLinesBuildTheirShapes) {
  int segments = prefs_num_surface_div, disk = prefs_disk_segments, cylinder = prefs_cylinder_segments;
  // The expected counts follow from these three numbers. A sphere of 8 has 7 rings of 8 points and
  // two poles, 8 * 7 + 2 = 58 vertices, with 6 bands of 8 quads and two caps of 8 triangles, 64
  // surfaces. The disk has 10 rim points and a centre. A change here needs new counts in the
  // table.
  prefs_num_surface_div = 8;
  prefs_disk_segments = 10;
  prefs_cylinder_segments = 6;
  struct {
    const char *line;
    int vertices, surfaces;
    // Worked out from the sizes in the line. The cube 2 4 6 reaches from its centre to (1, 2, 3),
    // so the distance is sqrt(14) = 3.741657; scaled by 2 along x it reaches to (2, 2, 3),
    // sqrt(17) = 4.1231056. The cylinder gives sqrt(1 + 0.25), radius 1 and half its height.
    float far;  // the largest distance of a vertex from the origin
  } cases[] = {
      {"sphere 2", 8 * 7 + 2, 8 * 6 + 16, 2.0f},
      {"ellipse 3 1", 10 + 1, 10, 3.0f},
      {"cylinder 1 1 0", 2 * 6 + 1, 6 + 6, 1.118034f},
      {"cube 2 4 6", 8, 6, 3.741657f},
      {"cube 2 4 6\nscale 2 1 1", 8, 6, 4.1231056f},
      {"cube 2 4 6\nscale 2 1", 8, 6, 3.741657f},  // reported and skipped
  };
  for (auto &c : cases) {
    std::string name = path("shape.qb");
    write_bytes(name, std::string("QUIBb\nOBJECT poly\n") + c.line + "\nkids 0\n");
    QBObject *o = read_both_ways(readfile_qb2, name).top;
    ASSERT_NE(o, nullptr) << c.line;
    EXPECT_EQ(o->geom.numvert, c.vertices) << c.line;
    EXPECT_EQ(o->geom.numsurface, c.surfaces) << c.line;
    float far = 0;
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      far = std::max(far, std::sqrt(v->x * v->x + v->y * v->y + v->z * v->z));
    }
    EXPECT_NEAR(far, c.far, 1e-4f) << c.line;
    object_free(o);
  }
  prefs_num_surface_div = segments;
  prefs_disk_segments = disk;
  prefs_cylinder_segments = cylinder;
}

// A frame given with a matrix that also scales, mirrors or shears: the
// vertices land where the file puts them, and a save and a load give them
// back at the same places (the writer takes each object's frame out of its
// vertices again), also for a child under a scaled parent.
TEST_F(QbFileTest, ScaledFramesReadBackAtTheSamePlaces) {
  // In order: an even scale, a quarter turn with a different scale on each axis, a mirror, a
  // shear, and a pure turn (0.6 * 0.6 + 0.8 * 0.8 = 1) as the plain case beside them.
  const char *rots[] = {
      "rot 100 0 0  0 100 0  0 0 100",
      "rot 0 2 0  -3 0 0  0 0 0.5",
      "rot -1 0 0  0 1 0  0 0 1",
      "rot 1 0.5 0  0 1 0  0 0 1",
      "rot 0.6 0.8 0  -0.8 0.6 0  0 0 1",
  };
  // Loaded vertices already hold world coordinates, so they are collected without applying any
  // frame. An object's own vertices come before those of its children, which gives two trees of
  // the same shape the same order and lets the points be compared by index.
  auto world_points = [](QBObject *top) {
    std::vector<Point3> p;
    // A std::function, because the lambda calls itself and needs a name it can capture; it is
    // captured by reference, so it must not outlive this scope.
    std::function<void(QBObject *)> walk = [&](QBObject *o) {
      for (listitem *l = o->geom.vertexlist; l; l = l->next) p.push_back(*(Point3 *)(Vertex *)l->data);
      for (listitem *k = o->children; k; k = k->next) walk((QBObject *)k->data);
    };
    walk(top);
    return p;
  };
  for (const char *rot : rots) {
    SCOPED_TRACE(rot);
    std::string name = path("scaled.qb");
    // Group and polygon carry the same matrix, so each case also tests how a frame is taken out
    // under a parent that scales, mirrors or shears.
    write_bytes(name, std::string("QUIBb\nOBJECT world\nkids 1\nOBJECT group\nloc 1 2 3\n") + rot +
                          "\nkids 1\nOBJECT poly\nloc 0.5 0 0\n" + rot +
                          "\nnumvert 3\n1 0 0\n0 1 0\n0 0 1\nnumsurf 1\nSURF 0x30\nmat 0\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\nkids 0\n");
    QBObject *first = read_both_ways(readfile_qb2, name).top;
    ASSERT_NE(first, nullptr);
    const std::vector<Point3> want = world_points(first);
    // Only the polygon has vertices. Without this check a reader that lost them both times would
    // pass, since two empty lists agree.
    ASSERT_EQ(want.size(), 3u);
    std::string again = path("again.qb");
    ASSERT_EQ(write_qb_object(again.c_str(), first), 1);
    QBObject *second = read_both_ways(readfile_qb2, again).top;
    ASSERT_NE(second, nullptr);
    const std::vector<Point3> got = world_points(second);
    ASSERT_EQ(got.size(), want.size());
    for (size_t i = 0; i < got.size(); i++) {
      // Grows with the coordinates, since a float keeps only about seven digits: a point at (100,
      // 0, 0) may be off by 1e-3, while one closer to the origin than 1 is held to 1e-5.
      const float tolerance = 1e-5f * std::max(1.0f, std::fabs(want[i].x) + std::fabs(want[i].y) + std::fabs(want[i].z));
      EXPECT_NEAR(got[i].x, want[i].x, tolerance) << i;
      EXPECT_NEAR(got[i].y, want[i].y, tolerance) << i;
      EXPECT_NEAR(got[i].z, want[i].z, tolerance) << i;
    }
    object_free(first);
    object_free(second);
  }
}

TEST_F(QbFileTest, OldSphereObjectsHoldASphere) {
  int segments = prefs_num_surface_div;
  prefs_num_surface_div = 6;
  std::string name = path("oldsphere.qb");
  write_bytes(name, "QUIBa\nOBJECT \"ball\"\ntype 4\nshape 1.5 1.5 1.5\ntexturerep 1 1\ndataitems 0\npoints 0\nsurfaces 0\n"
                    "children 0\ntranslation 0 0 0\nrotation 1 0 0 0 1 0 0 0 1\n");
  QBObject *o = read_both_ways(readfile_qb2, name).top;
  ASSERT_NE(o, nullptr);
  EXPECT_EQ(o->type, OBJECT_TYPE_POLY);
  // The file itself has no points, so all 6 * 5 + 2 = 32 vertices, five rings of 6 and two poles,
  // come from the sphere built for the object.
  EXPECT_EQ(o->geom.numvert, 6 * 5 + 2);
  object_free(o);
  prefs_num_surface_div = segments;
}

// Faults the format tolerates by design: a surface material out of range
// keeps palette material 1, an unknown keyword is skipped.
TEST_F(QbFileTest, ToleratedFaultsLoadTheRest) {
  std::string name = path("odd.qb");
  // head defines a single material, number 0, so mat 1 is the first number out of range.
  write_bytes(name, head + "shimmer 3\n" + tri + "numsurf 1\nmat 1\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\nkids 0\n");
  QBObject *top = readfile_qb2(name.c_str());
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(first_surface(first_child(top))->col, 1);
  object_free(top);
}

// Colours outside 0..1 load as written and become bytes clamped to 0..255.
TEST_F(QbFileTest, ColoursOutsideTheUnitRangeLoadAndPackClamped) {
  std::string name = path("wild.qb");
  write_bytes(name, "QUIBb\nMATERIAL \"wild\" rgb -1 1 1  amb 2 -0.5 0.5  emis 1e30 -1e30 0  spec 0 0 0  shi 9  "
                    "trans 0\nOBJECT world\nkids 1\nOBJECT poly\n" +
                        tri + "numsurf 1\nmat 0\nrefs 3\n0 0 0\n1 0 0\n2 0 0\nkids 0\nkids 0\n");
  QBObject *top = readfile_qb2(name.c_str());
  ASSERT_NE(top, nullptr);
  QBMaterial *m = qb_palette_get_material(first_surface(first_child(top))->col);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(m->diffuse[0], -1.0f);
  // Each channel is clamped on its own: -1 becomes 0 and both ones become 255. The material itself
  // keeps the -1, as the line above checks.
  EXPECT_EQ(rgb_floatv_to_long(m->diffuse), 0x00ffff);
  // 2 is cut to 255, -0.5 to 0, and 0.5 * 255 = 127.5 is cut down to 127, 0x7f, not rounded up to
  // 0x80.
  EXPECT_EQ(rgb_floatv_to_long(m->ambient), 0xff007f);
  // 1e30 does not fit an int, and converting such a float is undefined in C++, so the clamp has to
  // come before the conversion.
  EXPECT_EQ(rgb_floatv_to_long(m->emissive), 0xff0000);
  object_free(top);
}

TEST_F(QbFileTest, HeaderDecidesTheReader) {
  // After QUIB the header needs a version letter. A letter beyond the known versions still loads,
  // with a notice, while a header without the letter or with another word is refused.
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
  write_bytes(name, "QUIBb\r\nOBJECT poly\r\ndata 5\r\nab\r\ncd\r\nname \"after\"\r\nkids 0\r\n");
  QBObject *top = readfile_qb2(name.c_str());
  ASSERT_NE(top, nullptr);
  // The count in the file is of characters after folding: "ab", one line end and "cd" make 5,
  // although the CR LF makes the text 6 bytes long.
  EXPECT_STREQ(top->data, "ab\ncd");
  // Shows that the reader stands at the right place after the text. Had it counted bytes, it would
  // have stopped before the "d" and taken the rest of that line for a keyword.
  EXPECT_STREQ(top->name, "after");
  object_free(top);
}

// ---- Saves that fail ----

TEST_F(QbFileTest, FailedSaveKeepsThePreviousFileAndReportsFailure) {
  add_two_quads();
  std::string name = path("keep.qb");
  ASSERT_EQ(write_qb(name.c_str()), 1);
  std::string before = read_bytes(name);
  // Makes the second save much larger than the first, so that it runs into the limit while the
  // first file lies complete on the disk.
  for (int i = 0; i < 200; i++) add_two_quads();
  // The file system refuses to let the file grow past 4 KiB midway (the
  // captured message must fit under the limit too).
  testing::internal::CaptureStderr();
  int result;
  {
    // The limit lasts for this block only, so that it covers the save and nothing after it.
    FileSizeLimit limit(4096);
    result = write_qb(name.c_str());
  }
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);
  EXPECT_NE(messages.find("An error occurred when writing the .qb file \"" + name + "\": the file is larger than "
                          "the file-size limit allows\nThe earlier file of that name is unchanged."),
            std::string::npos)
      << messages;
  EXPECT_EQ(read_bytes(name), before);
  int files = 0;
  // Counts what lies in the test's folder: a partial file left beside keep.qb would make it 2.
  for (auto &e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1) << "the partial file is removed";
}

// A new file that fails midway: there was no earlier file to speak of.
TEST_F(QbFileTest, FailedSaveOfANewFileClaimsNoEarlierFile) {
  for (int i = 0; i < 200; i++) add_two_quads();
  std::string name = path("new.qb");
  testing::internal::CaptureStderr();
  int result;
  {
    FileSizeLimit limit(4096);
    result = write_qb(name.c_str());
  }
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);
  EXPECT_NE(messages.find("An error occurred when writing the .qb file \"" + name + "\""), std::string::npos)
      << messages;
  EXPECT_EQ(messages.find("earlier file"), std::string::npos) << messages;
  // The file must not appear under its final name even in part, or a later load would find a cut
  // file.
  EXPECT_FALSE(std::filesystem::exists(name));
}

TEST_F(QbFileTest, SaveIntoMissingFolderFails) {
  std::string messages;
  testing::internal::CaptureStderr();
  int result = write_qb(path("no/such/folder/x.qb").c_str());
  messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);
  EXPECT_NE(messages.find("can't open file"), std::string::npos);
}

TEST_F(QbFileTest, CornersOfForeignVerticesAreLeftOutAndCounted) {
  QBObject *a = add_two_quads();
  QBObject *b = add_two_quads();
  Surface *s = first_surface(a);
  // The corner now points to a vertex that is not in the list of its own object, so there is no
  // index the writer could give it.
  corner(s, 0)->vertex = (Vertex *)b->geom.vertexlist->data;  // a broken scene
  std::string name = path("foreign.qb");
  testing::internal::CaptureStdout();
  ASSERT_EQ(write_qb(name.c_str()), 1);
  testing::internal::GetCapturedStdout();
  // Gives the corner a vertex of its own object again, so that no surface of a refers to a vertex
  // of b when the scene is freed.
  corner(s, 0)->vertex = (Vertex *)a->geom.vertexlist->data;
  QBObject *top = readfile_qb2(name.c_str());
  ASSERT_NE(top, nullptr);
  // The quad had four corners and was written with three; the count in the file must match the
  // corners written, or the reader would take the next line for a corner.
  EXPECT_EQ(first_surface(first_child(top))->numvert, 3);
  object_free(top);
}

}  // namespace
