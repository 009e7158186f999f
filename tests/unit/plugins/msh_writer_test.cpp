// The MSH exporter plug-in's writer: groups per object in reverse visiting
// order, vertices per distinct corner, the material of the first polygon,
// textures by base name, and files that read back through the reader to the
// same scene (and the same file again).
#include <cmath>
#include <filesystem>

#include "exchange_fixtures.h"
#include "file_size_limit.h"
#include "msh_reader.h"
#include "msh_writer.h"
#include "quib/material.h"
#include "quib/palette.h"
#include "quib/texture.h"

namespace {

// Most tests build objects in the world, write them and look at the parsed records, which shows
// the file's own order and numbering without the reader's conversions. Some then read the file
// back as objects to check that both sides agree.
class MshWriter : public ExchangeTest {
 protected:
  // Writes the world and parses the file back into records.
  MshFile write_and_parse(const std::string &name = "out.msh") {
    MshFile file;
    testing::internal::CaptureStdout();
    // EXPECT and not ASSERT: gtest's ASSERT macros return without a value, which does not compile
    // in a function returning a record.
    EXPECT_EQ(msh_write_file(path(name).c_str(), world), 1);
    testing::internal::GetCapturedStdout();
    text = read_bytes(path(name));
    MshError error;
    EXPECT_TRUE(msh_parse(text.data(), text.size(), file, error)) << error.text << " line " << error.line;
    // Checked on each parsed write: a triangle index is relative to its own group, from 0 to the
    // group's vertex count less one.
    for (const MshGroup &g : file.groups)
      for (const MshTriangle &t : g.triangles)
        for (int c : t.corner) {
          EXPECT_GE(c, 0);
          EXPECT_LT(c, (int)g.vertices.size());
        }
    return file;
  }
  // Only stdout is swallowed; error messages still reach the test log. The caller has to delete
  // the returned tree or adopt it.
  QBObject *read(const std::string &name) {
    testing::internal::CaptureStdout();
    QBObject *top = msh_read_file(path(name).c_str());
    testing::internal::GetCapturedStdout();
    return top;
  }
  // The raw bytes of the last written file, for checks on the exact lines that the parsed records
  // no longer show.
  std::string text;
};

std::vector<std::string> labels(const MshFile &f) {
  std::vector<std::string> l;
  for (const MshGroup &g : f.groups) l.push_back(g.label);
  return l;
}

// Three numbers per point and nine per triangle; longer lists in the tests below give several
// triangles to one object.
const std::vector<float> kTriangle = {0, 0, 0, 1, 0, 0, 0, 1, 0};

// The scene is visited A, then its child B, then C, and written backwards. The reader puts the
// last group first, so the two reversals cancel out and the order comes back as A B C.
TEST_F(MshWriter, GroupsInReverseVisitingOrderReadBackInSceneOrder) {
  QBObject *a = add_triangles(world, "A", kTriangle);
  add_triangles(a, "B", kTriangle);
  add_triangles(world, "C", kTriangle);
  MshFile file = write_and_parse();
  EXPECT_EQ(labels(file), (std::vector<std::string>{"C", "B", "A"}));
  QBObject *top = read("out.msh");
  ASSERT_NE(top, nullptr);
  EXPECT_EQ(scene_tree(top), "A B C");
  object_delete(top);
}

TEST_F(MshWriter, AVertexLinePerDistinctCorner) {
  QBObject *quads = add_two_quads();
  // With equal texture coordinates, corners can differ by vertex and normal only, which makes the
  // counts below easy to derive.
  for (listitem *l = quads->geom.surfacelist; l; l = l->next)
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) ((SVertex *)c->data)->u = ((SVertex *)c->data)->v = 0;
  QBObject *cube = add_cube();
  // Flat shading gives the corners at one cube vertex three different face normals, so they cannot
  // share a line.
  for (listitem *l = cube->geom.surfacelist; l; l = l->next) surface_set_shading((Surface *)l->data, 0);
  // Recalculated after the shading change, because the writer compares the normals stored in the
  // corners.
  object_calc_normals_force(world);
  MshFile file = write_and_parse();
  ASSERT_EQ(file.groups.size(), 2u);
  // The flat cube: each corner once per face normal; the flat quads share
  // the corners of their common edge.
  EXPECT_EQ(file.groups[0].label, "box");
  // Six faces with four corners each make 24 lines, and two triangles per face make 12. The two
  // quads have eight corners, two of them shared along the common edge, which leaves six lines.
  EXPECT_EQ(file.groups[0].vertices.size(), 24u);
  EXPECT_EQ(file.groups[0].triangles.size(), 12u);
  EXPECT_EQ(file.groups[1].vertices.size(), 6u);
  EXPECT_EQ(file.groups[1].triangles.size(), 4u);
}

