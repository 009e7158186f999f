// The .x exporter: corner and face order, two-sided polygons, frames and
// names, the header's vertex count, numbers that cannot be written, cancel,
// the corner merge against the bucket scan it replaces, and the scene read
// back through the plug-in's own .x reader.
#include <cmath>
#include <cstdint>
#include <regex>

#include "exchange_fixtures.h"
#include "xdx_corner_table.h"
#include "xdx_export.h"
#include "xdx_reader.h"

namespace {

// The default option string with some options set ('1') or cleared ('0').
std::string options_with(std::initializer_list<std::pair<int, char>> changes) {
  // Each pair overwrites one character of the default string, so {{22, '0'}} clears option 22 and
  // leaves the rest at their defaults. The index is not checked and must lie inside the string.
  std::string s = XDX_DEFAULT_OPTIONS;
  for (auto [n, c] : changes) s[n] = c;
  return s;
}

// Tests build a scene under world, export it with export_text and search the returned text. The
// message of a stopped export is left in problem, because the return value is already taken by the
// text.
class XdxExport : public ExchangeTest {
 protected:
  // The export of the world as text.
  std::string export_text(const std::string &options = XDX_DEFAULT_OPTIONS, XdxResult want = XDX_WRITTEN,
                          const XdxHooks &hooks = XdxHooks()) {
    FILE *f = std::tmpfile();
    // The scene text has two lines on purpose: HeaderCountsTheVerticesWritten expects each of them
    // behind its own "//".
    XdxHeaderTexts header{"Quib test", "Scene line one\nline two\n"};
    XdxResult r = xdx_write_scene(f, world, XdxOptions(options.c_str()), header, hooks, &problem);
    // A mismatch is recorded without leaving the function, so the text of a cancelled export still
    // reaches the caller. The fatal ASSERT forms could not be used here anyway, since they need a
    // function returning void.
    EXPECT_EQ(r, want);
    // The stream was written last. C requires a flush or a reposition before the same stream may
    // be read.
    std::fflush(f);
    return stream_text(f);
  }
  // xdx_write_scene receives its address. The NaN and infinity tests look here for the quoted name
  // of the object at fault.
  std::string problem;
};

// A one-sided quad c0 c1 c2 c3 at z = 1 with distinct corners.
QBObject *add_quad(QBObject *parent, const char *name) {
  QBObject *o = qb_new_object();
  qb_object_set_name(o, name);
  Vertex *v[4];
  // The sides differ, 1 along x and 2 along y, so an exporter that swapped the axes would give
  // other coordinates than the tests expect.
  const float xy[4][2] = {{0, 0}, {1, 0}, {1, 2}, {0, 2}};
  for (int i = 0; i < 4; i++) {
    v[i] = new_vertex_set(xy[i][0], xy[i][1], 1);
    object_add_vertex(o, v[i]);
  }
  Surface *s = new_surface();
  surface_add_quad_refs(s, v[0], v[1], v[2], v[3]);
  // With option 22 on, as by default, a two-sided face is written twice. One side keeps the quad
  // at four corners and one face, which the expected texts count on.
  surface_set_twosided(s, 0);
  object_add_surface(o, s);
  object_add_child(parent, o);
  // Normals are calculated once the surface hangs in the object. They are exported under
  // MeshNormals and also decide which corners may merge.
  object_calc_normals_force(o);
  return o;
}

// The text between the mesh's "{" and its face list's end.
std::string mesh_block(const std::string &text, const std::string &name) {
  // The space after "Mesh" and the brace after the name keep MeshNormals and longer names from
  // matching. A mesh that is not there gives an empty string.
  size_t at = text.find("Mesh " + name + " {\n");
  if (at == std::string::npos) return "";
  // The block runs on through normals, texture coordinates and materials to the next mesh or
  // frame. npos is the largest size_t, so min picks whichever marker exists; if neither does, the
  // block reaches the end of the text.
  size_t end = std::min(text.find("\nMesh ", at + 1), text.find("\nFrame ", at + 1));
  return text.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

TEST_F(XdxExport, QuadCornersRunBackwardsUnlessOptionElevenIsOn) {
  // The quad runs counterclockwise seen from +z. Negating z mirrors it, and the reversed order c3
  // c2 c1 c0 then makes the winding agree with the mirrored normal (0, 0, -1).
  add_quad(world, "quad");
  std::string mesh = mesh_block(export_text(), "quad");
  // c3 c2 c1 c0, z negated; the face lists 0 1 2 3 (corners reversed twice).
  EXPECT_NE(mesh.find("4;\n0.0;2.0;-1.0;,\n1.0;2.0;-1.0;,\n1.0;0.0;-1.0;,\n0.0;0.0;-1.0;;\n\n1;\n4;0,1,2,3;;\n"),
            std::string::npos)
      << mesh;
  // Normals follow the order of the vertices, so the first belongs to c3. The scene's (0, 0, 1) is
  // written with z negated, like the positions.
  EXPECT_NE(mesh.find("MeshNormals{\n4;\n0.0;0.0;-1.0;,\n"), std::string::npos) << mesh;

  // The vertices still start with c3, but z keeps its sign and the face lists 3 2 1 0. That leads
  // back to c0 c1 c2 c3, the scene's own winding.
  mesh = mesh_block(export_text(options_with({{11, '1'}, {3, '1'}})), "quad");
  EXPECT_NE(mesh.find("4;\n0.0;2.0;1.0;,\n1.0;2.0;1.0;,\n1.0;0.0;1.0;,\n0.0;0.0;1.0;;\n\n1;\n4;3,2,1,0;;\n"),
            std::string::npos)
      << mesh;
  EXPECT_NE(mesh.find("MeshNormals{\n4;\n0.0;0.0;-1.0;,\n"), std::string::npos) << mesh;  // negated
}

TEST_F(XdxExport, TwoSidedTriangleGoesTwiceReversedCopyFirst) {
  // Nine floats make one triangle. Its surface is left two-sided, unlike those of add_quad, so the
  // default options write it twice.
  QBObject *t = add_triangles(world, "tri", {0, 0, 0, 1, 0, 0, 0, 1, 0});
  object_calc_normals_force(t);
  std::string mesh = mesh_block(export_text(), "tri");
  // The copy's corners carry the negated normals: nothing merges.
  EXPECT_NE(mesh.find("6;\n"), std::string::npos) << mesh;
  EXPECT_NE(mesh.find("\n2;\n3;0,1,2;,\n3;3,4,5;;\n"), std::string::npos) << mesh;
  // The scene normal is (0, 0, 1). The reversed copy negates it to (0, 0, -1), and the z flip
  // turns that into the 1.0 of the first three entries. The triangle itself follows with -1.0.
  EXPECT_NE(mesh.find("MeshNormals{\n6;\n0.0;0.0;1.0;,\n0.0;0.0;1.0;,\n0.0;0.0;1.0;,\n0.0;0.0;-1.0;"),
            std::string::npos)
      << mesh;
  // Option 22 off: one face.
  mesh = mesh_block(export_text(options_with({{22, '0'}})), "tri");
  EXPECT_NE(mesh.find("\n1;\n3;0,1,2;;\n"), std::string::npos) << mesh;
}

// Each unfit character becomes one underscore, so "}(" gives two. The flag asks for an underscore
// before a leading digit: "3 Box" gains one, while "#1/2" does not, because its "#" has already
// become the underscore in front of the 1. An empty name stays empty.
TEST_F(XdxExport, NamesAreMadeFitForTokens) {
  struct Case {
    const char *name;
    bool digit;
    const char *want;
  } cases[] = {
      {"3 Box", true, "_3_Box"},  {"3 Box", false, "3_Box"},      {"a{b}(c)[d]<e>", false, "a_b__c__d__e_"},
      {"x,y;z", false, "x_y_z"},  {"say \"hi\"", false, "say__hi_"}, {"#1/2", true, "_1_2"},
      {"tab\tline\n", false, "tab_line_"}, {"dash-dot.ok", false, "dash-dot.ok"}, {"", true, ""},
  };
  for (const Case &c : cases) EXPECT_EQ(xdx_clean_name(c.name, c.digit), c.want) << c.name;

  // The default export cleans names with the digit rule applied, and the frame and its mesh end up
  // with the same name.
  add_quad(world, "3 Box");
  std::string text = export_text();
  EXPECT_NE(text.find("Frame _3_Box {"), std::string::npos);
  EXPECT_NE(text.find("Mesh _3_Box {"), std::string::npos);
  // Option 15 appends a suffix to the cleaned name. FRM and MSH then tell a frame from its mesh,
  // which would otherwise share one name.
  text = export_text(options_with({{15, '1'}}));
  EXPECT_NE(text.find("Frame WORLD__FRM_0_0_0_0 {"), std::string::npos) << text;
  EXPECT_NE(text.find("Frame _3_Box__FRM_1_0_0_1 {"), std::string::npos) << text;
  EXPECT_NE(text.find("Mesh _3_Box__MSH_1_0_0_1 {"), std::string::npos) << text;
}

TEST_F(XdxExport, FramesCarryTheOffsetFromTheirParent) {
  QBObject *group = (QBObject *)qb_new_group();
  qb_object_set_name(group, "grp");
  group->loc = Point3{1, 2, 3};
  object_add_child(world, group);
  QBObject *quad = add_quad(group, "quad");
  // Locations are absolute, not relative to the parent. The quad's offset from the group is (0, 0,
  // 1) - (1, 2, 3) = (-1, -2, -2), written as -1, -2, 2 after the z flip.
  quad->loc = Point3{0, 0, 1};
  std::string text = export_text();
  EXPECT_NE(text.find("Frame grp {\n\nFrameTransformMatrix {\n  1.0, 0.0, 0.0, 0.0,\n  0.0, 1.0, 0.0, 0.0,\n"
                      "  0.0, 0.0, 1.0, 0.0,\n  1.0, 2.0, -3.0, 1.0;;\n}\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("Frame quad {\n\nFrameTransformMatrix {\n  1.0, 0.0, 0.0, 0.0,\n  0.0, 1.0, 0.0, 0.0,\n"
                      "  0.0, 0.0, 1.0, 0.0,\n  -1.0, -2.0, 2.0, 1.0;;\n}\n"),
            std::string::npos)
      << text;
  // Vertices are written relative to the frame's location. Corner c3 at (0, 2, 1) less (0, 0, 1)
  // gives (0, 2, 0).
  EXPECT_NE(mesh_block(text, "quad").find("4;\n0.0;2.0;0.0;,\n"), std::string::npos);

  // Option 20: the childless quad has no frame; its mesh is relative to the
  // group's location.
  text = export_text(options_with({{20, '1'}}));
  EXPECT_EQ(text.find("Frame quad"), std::string::npos) << text;
  // Corner c3 is now measured from the group: (0, 2, 1) - (1, 2, 3) = (-1, 0, -2), and the z flip
  // makes it -1, 0, 2.
  EXPECT_NE(mesh_block(text, "quad").find("4;\n-1.0;0.0;2.0;,\n"), std::string::npos) << text;
  // Option 10: no frames at all, absolute coordinates.
  text = export_text(options_with({{10, '1'}}));
  EXPECT_EQ(text.find("Frame"), std::string::npos) << text;
  EXPECT_NE(mesh_block(text, "quad").find("4;\n0.0;2.0;-1.0;,\n"), std::string::npos) << text;
}

TEST_F(XdxExport, ChildrenOfAnObjectWithoutAFrameStayInPlace) {
  // A line-only object gets no frame; its child must not be placed relative
  // to it.
  QBObject *lines = add_triangles(world, "lines", {0, 0, 0, 1, 0, 0, 0, 1, 0});
  // The object's single surface turns into a line, which leaves it without any polygon to export.
  surface_set_type((Surface *)lines->geom.surfacelist->data, SURFACE_LINE);
  // A location away from the origin exposes a wrong parent: measured from here the quad's frame
  // would hold -5, -5, 5, whereas measured from the world it holds zeros.
  lines->loc = Point3{5, 5, 5};
  add_quad(lines, "quad");
  std::string text = export_text();
  EXPECT_EQ(text.find("Frame lines"), std::string::npos);
  EXPECT_NE(text.find("Frame quad {\n\nFrameTransformMatrix {\n  1.0, 0.0, 0.0, 0.0,\n  0.0, 1.0, 0.0, 0.0,\n"
                      "  0.0, 0.0, 1.0, 0.0,\n  0.0, 0.0, 0.0, 1.0;;\n}\n"),
            std::string::npos)
      << text;
  // Option 21 writes the line surface as a comment with its point count and points. The points are
  // absolute, so the location (5, 5, 5) does not show in them.
  text = export_text(options_with({{21, '1'}}));
  EXPECT_NE(text.find("\n// LINE *lines  # 3  :  0.0 0.0 0.0  :  1.0 0.0 0.0  :  0.0 1.0 0.0\n"), std::string::npos)
      << text;
}

TEST_F(XdxExport, HeaderCountsTheVerticesWritten) {
  QBObject *quads = add_two_quads();
  for (listitem *l = quads->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    // Left two-sided, the quads would be written twice and the expected count of 8 would double.
    surface_set_twosided(s, 0);
    surface_set_shading(s, 0);
  }
  // This has to follow the shading change, because corners merge only if their normals are equal
  // too. The two quads have 4 + 4 corners, and the two pairs on the shared edge fold into one
  // each: 8 - 2 = 6.
  object_calc_normals_force(quads);
  std::string text = export_text(options_with({{1, '1'}, {5, '0'}}));
  EXPECT_NE(text.find("// ***** Model Information ( Quib model ) *****\n//\n// Scene line one\n// line two\n//\n"),
            std::string::npos)
      << text;
  // Eight corners expected; the shared edge's corners merge into six.
  EXPECT_NE(text.find("// Total number of vertices : 6      \n// Number of vertices used by surfaces : 8\n"),
            std::string::npos)
      << text;
}

TEST_F(XdxExport, NumbersThatCannotBeWrittenStopTheExport) {
  // Two sources of a bad number are tried in turn: a NaN vertex coordinate, then an infinite
  // location. The vertex is repaired in between, so the second export can fail on the location
  // alone.
  QBObject *q = add_quad(world, "broken");
  ((Vertex *)q->geom.vertexlist->data)->x = std::nanf("");
  export_text(XDX_DEFAULT_OPTIONS, XDX_NOT_FINITE);
  EXPECT_NE(problem.find("\"broken\""), std::string::npos) << problem;
  ((Vertex *)q->geom.vertexlist->data)->x = 0;
  q->loc.z = INFINITY;
  export_text(XDX_DEFAULT_OPTIONS, XDX_NOT_FINITE);
  EXPECT_NE(problem.find("\"broken\""), std::string::npos) << problem;
}

// Answers yes from the first time it is asked, so the export is cancelled at its earliest check.
bool cancel_now() { return true; }
// Kept outside the test because count_status is a plain function and has no other place to count.
// Nothing resets it.
int status_calls = 0;
void count_status(const char *) { status_calls++; }

TEST_F(XdxExport, CancelEndsTheExport) {
  std::vector<float> many;
  // Builds 200 triangles in a row along x, nine floats each, 1800 in all.
  for (int i = 0; i < 200; i++)
    for (float f : {(float)i, 0.0f, 0.0f, (float)i + 1, 0.0f, 0.0f, (float)i, 1.0f, 0.0f}) many.push_back(f);
  add_triangles(world, "many", many);
  XdxHooks hooks;
  hooks.cancelled = cancel_now;
  hooks.status = count_status;
  std::string text = export_text(XDX_DEFAULT_OPTIONS, XDX_CANCELLED, hooks);
  EXPECT_GT(status_calls, 0);
  const std::string note = "\n\n##### Abort by User !!! #####\n\n";
  // Both sizes are unsigned. For a text shorter than the note the subtraction below would wrap
  // around and substr would throw, so the test has to stop here.
  ASSERT_GT(text.size(), note.size());
  EXPECT_EQ(text.substr(text.size() - note.size()), note);
}

TEST_F(XdxExport, MaterialsPerTextureSlotAndPaletteEntry) {
  std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/msh/maps/hull.png", dir / "hull.png");
  QBObject *a = add_quad(world, "a"), *b = add_quad(world, "b");
  // Loading a texture may print to standard output. Capturing and dropping that keeps it out of
  // the test's own output.
  testing::internal::CaptureStdout();
  int id = add_new_texture_opt(path("hull.png").c_str(), nullptr);
  testing::internal::GetCapturedStdout();
  // b alone gets the texture, while both quads use palette entry 2. The exporter therefore has to
  // make two materials that differ in the slot number.
  object_texture_set(b, id);
  surface_set_col((Surface *)a->geom.surfacelist->data, 2);
  surface_set_col((Surface *)b->geom.surfacelist->data, 2);
  std::string text = export_text();
  // Slot 0 in a material name means no texture, so texture ids are shifted by one; id 0 would
  // appear as MatTex_2_1.
  std::string slot = std::to_string(id + 1);
  EXPECT_NE(text.find("Material MatTex_2_0 {\n"), std::string::npos);
  EXPECT_NE(text.find("Material MatTex_2_" + slot + " {\n"), std::string::npos);
  EXPECT_NE(text.find("  TextureFileName { \"hull.png\"; }\n}\n"), std::string::npos) << text;
  EXPECT_NE(mesh_block(text, "b").find("{ MatTex_2_" + slot + " }"), std::string::npos);
  EXPECT_NE(mesh_block(text, "b").find("MeshTextureCoords {\n4;"), std::string::npos);
  EXPECT_EQ(mesh_block(text, "a").find("MeshTextureCoords"), std::string::npos);
  // A material number beyond the palette still gets a material of its own.
  surface_set_col((Surface *)a->geom.surfacelist->data, qb_get_num_palette() + 3);
  text = export_text();
  std::string beyond = "MatTex_" + std::to_string(qb_get_num_palette() + 3) + "_0";
  EXPECT_NE(text.find("Material " + beyond + " {\n"), std::string::npos) << text;
  EXPECT_NE(text.find("{ " + beyond + " }"), std::string::npos);
}

// ---------------------------------------------------------------- merging

// The bucket scan the hash replaces: 111 buckets by vertex address, each
// entry a duplicate of the first earlier entry with equal values.
std::vector<int> bucket_duplicates(const std::vector<SVertex *> &corners) {
  // Corners that share a vertex share its address and so its bucket. Indices are pushed in rising
  // order, so the first match found is the earliest. Corners A B A A give -1 -1 0 0: the last
  // points at the first A, not at the second.
  std::vector<std::vector<int>> buckets(111);
  for (int i = 0; i < (int)corners.size(); i++) buckets[(uintptr_t)corners[i]->vertex % 111].push_back(i);
  std::vector<int> dup(corners.size(), -1);
  for (int j = 0; j < (int)corners.size(); j++) {
    const SVertex *a = corners[j];
    for (int i : buckets[(uintptr_t)a->vertex % 111]) {
      // An entry can duplicate an earlier one only. Without this stop a corner would find itself
      // and count as its own duplicate.
      if (i >= j) break;
      const SVertex *b = corners[i];
      // Plain float comparison is intended: 0.0 equals -0.0, and NaN differs even from itself. A
      // corner with a NaN stays unique although the same pointer is added twice.
      if (a->vertex == b->vertex && a->u == b->u && a->v == b->v && a->normal.x == b->normal.x &&
          a->normal.y == b->normal.y && a->normal.z == b->normal.z) {
        dup[j] = i;
        break;
      }
    }
  }
  return dup;
}

TEST_F(XdxExport, HashMergeEqualsTheBucketScan) {
  QBObject *sphere = create_regular_sphere();
  object_add_child(world, sphere);
  QBObject *cube = add_cube();
  QBObject *quads = add_two_quads();
  // Comes before the special values are planted below, since a later calculation could overwrite
  // the negative zero.
  object_calc_normals_force(world);
  // Signed zeros are equal, NaNs equal nothing.
  SVertex *c = (SVertex *)((Surface *)quads->geom.surfacelist->data)->svlist->data;
  c->normal.x = -0.0f;
  SVertex *d = (SVertex *)((Surface *)cube->geom.surfacelist->data)->svlist->data;
  d->u = std::nanf("");
  for (QBObject *o : {sphere, cube, quads}) {
    // A fresh table for each object keeps duplicate_of, which is an index into the table, in step
    // with the positions in all.
    XdxCornerTable table;
    std::vector<SVertex *> all;
    for (int pass = 0; pass < 2; pass++)  // every corner twice
      for (listitem *l = o->geom.surfacelist; l; l = l->next) {
        std::vector<SVertex *> corners;
        for (listitem *k = ((Surface *)l->data)->svlist; k; k = k->next) corners.push_back((SVertex *)k->data);
        table.add_surface_corners(corners);
        // Records the corners in the order they were added to the table, surface by surface, so
        // that both methods number them alike.
        all.insert(all.end(), corners.begin(), corners.end());
      }
    ASSERT_TRUE(table.merge());
    std::vector<int> want = bucket_duplicates(all), got;
    for (const XdxCornerEntry &e : table.entries) got.push_back(e.duplicate_of);
    EXPECT_EQ(got, want) << o->name;
    // An entry without an earlier equal holds -1, so counting these gives the number of vertices
    // that remain after the merge.
    EXPECT_EQ(table.unique, (int)std::count(want.begin(), want.end(), -1)) << o->name;
  }
}

// ---------------------------------------------------------------- read back

// An object's surfaces as sorted lists of corner positions in winding order.
std::vector<std::vector<float>> faces_of(QBObject *o) {
  // A face is one flat list x y z x y z in corner order, so a reversed winding or another starting
  // corner compares as different. Sorting the faces takes out the order of the surfaces. Values
  // are compared exactly.
  std::vector<std::vector<float>> faces;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    std::vector<float> f;
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
      Vertex *v = ((SVertex *)c->data)->vertex;
      f.insert(f.end(), {v->x, v->y, v->z});
    }
    faces.push_back(f);
  }
  std::sort(faces.begin(), faces.end());
  return faces;
}

// Looks at direct children and not deeper. A null object gives null, so calls can be nested along
// a path and a missing step shows up as null at the end. A child without a name counts as "".
QBObject *child_named(QBObject *o, const char *name, int type) {
  for (listitem *l = o ? o->children : nullptr; l; l = l->next) {
    QBObject *k = (QBObject *)l->data;
    if (k->type == type && std::string(k->name ? k->name : "") == name) return k;
  }
  return nullptr;
}

TEST_F(XdxExport, OurReaderGetsTheSamePositionsAndWinding) {
  QBObject *group = (QBObject *)qb_new_group();
  qb_object_set_name(group, "grp");
  group->loc = Point3{1, 0.5f, -2};
  object_add_child(world, group);
  QBObject *box = create_regular_cube();
  qb_object_set_name(box, "box");
  Point3 offset{1, 0.5f, -2};
  // Vertex positions are absolute, so moving the group's location does not move the box. It is
  // shifted by the same offset to sit around the group.
  box->translate(&offset);
  object_add_child(group, box);
  QBObject *quad = add_quad(world, "quad");
  // Two-sided faces would come back as extra reversed faces, and the face lists below could not be
  // equal.
  for (QBObject *o : {box, quad})
    for (listitem *l = o->geom.surfacelist; l; l = l->next) surface_set_twosided((Surface *)l->data, 0);
  object_calc_normals_force(world);

  std::string text = export_text();
  ASSERT_EQ(xdx_header_kind(text.data(), text.size()), XDX_HEADER_TEXT);
  bool complete = false;
  // The reader takes the text behind the file header, which is 16 bytes long in the .x format.
  QBObject *top = xdx_read_text(text.data() + 16, text.size() - 16, &complete);
  ASSERT_NE(top, nullptr);
  EXPECT_TRUE(complete);
  // Frames come back as groups, each mesh inside its frame's group.
  EXPECT_EQ(scene_tree(top), "WORLD(grp(box(box)) quad(quad))");
  QBObject *w = child_named(top, "WORLD", OBJECT_TYPE_GROUP);
  // A mesh has the same name as the frame around it. The path therefore asks for type 1 at the
  // frame steps and type 0 for the mesh inside.
  QBObject *box_back = child_named(child_named(child_named(w, "grp", 1), "box", 1), "box", 0);
  QBObject *quad_back = child_named(child_named(w, "quad", 1), "quad", 0);
  ASSERT_TRUE(box_back && quad_back);
  EXPECT_EQ(faces_of(box_back), faces_of(box));
  EXPECT_EQ(faces_of(quad_back), faces_of(quad));
  // Six faces of four corners are written with separate normals. The reader has to join the 24
  // corners by position to get back to the cube's 8 vertices.
  EXPECT_EQ(box_back->geom.numvert, 8);
  // box_back and quad_back belong to this tree, so it may be deleted only after the comparisons.
  object_delete(top);
}

// ---------------------------------------------------------------- peer

// What the import library's own tool reports about a file.
struct PeerReport {
  long nodes, meshes, vertices;
  std::string minimum, maximum, hierarchy;
};

PeerReport peer_report(const std::string &file) {
  CommandResult r = run_command("assimp info " + shell_quote(file));
  const std::string &o = r.output;
  // Cuts out the first parenthesised group after the label, both parentheses included, such as
  // "(0.000000 0.000000 1.000000)". A label that is absent gives an empty string, which then fails
  // the comparison.
  auto line_after = [&](const std::string &label) {
    size_t at = o.find(label);
    if (at == std::string::npos) return std::string();
    at = o.find('(', at);
    return o.substr(at, o.find(')', at) - at + 1);
  };
  size_t tree = o.find("Node hierarchy:\n");
  // 16 is the length of "Node hierarchy:\n". What follows is the tree itself, and its trailing
  // newlines are stripped next so that it can be compared with a literal.
  std::string hierarchy = tree == std::string::npos ? "" : o.substr(tree + 16);
  while (!hierarchy.empty() && hierarchy.back() == '\n') hierarchy.pop_back();
  return {report_number(o, "Nodes"), report_number(o, "Meshes"), report_number(o, "Vertices"),
          line_after("Minimum point"), line_after("Maximum point"), hierarchy};
}

TEST_F(XdxExport, TheImportLibraryReadsOurFiles) {
  // The library turns the file's left-handed coordinates back (its z is our
  // z negated), so its box is the scene's.
  std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/msh/maps/hull.png", dir / "hull.png");
  enum Scene { QUAD, GROUPED_CUBE, TEXTURED_BOX };
  // The world is shared by the cases, so its children are deleted before the next scene is put
  // together.
  auto build = [&](Scene scene) {
    while (world->children) object_delete((QBObject *)world->children->data);
    if (scene == QUAD) add_quad(world, "quad");
    if (scene == GROUPED_CUBE) {
      QBObject *group = (QBObject *)qb_new_group();
      qb_object_set_name(group, "grp");
      group->loc = Point3{1, 2, 3};
      object_add_child(world, group);
      QBObject *box = create_regular_cube();
      qb_object_set_name(box, "box");
      Point3 offset{1, 2, 3};
      box->translate(&offset);
      object_add_child(group, box);
    }
    if (scene == TEXTURED_BOX) {
      QBObject *t = add_cube("tbox");
      testing::internal::CaptureStdout();
      object_texture_set(t, add_new_texture_opt(path("hull.png").c_str(), nullptr));
      testing::internal::GetCapturedStdout();
    }
    object_calc_normals_force(world);
  };
  // Option 10 removes the frames, and the library then hangs the mesh on a root it names
  // $dummy_node. That is why these cases expect one node whatever the scene.
  const std::string combined = options_with({{9, '1'}, {10, '1'}, {20, '1'}, {22, '1'}});
  // Nodes match the frames written: WORLD, grp and box make 3 for the cube, and option 20 drops
  // the childless box to leave 2. The cube has half-size 0.5 around (1, 2, 3), hence the bounds
  // from 0.5 1.5 2.5 to 1.5 2.5 3.5, which stay the same under every option tried.
  struct Case {
    Scene scene;
    std::string options;
    PeerReport want;
  } cases[] = {
      {QUAD, XDX_DEFAULT_OPTIONS, {2, 1, 4, "(0.000000 0.000000 1.000000)", "(1.000000 2.000000 1.000000)",
                                   "WORLD\n\u2514\u2574quad (mesh 0)"}},
      {QUAD, options_with({{9, '1'}}), {2, 1, 4, "(0.000000 0.000000 1.000000)", "(1.000000 2.000000 1.000000)",
                                        "WORLD\n\u2514\u2574quad (mesh 0)"}},
      {QUAD, options_with({{20, '1'}}), {1, 1, 4, "(0.000000 0.000000 1.000000)", "(1.000000 2.000000 1.000000)",
                                         "WORLD (mesh 0)"}},
      {QUAD, combined, {1, 1, 4, "(0.000000 0.000000 1.000000)", "(1.000000 2.000000 1.000000)",
                        "$dummy_node (mesh 0)"}},
      // Two-sided faces go twice: 6 faces x 4 corners x 2.
      {GROUPED_CUBE, XDX_DEFAULT_OPTIONS, {3, 1, 48, "(0.500000 1.500000 2.500000)", "(1.500000 2.500000 3.500000)",
                                           "WORLD\n\u2514\u2574grp\n  \u2514\u2574box (mesh 0)"}},
      {GROUPED_CUBE, options_with({{22, '0'}}), {3, 1, 24, "(0.500000 1.500000 2.500000)",
                                                "(1.500000 2.500000 3.500000)",
                                                "WORLD\n\u2514\u2574grp\n  \u2514\u2574box (mesh 0)"}},
      {GROUPED_CUBE, options_with({{10, '1'}}), {1, 1, 48, "(0.500000 1.500000 2.500000)",
                                                "(1.500000 2.500000 3.500000)", "$dummy_node (mesh 0)"}},
      {GROUPED_CUBE, options_with({{20, '1'}}), {2, 1, 48, "(0.500000 1.500000 2.500000)",
                                                "(1.500000 2.500000 3.500000)", "WORLD\n\u2514\u2574grp (mesh 0)"}},
      {GROUPED_CUBE, combined, {1, 1, 48, "(0.500000 1.500000 2.500000)", "(1.500000 2.500000 3.500000)",
                                "$dummy_node (mesh 0)"}},
      {TEXTURED_BOX, XDX_DEFAULT_OPTIONS, {2, 1, 48, "(-0.500000 -0.500000 -0.500000)",
                                           "(0.500000 0.500000 0.500000)", "WORLD\n\u2514\u2574tbox (mesh 0)"}},
      {TEXTURED_BOX, combined, {1, 1, 48, "(-0.500000 -0.500000 -0.500000)", "(0.500000 0.500000 0.500000)",
                                "$dummy_node (mesh 0)"}},
  };
  for (const Case &c : cases) {
    build(c.scene);
    std::string file = path("peer.x");
    // export_text also checks that the export succeeded. The same file name is overwritten for
    // each case, so the report must be taken before the next one.
    write_bytes(file, export_text(c.options));
    PeerReport got = peer_report(file);
    std::string label = "scene " + std::to_string(c.scene) + " options " + c.options;
    EXPECT_EQ(got.nodes, c.want.nodes) << label;
    EXPECT_EQ(got.meshes, c.want.meshes) << label;
    EXPECT_EQ(got.vertices, c.want.vertices) << label;
    EXPECT_EQ(got.minimum, c.want.minimum) << label;
    EXPECT_EQ(got.maximum, c.want.maximum) << label;
    EXPECT_EQ(got.hierarchy, c.want.hierarchy) << label;
    if (c.scene == TEXTURED_BOX) {
      // The texture's material, as read without post-processing.
      CommandResult raw = run_command("assimp info " + shell_quote(file) + " -r");
      EXPECT_NE(raw.output.find("$tex.file"), std::string::npos) << raw.output;
    }
  }
}

}  // namespace
