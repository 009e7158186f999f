// The skeletal ASCII writer: whole files for small trees against golden
// files written from the format's layout and reviewed by hand, bones
// through groups, the material of the first polygon, quoted names, and a
// file that cannot be written.
#include "exchange_fixtures.h"
#include "plugin_format_fixtures.h"
#include "quib/palette.h"
#include "sculpt_fixtures.h"
#include "skel_writer.h"

namespace {

// Small trees are built under the fixture's `world`, exported to a file, and the bytes read back
// are compared with a golden file or searched for fragments. `written` captures the console during
// the export and expects the return value 1, so a failed export shows its message. `world` is the
// top passed in, yet it gets no bone of its own.
class SkelWriter : public ExchangeTest {
 protected:
  std::string written(QBObject *top) {
    std::string file = path("out.txt"), said;
    EXPECT_EQ(capture_console([&] { return zalskelwriter_export(file.c_str(), top); }, &said), 1) << said;
    return read_bytes(file);
  }
  static std::string golden(const std::string &name) {
    return read_bytes(std::string(QUIB_FIXTURES) + "/skeletal/" + name);
  }
  // A triangle object at a location, added to `parent`.
  static QBObject *add_located_triangle(QBObject *parent, const char *name, Point3 at) {
    // The corner triples are vertex index, u, v. The right angle is at `at`, which is also set as
    // the centre below.
    QBObject *o = add_uv_mesh(parent, name, {{at.x, at.y, at.z}, {at.x + 1, at.y, at.z}, {at.x, at.y + 1, at.z}},
                              {{{0, 0, 0}, {1, 1, 0}, {2, 0, 1}}});
    qb_object_set_centre(o, &at);
    return o;
  }
};

TEST_F(SkelWriter, ABoxIsOneMeshOneMaterialAndOneBone) {
  QBObject *box = add_triangle_box(world, "Box");
  Point3 at{0.5f, 0.5f, 0.5f};
  qb_object_set_centre(box, &at);
  EXPECT_EQ(written(world), golden("box.txt"));
}

TEST_F(SkelWriter, NullObjectsAreBonesWithoutMeshesAndChildrenAreRelative) {
  QBObject *root = add_located_triangle(world, "NULL_root", {1, 2, 3});
  // The centres differ by (1.5, 2, 4) - (1, 2, 3) = (0.5, 0, 1), so a relative position cannot be
  // mistaken for an absolute one.
  add_located_triangle(root, "arm", {1.5f, 2, 4});
  EXPECT_EQ(written(world), golden("null_root.txt"));
}

TEST_F(SkelWriter, GroupsAndOtherObjectsAreSkippedOnTheWayToTheParentBone) {
  QBObject *outer = add_located_triangle(world, "outer", {0, 0, 0});
  QBObject *group = (QBObject *)qb_new_group();
  qb_object_set_name(group, "group");
  object_add_child(outer, group);
  add_located_triangle(group, "inner", {0, 1, 0});
  std::string text = written(world);
  // The top bone has an empty parent name. The group uses up no number: `inner` is 1 although the
  // group lies between it and `outer`.
  EXPECT_NE(text.find("Bones: 2\n\"outer_0\"\n\"\"\n0 0.000000 0.000000 0.000000 0.0 0.0 0.0\n"), std::string::npos)
      << text;
  EXPECT_NE(text.find("\"inner_1\"\n\"outer_0\"\n0 0.000000 1.000000 0.000000 0.0 0.0 0.0\n"), std::string::npos)
      << text;
  EXPECT_EQ(text.find("group"), std::string::npos);
}

TEST_F(SkelWriter, AnObjectWithSeveralMaterialsTakesThatOfItsFirstPolygon) {
  QBObject *o = add_uv_box(world, "two");
  int first = 3, other = 5;
  // Only the first polygon gets `first`, so taking the material from a later one would change the
  // colour.
  for (listitem *l = o->geom.surfacelist; l; l = l->next)
    surface_set_col((Surface *)l->data, l == o->geom.surfacelist ? first : other);
  QBMaterial *m = qb_palette_get_material(first);
  ASSERT_NE(m, nullptr);
  float diffuse[3], transparency = 0;
  qb_entity_get_rgb_value(m, "diffuse", diffuse);
  qb_entity_get_float_value(m, "transparency", &transparency);
  char line[200];
  std::snprintf(line, sizeof line, "\n%f %f %f %f\n", diffuse[0], diffuse[1], diffuse[2], transparency);
  std::string text = written(world);
  size_t material = text.find("\"two_mat_0\"\n");
  // The search below adds to this offset, so a missing name has to stop the test here.
  ASSERT_NE(material, std::string::npos);
  // Ambient, then diffuse.
  size_t diffuse_at = text.find('\n', material + 12);
  // The quoted name and its newline are 12 characters, so `diffuse_at` is the newline ending the
  // ambient line, which matches the newline that `line` begins with.
  EXPECT_EQ(text.substr(diffuse_at, std::strlen(line)), line) << text.substr(material, 200);
}

TEST_F(SkelWriter, QuotesInNamesAreWrittenAsUnderscores) {
  add_located_triangle(world, "say \"hi\"", {0, 0, 0});
  std::string text = written(world);
  // The double underscore is the replaced closing quote followed by the one before the number.
  EXPECT_NE(text.find("\"say _hi__0\" 0 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("\"say _hi__mat_0\"\n"), std::string::npos);
  EXPECT_EQ(text.find("\"hi\""), std::string::npos);
}

TEST_F(SkelWriter, AFileThatCannotBeWrittenIsNamedAndGivesZero) {
  add_located_triangle(world, "t", {0, 0, 0});
  std::string file = path("no/such/folder/out.txt"), said;
  EXPECT_EQ(capture_console([&] { return zalskelwriter_export(file.c_str(), world); }, &said), 0);
  EXPECT_NE(said.find("can't write file \"" + file + "\""), std::string::npos) << said;
  // The command's silent mode says it on the console only; a handle that
  // is not an object of the scene writes nothing.
  capture_console([&] { zalskelwriter_save(1, file.c_str(), world); return 0; }, &said);
  EXPECT_NE(said.find(file), std::string::npos);
  QBObject *loose = qb_new_object();
  capture_console([&] { zalskelwriter_save(1, path("loose.txt").c_str(), loose); return 0; }, &said);
  // The test's folder exists, so the file is absent because the object was refused, not because
  // opening failed.
  EXPECT_FALSE(std::filesystem::exists(path("loose.txt")));
  EXPECT_NE(said.find("not an object of the scene"), std::string::npos) << said;
  // It was never added to `world`, so the test deletes it itself.
  object_delete(loose);
}

}  // namespace