TEST_F(MshWriter, CornersWithinTheToleranceShareALine) {
  struct Case {
    float dn, du;
    size_t lines;
  } cases[] = {{0, 0, 4}, {0.00004f, 0, 4}, {0, 0.00004f, 4}, {0.0002f, 0, 5}, {0, 0.0002f, 5}};
  // The two triangles have six corners on four positions, so full sharing gives 4 lines. A nudge
  // of 0.00004 stays within the tolerance; 0.0002 exceeds it and gives the nudged corner a fifth
  // line.
  for (const Case &c : cases) {
    QBObject *o = add_triangles(world, "t", {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, -1, 0, 0});
    // Corner 0 of each triangle is the same vertex; nudge the second one's.
    SVertex *second = (SVertex *)((Surface *)o->geom.surfacelist->next->data)->svlist->data;
    second->normal.x += c.dn;
    second->u += c.du;
    MshFile file = write_and_parse();
    ASSERT_EQ(file.groups.size(), 1u);
    EXPECT_EQ(file.groups[0].vertices.size(), c.lines) << c.dn << " " << c.du;
    // Deleted in each round, so that the next file again holds a single group.
    object_delete(o);
  }
}

TEST_F(MshWriter, ACornerNearNoKeptKeyGetsALineOfItsOwn) {
  // The keys refer to one vertex, so only the normal's x can tell them apart.
  Vertex *v = new_vertex_set(0, 0, 0);
  auto key = [v](float nx) { return MshCornerKey{v, 0, nx, 0, 0, 0, 0}; };
  // 0 and 0.00004 are one run; 0.00008 is beyond its first key.
  MshKeyTable table({key(0.00008f), key(0), key(0.00004f)});
  ASSERT_EQ(table.kept.size(), 2u);
  // The result is an index into the kept keys: 0.00004 belongs to the run starting at 0, and
  // 0.0001 is close enough to the second kept key, 0.00008.
  EXPECT_EQ(table.find(key(0.00004f)), 0);
  EXPECT_EQ(table.find(key(0.0001f)), 1);
  EXPECT_EQ(table.find(key(0.0003f)), 2);  // no -1: a new key
  EXPECT_EQ(table.kept.size(), 3u);
  // Freed last, since the keys in the table hold a pointer to it.
  vertex_free(v);
}

