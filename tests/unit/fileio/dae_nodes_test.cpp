// The COLLADA reader's nodes: transforms and the up axis applied to the
// vertices, the flattening of node trees and instanced library nodes into
// the world, names, and instancing that cycles or multiplies.
#include <gtest/gtest.h>

#include <string>

#include "dae_fixtures.h"

namespace {

// Geometry "seg": one line from (0, 0, 0) to (1, 0, 0); "tri": a triangle.
const std::string kGeometries =
    "<library_geometries>" +
    dae_geometry("seg", "0 0 0 1 0 0",
                 "<lines count=\"1\"><input semantic=\"VERTEX\" source=\"#seg-vtx\" offset=\"0\"/><p>0 1</p></lines>") +
    dae_geometry("tri", "0 0 0 1 0 0 0 1 0",
                 "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#tri-vtx\" offset=\"0\"/><p>0 1 2</p></triangles>") +
    "</library_geometries>";

// Each object below the world as "name: surfaces", joined by " ; ".
std::string world_text(QBObject *world) {
  std::string s;
  for (QBObject *o : dae_objects(world)) s += (s.empty() ? "" : " ; ") + std::string(o->name) + ": " + dae_surfaces(o);
  return s;
}

TEST_F(DaeTest, NodeTransformsMoveTheVertices) {
  const std::string tri = dae_instance("tri");
  struct Case {
    const char *what;
    std::string asset;
    std::string inside;  // the node's transforms
    const char *shape;
  } cases[] = {
      {"translate", "", "<translate>1 2 3</translate>", "1 2 3,2 2 3,1 3 3"},
      {"translate then rotate: turned first, then moved", "",
       "<translate>1 0 0</translate><rotate>0 0 1 90</rotate>", "1 0 0,1 1 0,0 0 0"},
      {"scale", "", "<scale>2 3 4</scale>", "0 0 0,2 0 0,0 3 0"},
      {"matrix translating by its 4th, 8th and 12th numbers", "",
       "<matrix>1 0 0 5 0 1 0 6 0 0 1 7 0 0 0 1</matrix>", "5 6 7,6 6 7,5 7 7"},
      {"translate, then a translating matrix", "",
       "<translate>1 0 0</translate><matrix>1 0 0 0 0 1 0 2 0 0 1 0 0 0 0 1</matrix>", "1 2 0,2 2 0,1 3 0"},
      {"lookat from +z", "", "<lookat>0 0 5 0 0 0 0 1 0</lookat>", "0 0 -5,1 0 -5,0 1 -5"},
      {"other children leave the matrix", "", "<skew>45 0 1 0 1 0 0</skew><extra/>", "0 0 0,1 0 0,0 1 0"},
      {"a transform with too few numbers is left out", "", "<translate>1 2</translate><scale>2 2 2</scale>",
       "0 0 0,2 0 0,0 2 0"},
      {"an empty transform is left out", "", "<rotate/>", "0 0 0,1 0 0,0 1 0"},
      {"Z_UP: (x, y, z) becomes (x, z, -y)", "<up_axis>Z_UP</up_axis>", "", "0 0 0,1 0 0,0 0 -1"},
      {"X_UP: (x, y, z) becomes (-y, x, z)", "<up_axis>X_UP</up_axis>", "", "0 0 0,0 1 0,-1 0 0"},
      {"Y_UP: as it is", "<up_axis>Y_UP</up_axis>", "", "0 0 0,1 0 0,0 1 0"},
      {"the last up_axis wins", "<up_axis>X_UP</up_axis><up_axis>Z_UP</up_axis>", "", "0 0 0,1 0 0,0 0 -1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(read(dae_document(kGeometries + dae_scene(dae_node("n", c.inside + tri)), c.asset)), nullptr);
    ASSERT_EQ(objects().size(), 1u);
    QBObject *o = objects()[0];
    EXPECT_EQ(dae_surfaces(o), c.shape);
    Point3 *centre = qb_object_get_centre(o);
    EXPECT_EQ(centre->x + centre->y + centre->z, 0.0f);  // no placement of its own
    EXPECT_EQ(lines_with("left out"), std::string(c.what).find("left out") != std::string::npos ? 1 : 0) << all_lines();
  }
}

// A tree of nodes and instanced library nodes: every object is a direct
// child of the world, carries its node's name and the transforms of the
// path to it; the up-axis turn applies once, at the top.
TEST_F(DaeTest, NodeTreesFlattenIntoTheWorld) {
  const std::string seg = dae_instance("seg");
  std::string doc = dae_document(
      kGeometries +
          "<library_nodes><node id=\"lib\" name=\"L\"><translate>0 0 5</translate>" + seg + "</node></library_nodes>" +
          dae_scene("<node id=\"a\" name=\"A\"><translate>10 0 0</translate>" + seg +
                    "<instance_node url=\"#lib\"/>"
                    "<node id=\"b\" name=\"B\"><translate>0 10 0</translate>" + seg + seg +
                    "<node id=\"c\"><instance_node url=\"#lib\"/>" + seg + "</node></node></node>"),
      "<up_axis>Z_UP</up_axis>");
  ASSERT_NE(read(doc), nullptr) << ctx.fault;
  // (x, y, z) -> (x, z, -y) last of all.
  EXPECT_EQ(world_text(world),
            "A: L:10 0 0,11 0 0 ; "           // A's own
            "L: L:10 5 0,11 5 0 ; "           // the library node under A
            "B: L:10 0 -10,11 0 -10 ; "       // B: its two instances
            "B: L:10 0 -10,11 0 -10 ; "
            ": L:10 0 -10,11 0 -10 ; "        // C (no name): its own first
            "L: L:10 5 -10,11 5 -10");        // then the library node under C
  EXPECT_EQ(tree_inconsistency(world), "");
}

TEST_F(DaeTest, LibraryNodesThatAreMissingOrCycle) {
  const std::string seg = dae_instance("seg");
  struct Case {
    const char *what;
    std::string libraries;
    std::string scene;
    const char *objects;  // world_text
    const char *line;
  } cases[] = {
      {"a node the libraries lack", "", dae_node("n", "<instance_node url=\"#nope\"/>" + seg), "n: L:0 0 0,1 0 0",
       "failed to find node in library (nope)\n"},
      {"a visual-scene node is no library node", "",
       dae_node("n", seg) + "<node id=\"m\" name=\"m\"><instance_node url=\"#n\"/></node>", "n: L:0 0 0,1 0 0",
       "failed to find node in library (n)\n"},
      {"instanced twice, once from each node",
       "<library_nodes><node id=\"lib\" name=\"L\">" + seg + "</node></library_nodes>",
       "<node name=\"p\"><translate>0 1 0</translate><instance_node url=\"#lib\"/></node>"
       "<node name=\"q\"><translate>0 2 0</translate><instance_node url=\"#lib\"/></node>",
       "L: L:0 1 0,1 1 0 ; L: L:0 2 0,1 2 0", ""},
      {"the first of an id, a child found too",
       "<library_nodes><node id=\"x\"><node id=\"lib\" name=\"first\">" + seg + "</node></node></library_nodes>"
       "<library_nodes><node id=\"lib\" name=\"second\">" + seg + "</node></library_nodes>",
       "<node name=\"p\"><instance_node url=\"#lib\"/></node>", "first: L:0 0 0,1 0 0", ""},
      {"a node instancing itself",
       "<library_nodes><node id=\"lib\" name=\"L\"><translate>1 0 0</translate>" + seg +
           "<instance_node url=\"#lib\"/></node></library_nodes>",
       "<node name=\"p\"><instance_node url=\"#lib\"/></node>", "L: L:1 0 0,2 0 0",
       "node 'lib' is instanced inside itself; that instance is left out\n"},
      {"a cycle through another node and a child",
       "<library_nodes><node id=\"a\" name=\"A\">" + seg + "<node id=\"a2\" name=\"A2\"><instance_node url=\"#b\"/></node></node>"
       "<node id=\"b\" name=\"B\"><translate>0 0 1</translate>" + seg + "<instance_node url=\"#a\"/></node></library_nodes>",
       "<node name=\"p\"><instance_node url=\"#a\"/></node>", "A: L:0 0 0,1 0 0 ; B: L:0 0 1,1 0 1",
       "node 'a' is instanced inside itself; that instance is left out\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(read(dae_document(kGeometries + c.libraries + dae_scene(c.scene))), nullptr) << ctx.fault;
    EXPECT_EQ(world_text(world), c.objects);
    expect_line(c.line);
  }
}

// Library nodes that instance each other twice over multiply their
// content exponentially; the read stops instancing at its budget.
TEST_F(DaeTest, MultiplyingInstancesStopAtTheBudget) {
  std::string libraries = "<library_nodes><node id=\"n0\" name=\"leaf\">" + dae_instance("tri") + "</node>";
  for (int k = 1; k <= 30; k++)
    libraries += "<node id=\"n" + std::to_string(k) + "\"><instance_node url=\"#n" + std::to_string(k - 1) +
                 "\"/><instance_node url=\"#n" + std::to_string(k - 1) + "\"/></node>";
  libraries += "</library_nodes>";
  std::string doc = dae_document(kGeometries + libraries + dae_scene("<node><instance_node url=\"#n30\"/></node>"));
  ctx = dae_read_context();
  ctx.quiet = true;
  ctx.min_node_budget = 1000;
  ctx.min_corner_budget = 1000;
  world = dae_read_text(ctx, doc.data(), doc.size());
  ASSERT_NE(world, nullptr) << ctx.fault;
  int made = (int)objects().size();
  EXPECT_GT(made, 100);
  EXPECT_LE(made, (int)(4 * doc.size()));
  EXPECT_EQ(lines_with("beyond what one read builds"), 2) << all_lines();  // the console line and the status line
}

// A chain of library nodes each instancing the next runs no deeper than
// the nesting bound; the nodes above it are built.
TEST_F(DaeTest, InstanceChainsStopAtTheirDepthBound) {
  const int n = 5000;
  std::string libraries = "<library_nodes>";
  for (int k = 0; k < n; k++)
    libraries += "<node id=\"n" + std::to_string(k) + "\" name=\"n" + std::to_string(k) + "\">" +
                 dae_instance("seg") + "<instance_node url=\"#n" + std::to_string(k + 1) + "\"/></node>";
  libraries += "</library_nodes>";
  ASSERT_NE(read(dae_document(kGeometries + libraries + dae_scene("<node><instance_node url=\"#n0\"/></node>"))), nullptr);
  EXPECT_EQ((int)objects().size(), DAE_MAX_INSTANCE_DEPTH - 1);
  EXPECT_EQ(lines_with("levels deep; that instance is left out"), 1) << ctx.lines.size();
}

}  // namespace
