// The COLLADA reader's read sequence: progress, visual scenes, documents
// that cannot be read, the faults that end a read (and what they leave),
// and reads that follow one another.
#include <gtest/gtest.h>

#include <string>

#include "dae_fixtures.h"
#include "image_fixtures.h"
#include "quib/palette.h"
#include "quib/texture.h"

namespace {

// The corners run counter-clockwise seen from +z, which gives the triangle the normal (0, 0, 1).
const std::string kTriangle =
    "<library_geometries>" +
    dae_geometry("tri", "0 0 0 1 0 0 0 1 0",
                 "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#tri-vtx\" offset=\"0\"/><p>0 1 2</p></triangles>") +
    "</library_geometries>";

// The scene element names only "two", yet the objects of both visual scenes are expected, in the
// order of the library.
TEST_F(DaeTest, EveryVisualSceneIsInstantiatedWithItsProgress) {
  std::string doc = dae_document(
      kTriangle +
      "<library_visual_scenes><visual_scene id=\"one\">" + dae_node("a", dae_instance("tri")) +
      "</visual_scene><visual_scene id=\"two\">" + dae_node("b", dae_instance("tri")) +
      "</visual_scene></library_visual_scenes>"
      "<scene><instance_visual_scene url=\"#two\"/></scene>");
  ASSERT_NE(read(doc), nullptr);
  // The whole sequence is compared, so it fixes the repeated 15, the step back from 63 to 60 and
  // the closing 0. A stage that is added, dropped or moved in the reader needs this list changed
  // with it.
  EXPECT_EQ(ctx.progress, (std::vector<int>{5, 8, 10, 15, 15, 20, 30, 40, 50, 63, 60, 90, 0}));
  ASSERT_EQ(objects().size(), 2u);
  EXPECT_STREQ(objects()[0]->name, "a");
  EXPECT_STREQ(objects()[1]->name, "b");
  // Normals are computed once the objects are in place.
  Surface *s = (Surface *)objects()[0]->geom.surfacelist->data;
  // The edges (1, 0, 0) and (0, 1, 0) have the cross product (0, 0, 1), which is exact in float,
  // so no tolerance is needed.
  EXPECT_EQ(s->normal.z, 1.0f);
  // The dirty flag must be cleared as well, or the normal would still count as out of date.
  EXPECT_EQ(s->flags & SURFACE_NORMAL_DIRTY, 0u);
}

// Documents refused as a whole. Each must give a null world, a fault text, a closing line that
// repeats that text, and no change in the shared state.
TEST_F(DaeTest, DocumentsThatCannotBeRead) {
  struct Case {
    const char *what;
    std::string text;
    const char *fault;
  } cases[] = {
      {"an empty file", "", "the file is empty"},
      {"not XML", "solid cube\nfacet normal 0 0 1\n", "not well-formed XML"},
      {"cut short", "<COLLADA><library_geometries><geometry>", "not well-formed XML"},
      {"another root", "<?xml version=\"1.0\"?><X3D><Scene/></X3D>", "it has no COLLADA root element"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(path("bad.dae"), c.text);
    // Taken after the file is written and before the read, so that a difference can come only from
    // the read.
    SharedState before = SharedState::now();
    // A new context for each document, so its fault, lines and progress belong to this read alone.
    dae_read_context bad;
    bad.quiet = true;
    EXPECT_EQ(dae_read_file(bad, path("bad.dae").c_str()), nullptr);
    EXPECT_NE(bad.fault.find(c.fault), std::string::npos) << bad.fault;
    // An assertion and not an expectation, because back() on an empty vector is undefined.
    ASSERT_FALSE(bad.lines.empty());
    EXPECT_EQ(bad.lines.back(), "failed to load file " + path("bad.dae") + ": " + bad.fault);
    // A failed read also has to finish its progress at 0, as a successful one does.
    EXPECT_EQ(bad.progress.back(), 0);
    EXPECT_EQ(before.difference(SharedState::now()), "");
  }
  dae_read_context missing;
  missing.quiet = true;
  EXPECT_EQ(dae_read_file(missing, path("missing.dae").c_str()), nullptr);
  // The words in brackets are the system's text for ENOENT, so this exact comparison depends on
  // the platform's wording and on an English locale.
  EXPECT_EQ(missing.fault, "it cannot be read (No such file or directory)");
}

// Faults that end the read: no world, one message, nothing of the
// document's objects left; palette materials made before the fault stay.
TEST_F(DaeTest, FaultsEndTheReadAndLeaveNoWorld) {
  // Builds geometry "g" on the four corners of a unit square, with the given primitives. The
  // second argument replaces the source of the POSITION input, and an empty string there makes the
  // empty url that one of the cases needs.
  auto geometry = [](const std::string &primitives, const std::string &vertices_source = "#g-pos") {
    return "<library_geometries><geometry id=\"g\"><mesh><source id=\"g-pos\"><float_array>0 0 0 1 0 0 1 1 0 0 1 0"
           "</float_array><technique_common><accessor stride=\"3\"/></technique_common></source>"
           "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"" + vertices_source + "\"/></vertices>" +
           primitives + "</mesh></geometry></library_geometries>";
  };
  const std::string vertex = "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/>";
  const std::string scene = dae_scene(dae_node("n", dae_instance("g")) + dae_node("m", dae_instance("g")));
  // The corner counts are chosen to miss by little: two triangles, or a vcount of 3 3, need 6
  // corners and the p list has 5; a tristrip gets 2 where 3 are the least; lines get 3, which is
  // odd.
  struct Case {
    const char *what;
    std::string document;
    const char *fault;
  } cases[] = {
      {"triangles counting more than a third of the corners",
       dae_document(geometry("<triangles count=\"2\">" + vertex + "<p>0 1 2 0 2</p></triangles>") + scene),
       "a triangles element counts 2 triangles but its p list has 5 corners"},
      {"a vcount needing more corners",
       dae_document(geometry("<polylist count=\"2\">" + vertex + "<vcount>3 3</vcount><p>0 1 2 0 2</p></polylist>") + scene),
       "a polylist's vcount needs more corners than its p list has (5)"},
      {"a negative vcount",
       dae_document(geometry("<polylist count=\"1\">" + vertex + "<vcount>-1</vcount><p>0 1 2</p></polylist>") + scene),
       "a polylist's vcount needs more corners"},
      {"a tristrip of two corners", dae_document(geometry("<tristrips>" + vertex + "<p>0 1</p></tristrips>") + scene),
       "a tristrips p list has fewer than three corners"},
      {"a trifan without corners", dae_document(geometry("<trifans>" + vertex + "<p/></trifans>") + scene),
       "a trifans p list has no corner"},
      {"lines of an odd number of corners", dae_document(geometry("<lines>" + vertex + "<p>0 1 2</p></lines>") + scene),
       "a lines p list has an odd number of corners"},
      {"a POSITION input without a source",
       dae_document(geometry("<triangles>" + vertex + "<p>0 1 2</p></triangles>", "") + scene),
       "an empty url in the source of a POSITION input"},
      {"a TEXCOORD input without a source",
       dae_document(geometry("<triangles>" + vertex + "<input semantic=\"TEXCOORD\" offset=\"0\"/><p>0 1 2</p></triangles>") +
                    scene),
       "an empty url in the source of a TEXCOORD input"},
      {"an instance_geometry without a url",
       dae_document(geometry("") + dae_scene(dae_node("n", "<instance_geometry/>"))), "an empty url in an instance_geometry"},
      {"an instance_node without a url",
       dae_document(geometry("") + dae_scene(dae_node("n", "<instance_node url=\"\"/>"))), "an empty url in an instance_node"},
      {"an instance_effect without a url",
       dae_document("<library_materials><material id=\"m\"><instance_effect/></material></library_materials>"),
       "an empty url in an instance_effect"},
  };
  // Each document is read twice. The first read goes through dae_import, to see that nothing is
  // left in the shared state; the second uses a context of its own, so that the fault, the lines
  // and the tables can be looked at.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    write_bytes(path("fault.dae"), c.document);
    SharedState before = SharedState::now();
    EXPECT_EQ(dae_import(path("fault.dae").c_str()), nullptr);
    EXPECT_EQ(before.difference(SharedState::now()), "");
    dae_read_context r;
    r.quiet = true;
    EXPECT_EQ(dae_read_file(r, path("fault.dae").c_str()), nullptr);
    // Position 0 means the fault must begin with the expected text but may go on after it. The
    // negative vcount case relies on this, as it gives only the start of its message.
    EXPECT_EQ(r.fault.find(c.fault), 0u) << r.fault;
    EXPECT_EQ(r.lines.back(), "failed to load file " + path("fault.dae") + ": " + r.fault);
    // The tables have to be empty after a fault too, not only after a complete read.
    EXPECT_TRUE(r.images.empty() && r.materials.empty() && r.effects.empty() && r.geometry_libraries.empty() &&
                r.node_libraries.empty() && r.visual_scene_libraries.empty() && r.up_axis.empty());
  }
  // What the document made before its fault stays: here its effect's
  // palette material and its image's texture.
  std::filesystem::copy_file(image_fixture("rgb.png"), path("wood.png"));
  // The fault is a lines element with a single corner, an odd number. The image and the effect are
  // complete and stand before it in the document, so they have been made by the time the read
  // fails.
  write_bytes(path("late.dae"),
              dae_document("<library_images><image id=\"i\"><init_from>wood.png</init_from></image></library_images>"
                           "<library_effects>" + dae_effect("made-first", "blinn", "0.2 0.4 0.6") + "</library_effects>" +
                               geometry("<lines>" + vertex + "<p>0</p></lines>") + scene,
                           "<up_axis>Z_UP</up_axis>"));
  // Counts from before the read. The first is also the index the new material must get, which the
  // last check uses.
  int palette = qb_get_num_palette(), textures = qb_get_num_textures();
  EXPECT_EQ(dae_import(path("late.dae").c_str()), nullptr);
  EXPECT_EQ(qb_get_num_palette(), palette + 1);
  EXPECT_EQ(qb_get_num_textures(), textures + 1);
  EXPECT_EQ(qb_palette_find_material_by_name("made-first"), palette);
}

// Nothing of one document reaches the next read.
TEST_F(DaeTest, ReadsDoNotShareTheirTables) {
  // The first document defines a material, an effect, a library node and an up axis but has no
  // scene. Its purpose is to fill the tables that the second read must not see.
  ASSERT_NE(read(dae_document("<library_effects>" + dae_effect("fx", "blinn", "1 0 1") + "</library_effects>"
                              "<library_materials>" + dae_material("m", "fx") + "</library_materials>" +
                              "<library_nodes><node id=\"lib\">" + dae_instance("tri") + "</node></library_nodes>" + kTriangle,
                              "<up_axis>Z_UP</up_axis>")),
            nullptr);
  // Refers to "#m" and "#lib", which only the first document defines. Both must be reported as not
  // found, and the node "n" must still be built from its own geometry.
  std::string doc = dae_document(
      "<library_geometries>" +
      dae_geometry("g", "0 0 0 0 1 0 0 0 1",
                   "<triangles count=\"1\" material=\"S\"><input semantic=\"VERTEX\" source=\"#g-vtx\"/><p>0 1 2</p></triangles>") +
      "</library_geometries>" +
      dae_scene(dae_node("n", dae_instance("g", {{"S", "#m"}}) + "<instance_node url=\"#lib\"/>")));
  ASSERT_NE(read(doc), nullptr);
  EXPECT_EQ(lines_with("material m not found in material library\n"), 1) << all_lines();
  EXPECT_EQ(lines_with("failed to find node in library (lib)\n"), 1) << all_lines();
  // One object only: the library node of the first document would have added a second.
  ASSERT_EQ(objects().size(), 1u);
  // With the Z_UP turn of the first document still in force, (x, y, z) would become (x, z, -y) and
  // the corners would read 0 0 0, 0 0 -1, 0 1 0.
  EXPECT_EQ(dae_surfaces(objects()[0]), "0 0 0,0 1 0,0 0 1");  // no up-axis turn left over
}

}  // namespace