TEST_F(MshWriter, TheFirstPolygonsMaterialForAllAndNoneForLines) {
  material_template_t red, blue;
  qb_material_template_init(&red);
  qb_material_template_init(&blue);
  red.rgb[1] = red.rgb[2] = 0;
  blue.rgb[0] = blue.rgb[1] = 0;
  blue.transparency = 0.25f;
  int r = qb_palette_get_new_material_index(&red), b = qb_palette_get_new_material_index(&blue);
  // The format is read line by line, so a line break inside a name would shift what follows; it is
  // written as a space.
  qb_palette_set_material_name(r, "red two\nlines");
  QBObject *o = add_triangles(world, "two", {0, 0, 0, 1, 0, 0, 0, 1, 0, 5, 0, 0, 6, 0, 0, 5, 1, 0}, r);
  // The object has two colours but a group has room for one material, so the first polygon's must
  // win.
  surface_set_col((Surface *)o->geom.surfacelist->next->data, b);
  QBObject *lines = add_triangles(world, "lines", kTriangle, b);
  add_triangles(world, std::string(2000, 'n').c_str(), kTriangle, b);
  // A line has no area to fill: its group keeps the vertices but gets no triangle and no material.
  surface_set_type((Surface *)lines->geom.surfacelist->data, SURFACE_LINE);

  MshFile file = write_and_parse();
  ASSERT_EQ(file.groups.size(), 3u);
  // A very long name is cut so that its lines stay readable.
  EXPECT_EQ(file.groups[0].label, std::string(256, 'n'));
  // Drops the long-named group, which was added last and written first. The indices below then
  // count "lines" as 0 and "two" as 1.
  file.groups.erase(file.groups.begin());
  EXPECT_EQ(file.groups[0].label, "lines");
  EXPECT_EQ(file.groups[0].vertices.size(), 3u);
  EXPECT_TRUE(file.groups[0].triangles.empty());
  EXPECT_NE(text.find("LABEL lines\nMATERIAL -1\nTEXTURE 0\n"), std::string::npos) << text;
  // Both materials are in use (the line's too), numbered in palette order.
  ASSERT_EQ(file.materials.size(), 2u);
  EXPECT_EQ(file.groups[1].material, 0);  // MATERIAL 1: red, the first polygon's
  EXPECT_EQ(file.materials[0].name, "red two lines");
  // Blue's transparency of 0.25 is written as opacity, 1 - 0.25 = 0.75, in the fourth number of
  // the colour rows checked here.
  EXPECT_FLOAT_EQ(file.materials[1].diffuse[3], 0.75f);
  EXPECT_FLOAT_EQ(file.materials[1].emissive[3], 0.75f);

  QBObject *top = read("out.msh");
  ASSERT_NE(top, nullptr);
  // Reading reverses the groups again, so the children are "two", "lines" and the long name, and
  // the second one is wanted.
  QBObject *back_lines = (QBObject *)top->children->next->data;
  EXPECT_STREQ(back_lines->name, "lines");
  EXPECT_EQ(back_lines->geom.numvert, 3);
  // A group with vertices but no triangles still comes back as an object.
  EXPECT_EQ(back_lines->geom.numsurface, 0);
  object_delete(top);
}

TEST_F(MshWriter, TexturesByBaseName) {
  // On a POSIX system this whole string is one file name inside the test folder. The writer must
  // cut it at the last backslash as well as at a slash to get hull.png.
  std::string texture = path("C:\\maps\\hull.png");
  std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/msh/maps/hull.png", texture);
  QBObject *o = add_triangles(world, "textured", kTriangle);
  testing::internal::CaptureStdout();
  int id = add_new_texture_opt(texture.c_str(), nullptr);
  testing::internal::GetCapturedStdout();
  ASSERT_GE(id, 0);
  object_texture_set(o, id);
  add_triangles(world, "plain", kTriangle);
  MshFile file = write_and_parse();
  ASSERT_EQ(file.textures.size(), 1u);
  EXPECT_EQ(file.textures[0].file, "hull.png");
  // The textured object was added first and is therefore the last group.
  EXPECT_EQ(file.groups[1].label, "textured");
  EXPECT_EQ(file.groups[1].texture, 0);  // TEXTURE 1
  EXPECT_EQ(file.groups[0].texture, -1);
  EXPECT_NE(text.find("TEXTURES 1\nhull.png\n"), std::string::npos) << text;
}

