// The MSH importer plug-in's reader: faults with their line and activity,
// group naming, the mirrored geometry, materials into the palette and
// textures found beside the file.
#include <filesystem>

#include "exchange_fixtures.h"
#include "msh_reader.h"
#include "quib/material.h"
#include "quib/palette.h"
#include "quib/texture.h"

namespace {

// A header, one group and empty material and texture lists around `group`.
std::string one_group(const std::string &group) {
  return "MSHX1\nGROUPS 1\n" + group + "MATERIALS 0\nTEXTURES 0\n";
}

// Works through real files in the test's folder and the public entry msh_read_file. The fault
// table calls msh_parse directly on text in memory instead, so it needs no scene.
class MshReader : public ExchangeTest {
 protected:
  // Writes the text as a file and reads it with the importer; messages go
  // to the captured console.
  QBObject *read(const std::string &text, const std::string &name = "t.msh") {
    // The folder of the name is not created here. A name inside a missing folder therefore leaves
    // no file to open, which the open error check relies on.
    write_bytes(path(name), text);
    // Both streams are captured because faults are split between them: the error message goes to
    // stderr, the last data line and texture notes to stdout. Both captures are ended before
    // returning, also when the read failed, since a capture left open would break the next one.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    QBObject *top = msh_read_file(path(name).c_str());
    console = testing::internal::GetCapturedStdout();
    messages = testing::internal::GetCapturedStderr();
    return top;
  }
  // Output of the latest read only; a second read in the same test replaces it, so check the
  // messages before reading again.
  std::string console, messages;
};

// One faulty text with the three parts of the error expected for it. The line counts from 1, and
// what is printed on a mismatch to tell the cases apart.
struct Fault {
  const char *what;
  std::string text;
  const char *error;
  int line;
  const char *activity;
};

TEST_F(MshReader, FaultsNameTheErrorLineAndActivity) {
  const Fault faults[] = {
      {"header", "MSH1\nGROUPS 0\n", "invalid MSH header", 1, "reading MSH header"},
      {"no group count", "MSHX1\nGROUPS many\n", "error reading number of groups", 2, "reading number of groups"},
      {"end inside the second group's vertices",
       "MSHX1\nGROUPS 2\nGEOM 1 0\n0 0 0\nGEOM 3 1\n0 0 0\n1 0 0\n",
       "end of file encountered", 7, "reading group 2"},
      {"index beyond the group", one_group("GEOM 3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 3\n"),
       "triangle vertex index outside the group", 7, "reading group 1"},
      {"negative index", one_group("GEOM 3 1\n0 0 0\n1 0 0\n0 1 0\n-1 1 2\n"),
       "triangle vertex index outside the group", 7, "reading group 1"},
      {"short triangle line", one_group("GEOM 3 1\n0 0 0\n1 0 0\n0 1 0\n0 1\n"),
       "triangle line with fewer than three indices", 7, "reading group 1"},
      {"short vertex line", one_group("GEOM 3 1\n0 0 0\n1 0\n0 1 0\n0 1 2\n"),
       "vertex line with fewer than three numbers", 5, "reading group 1"},
      {"material beyond the list", one_group("MATERIAL 1\nGEOM 1 0\n0 0 0\n"),
       "material number beyond the material list", 3, "reading group 1"},
      {"texture beyond the list", one_group("TEXTURE 2\nGEOM 1 0\n0 0 0\n"),
       "texture number beyond the texture list", 3, "reading group 1"},
      // Counts larger than the file: read until the file ends, nothing
      // allocated for them beforehand.
      {"huge vertex count", "MSHX1\nGROUPS 1\nGEOM 2000000000 2000000000\n0 0 0\n1 1 1\n",
       "end of file encountered", 5, "reading group 1"},
      {"huge group count", "MSHX1\nGROUPS 1000000000\nGEOM 0 0\n",
       "end of file encountered", 3, "reading group 2"},
      {"negative count", one_group("GEOM -1 0\n"), "invalid GEOM line", 3, "reading group 1"},
      {"no materials", "MSHX1\nGROUPS 0\nTEXTURES 0\n", "end of file encountered", 3,
       "reading number of materials"},
  };
  // The checks are EXPECT, not ASSERT, so one wrong case does not hide the ones after it.
  for (const Fault &f : faults) {
    // Fresh objects for each case, so that records or an error from the case before cannot make
    // this one pass.
    MshFile file;
    MshError error;
    EXPECT_FALSE(msh_parse(f.text.data(), f.text.size(), file, error)) << f.what;
    EXPECT_EQ(error.text, f.error) << f.what;
    EXPECT_EQ(error.line, f.line) << f.what;
    EXPECT_EQ(error.activity, f.activity) << f.what;
  }
}

TEST_F(MshReader, AFaultShowsTheMessageAndChangesNothing) {
  // Taken before the read, so that anything the failed import left in the shared state shows up in
  // the comparison below.
  SharedState before = SharedState::now();
  std::string text = "MSHX1\nGROUPS 1\nGEOM 3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 5\nMATERIALS 1\n"
                     "MATERIAL red\n1 0 0 1\n0 0 0 1\n0 0 0 1 0\n0 0 0 1\n"
                     "TEXTURES 0\n";
  EXPECT_EQ(read(text), nullptr);
  // One prefix, and the file named.
  EXPECT_NE(messages.find("msh : could not read '" + path("t.msh") +
                          "': triangle vertex index outside the group at line 7 while reading group 1"),
            std::string::npos)
      << messages;
  // The data line itself goes to stdout, apart from the error on stderr, so that the user can find
  // the place in the file.
  EXPECT_NE(console.find("Last known dataline was 0 1 5"), std::string::npos) << console;
  EXPECT_EQ(before.difference(SharedState::now()), "");

  EXPECT_EQ(read("MSHX1\nGROUPS 1\nGEOM 3 1\n0 0 0\n", "short.msh"), nullptr);
  EXPECT_NE(messages.find("msh : could not read '" + path("short.msh") +
                          "': end of file encountered at line 4 while reading group 1"),
            std::string::npos)
      << messages;
  // The prefix must be added at one level only; a second one would show as "msh : msh".
  EXPECT_EQ(messages.find("msh : msh"), std::string::npos) << messages;

  // The missing folder means nothing was written, so this reaches the open error and not a header
  // error for an empty file.
  EXPECT_EQ(read("", "missing/none.msh"), nullptr);
  EXPECT_NE(messages.find("error opening file"), std::string::npos) << messages;
}

TEST_F(MshReader, GroupsAreNamedByLabelGeomTextOrNumber) {
  // The groups cover the naming rules in order of strength: text after the semicolon of GEOM, no
  // name at all, a LABEL that wins over the GEOM text, and a named group that is empty.
  std::string text = "MSHX1\nGROUPS 4\n"
                     "GEOM 3 1 ; hull\n0 0 0\n1 0 0\n0 1 0\n0 1 2\n"
                     "GEOM 3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 2\n"
                     "LABEL wing tip\nGEOM 3 1 ; ignored\n0 0 0\n1 0 0\n0 1 0\n0 1 2\n"
                     "GEOM 0 0 ; empty\n"
                     "MATERIALS 0\nTEXTURES 0\n";
  QBObject *top = read(text);
  ASSERT_NE(top, nullptr);
  // The last group comes first; a group without vertices makes no object.
  EXPECT_EQ(scene_tree(top), "wing tip MSH object 1 hull");
  // The tree returned by the reader is not attached to the world, so the test has to delete it.
  object_delete(top);
}

TEST_F(MshReader, XIsMirroredAndCornersRunTheOtherWay) {
  // A vertex line holds position, normal and texture coordinates, eight numbers in that order. The
  // three vertices differ in each coordinate checked below, so a swapped corner cannot go
  // unnoticed.
  QBObject *top = read(one_group("GEOM 3 1\n1 0 0 0 0 1 0.25 0.5\n0 1 0 0 0 1 0.5 0.75\n0 0 1 0 0 1 1 1\n0 1 2\n"));
  ASSERT_NE(top, nullptr);
  QBObject *o = (QBObject *)top->children->data;
  ASSERT_EQ(o->geom.numsurface, 1);
  Surface *s = (Surface *)o->geom.surfacelist->data;
  // Rows are x, y, z, u, v in the order of the surface's corners. Mirroring x alone would turn the
  // triangle inside out, so the corners run 2, 1, 0. Vertex 0 at x 1 with v 0.5 thus comes last,
  // with x -1 and v -0.5.
  const float want[3][5] = {{0, 0, 1, 1, -1}, {0, 1, 0, 0.5f, -0.75f}, {-1, 0, 0, 0.25f, -0.5f}};
  int i = 0;
  for (listitem *c = s->svlist; c; c = c->next, i++) {
    // Exact comparison is fine: the values are only negated, and a negated zero still equals 0.
    SVertex *corner = (SVertex *)c->data;
    EXPECT_EQ(corner->vertex->x, want[i][0]) << i;
    EXPECT_EQ(corner->vertex->y, want[i][1]) << i;
    EXPECT_EQ(corner->vertex->z, want[i][2]) << i;
    EXPECT_EQ(corner->u, want[i][3]) << i;
    EXPECT_EQ(corner->v, want[i][4]) << i;
  }
  EXPECT_TRUE(s->flags & SURFACE_SMOOTH);
  EXPECT_FALSE(s->flags & SURFACE_TWOSIDED);
  EXPECT_EQ(s->col, 1);  // no material: a new surface's
  EXPECT_FALSE(o->has_texture);
  EXPECT_EQ(o->crease_angle, 180);
  object_delete(top);
}

TEST_F(MshReader, MaterialsGoIntoThePaletteEqualOnesShared) {
  // The palette may already hold entries, so the test counts from here; the first new material
  // gets this number as its index.
  int palette = qb_get_num_palette();
  // The first row is the diffuse colour with its opacity as the fourth number, and 30 at the end
  // of the third row is the shininess. Both materials use this same text and differ in name only.
  std::string material = "1 0.5 0 0.75\n0.1 0.1 0.1 1\n0.2 0.2 0.2 1 30\n0 0 0 1\n";
  std::string text = "MSHX1\nGROUPS 3\n"
                     "MATERIAL 2\nGEOM 3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 2\n"
                     "MATERIAL 0\nTEXTURE 0\nGEOM 3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 2\n"
                     "MATERIAL -1\nGEOM 3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 2\n"
                     "MATERIALS 2\nfirst\nsecond\nMATERIAL first\n" + material + "MATERIAL second\n" + material +
                     "TEXTURES 0\n";
  QBObject *top = read(text);
  ASSERT_NE(top, nullptr);
  // Two materials in the file but one new entry, because their values are equal.
  ASSERT_EQ(qb_get_num_palette(), palette + 1);
  QBMaterial *m = qb_palette_get_material(palette);
  // The shared entry carries the name of the later material.
  EXPECT_STREQ(m->name, "second");
  EXPECT_FLOAT_EQ(m->diffuse[1], 0.5f);
  // The file stores opacity and the palette transparency: 1 - 0.75 = 0.25.
  EXPECT_FLOAT_EQ(m->transparency, 0.25f);
  EXPECT_FLOAT_EQ(m->shininess, 30);
  // Material numbers in the file count from 1, so MATERIAL 2 is "second". Its group is the first
  // in the file and therefore the last child.
  std::vector<int> cols;
  for (listitem *l = top->children; l; l = l->next)
    cols.push_back(((Surface *)((QBObject *)l->data)->geom.surfacelist->data)->col);
  // Last group first: MATERIAL -1 and MATERIAL 0 mean none.
  EXPECT_EQ(cols, (std::vector<int>{1, 1, palette}));
  object_delete(top);
}

TEST_F(MshReader, TexturesAreFoundBesideTheFile) {
  // The folder has to exist before the copy, which does not create it.
  std::filesystem::create_directories(dir / "maps");
  std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/msh/maps/hull.png", dir / "maps" / "hull.png");
  // Group 1 uses a picture that exists and group 2 one that does not. The names have backslashes,
  // which must become slashes for the file to be found here.
  std::string text = "MSHX1\nGROUPS 2\nTEXTURE 1\nGEOM 3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 2\n"
                     "TEXTURE 2\nGEOM 3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 2\n"
                     "MATERIALS 0\nTEXTURES 2\nmaps\\hull.png\nmaps\\gone.png\n";
  QBObject *top = read(text);
  ASSERT_NE(top, nullptr);
  // The last group comes first, so the group with the missing picture is the first child.
  QBObject *missing = (QBObject *)top->children->data, *found = (QBObject *)top->children->next->data;
  // A picture that cannot be found costs the object its texture but does not fail the import.
  EXPECT_FALSE(missing->has_texture);
  ASSERT_TRUE(found->has_texture);
  EXPECT_EQ(std::string(texture_id_to_name(found->texture_index)), path("maps/hull.png"));
  EXPECT_NE(console.find("Could not find texture \"" + path("maps/gone.png") + "\""), std::string::npos) << console;
  object_delete(top);
}

TEST_F(MshReader, AFileNameWithABackslashKeepsIt) {
  std::string text = one_group("GEOM 3 1\n0 0 0\n1 0 0\n0 1 0\n0 1 2\n");
  // On a POSIX system the backslash is an ordinary character of a file name. Turning it into a
  // slash, as is done for texture names, would look for b.msh in a folder a.
  QBObject *top = read(text, "a\\b.msh");
  ASSERT_NE(top, nullptr) << messages;
  EXPECT_EQ(counts_of(top).surfaces, 1);
  object_delete(top);
}

TEST_F(MshReader, TheHandWrittenHull) {
  // The whole folder is copied, pictures included, since textures are looked up relative to the
  // model file.
  std::filesystem::copy(std::string(QUIB_FIXTURES) + "/msh", dir / "msh", std::filesystem::copy_options::recursive);
  // The text is written back under another name in the same folder, so its relative texture names
  // still lead to the copied pictures.
  QBObject *top = read(read_bytes((dir / "msh" / "hull.msh").string()), "msh/copy.msh");
  ASSERT_NE(top, nullptr) << messages;
  EXPECT_EQ(scene_tree(top), "fin wedge");
  TreeCounts c = counts_of(top);
  EXPECT_EQ(c.vertices, 7);
  EXPECT_EQ(c.surfaces, 3);
  // The second child, after the fin.
  QBObject *wedge = (QBObject *)top->children->next->data;
  EXPECT_TRUE(wedge->has_texture);
  EXPECT_STREQ(qb_material_get_name_index(((Surface *)wedge->geom.surfacelist->data)->col), "hull_red");
  object_delete(top);
}

}  // namespace