TEST_F(MshWriter, ImportExportImportGivesTheSameSceneAndFile) {
  // Placed directly beside the model, because the exported file names the picture without a
  // folder.
  std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/msh/maps/hull.png", dir / "hull.png");
  // Vertex normals as the reader makes them (one smooth normal per vertex),
  // one texture coordinate per vertex.
  write_bytes(path("in.msh"),
              "MSHX1\nGROUPS 2\nLABEL pyramid\nMATERIAL 1\nTEXTURE 1\nGEOM 5 4\n"
              "0 1 0 0 1 0 0.5 -1\n1 0 1 0 0 1 1 0\n-1 0 1 0 0 1 0 0\n-1 0 -1 0 0 -1 0 -0.5\n1 0 -1 0 0 -1 1 -0.5\n"
              "0 1 2\n0 2 3\n0 3 4\n0 4 1\n"
              "LABEL sheet\nMATERIAL 2\nTEXTURE 0\nGEOM 4 2\n"
              "0 0 0 0 0 1 0 0\n2 0 0 0 0 1 0 0\n2 3 0 0 0 1 0 0\n0 3 0 0 0 1 0 0\n0 1 2\n0 2 3\n"
              "MATERIALS 2\ngold\nglass\n"
              "MATERIAL gold\n1 0.8 0.2 1\n0.5 0.4 0.1 1\n1 1 1 1 40\n0 0 0 1\n"
              "MATERIAL glass\n0.6 0.8 1 0.5\n0.3 0.4 0.5 0.5\n0 0 0 0.5 0\n0.1 0.1 0.1 0.5\n"
              "TEXTURES 1\nhull.png\n");
  QBObject *first = read("in.msh");
  ASSERT_NE(first, nullptr);
  // Taken before the tree joins the world, so that it is compared with the second import in the
  // same state.
  SceneSnapshot before = take_scene_snapshot(first);
  // From here on the objects are the world's and are deleted through it, not through first.
  adopt(first);
  testing::internal::CaptureStdout();
  ASSERT_EQ(msh_write_file(path("one.msh").c_str(), world), 1);
  testing::internal::GetCapturedStdout();

  QBObject *second = read("one.msh");
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(scene_difference(before, take_scene_snapshot(second)), "");
  while (world->children) object_delete((QBObject *)world->children->data);
  // The first import has just been removed from the world; with both present the second file would
  // hold each object twice.
  adopt(second);
  testing::internal::CaptureStdout();
  ASSERT_EQ(msh_write_file(path("two.msh").c_str(), world), 1);
  testing::internal::GetCapturedStdout();
  // A byte comparison also catches drift that the scene comparison might miss, such as renumbered
  // vertices or a changed number format.
  EXPECT_EQ(read_bytes(path("two.msh")), read_bytes(path("one.msh")));
}

TEST_F(MshWriter, AFailedWriteKeepsTheEarlierFile) {
  add_cube();
  testing::internal::CaptureStderr();
  EXPECT_EQ(msh_write_file(path("no/such/folder/x.msh").c_str(), world), 0);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("error opening file"), std::string::npos);

  write_bytes(path("old.msh"), "earlier");
  // One cube might fit under the limit set below; the write has to run into it partway.
  for (int i = 0; i < 40; i++) add_cube();  // some kilobytes of text
  testing::internal::CaptureStderr();
  int result;
  {
    // The limit ends with this block, so that reading the file back and the test's own output are
    // not affected by it.
    FileSizeLimit limit(1024);
    result = msh_write_file(path("old.msh").c_str(), world);
  }
  std::string messages = testing::internal::GetCapturedStderr();
  EXPECT_EQ(result, 0);
  EXPECT_NE(messages.find("error writing file"), std::string::npos) << messages;
  // The failed write must not have touched the target, not even by truncating it.
  EXPECT_EQ(read_bytes(path("old.msh")), "earlier");
  // Counts plain files in the test folder itself. Only old.msh may be there, so neither of the two
  // failed writes left anything behind.
  int files = 0;
  for (const auto &e : std::filesystem::directory_iterator(dir)) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // no temporary file left
}

}  // namespace
