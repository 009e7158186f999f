// The COLLADA reader's geometry: the seven primitive kinds, inputs and
// texture coordinates, textured and untextured objects, and the primitives
// it leaves out or refuses.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dae_fixtures.h"
#include "image_fixtures.h"
#include "quib/palette.h"
#include "quib/texture.h"

namespace {

// p0 .. p6; p6 stands where p0 does.
const char *const kPositions = "0 0 0  1 0 0  1 1 0  0 1 0  2 0 0  2 1 0  0 0 0";
// The source id is tied to geometry "g", so the hand-written meshes below, whose vertices element
// is "v", carry a VERTEX input of their own. With this as the one input a corner takes a single
// index; each further offset makes the p list one index wider per corner.
const char *const kVertex = "<input semantic=\"VERTEX\" source=\"#g-vtx\" offset=\"0\"/>";

// One node instancing geometry "g" made of the primitives.
std::string one_geometry(const std::string &primitives, const std::string &uvs = "",
                         const std::string &positions = kPositions) {
  // The scene's instance finds the geometry by the id "g", and the node name "n" is what the
  // objects built from it are called. Non-empty uvs supply the source that the tests reach as
  // "#uv".
  return dae_document("<library_geometries>" + dae_geometry("g", positions, primitives, uvs) +
                      "</library_geometries>" + dae_scene(dae_node("n", dae_instance("g"))));
}

// Attributes go in verbatim, so a caller quotes them itself. An empty string leaves a lone space
// before the bracket, which is still well-formed XML.
std::string prim(const std::string &kind, const std::string &attributes, const std::string &inside) {
  return "<" + kind + " " + attributes + ">" + inside + "</" + kind + ">";
}

// Strips and fans are the cases to read closely, as their triangles start at the newest corner.
// The strip 0 1 2 3 4 gives p0 p1 p2, then p3 p2 p1, then p4 p2 p3; the middle one is turned so
// that the three wind the same way. The fan 0 1 2 3 gives p2 p0 p1, then p3 p0 p2, both around p0.
TEST_F(DaeTest, EachPrimitiveKindMakesItsSurfaces) {
  struct Case {
    const char *what;
    // Held as std::string because prim() returns a temporary; a bare pointer into it would dangle
    // once the table is filled.
    std::string primitives;
    // The vertex count is of distinct positions used, not of corners: 0 1 2 0 2 3 has six corners
    // but four vertices. Writing p6 for the first p0 still gives four, since the two stand at the
    // same place.
    int surfaces, vertices;
    // Surfaces are parted by " | " and corners by commas, and "L:" marks a line rather than a
    // face. Surfaces appear in the order they were built, the reverse of the surface list itself.
    // A surface without corners leaves nothing between the bars, hence the empty strings.
    const char *shape;  // dae_surfaces of the one object
  } cases[] = {
      {"triangles", prim("triangles", "count=\"2\"", std::string(kVertex) + "<p>0 1 2 0 2 3</p>"), 2, 4,
       "0 0 0,1 0 0,1 1 0 | 0 0 0,1 1 0,0 1 0"},
      {"triangles: the count limits", prim("triangles", "count=\"1\"", std::string(kVertex) + "<p>0 1 2 0 2 3</p>"), 1, 3,
       "0 0 0,1 0 0,1 1 0"},
      {"triangles without a count", prim("triangles", "", std::string(kVertex) + "<p>0 1 2 0 2 3</p>"), 2, 4,
       "0 0 0,1 0 0,1 1 0 | 0 0 0,1 1 0,0 1 0"},
      {"equal positions share a vertex", prim("triangles", "count=\"2\"", std::string(kVertex) + "<p>6 1 2 0 2 3</p>"), 2,
       4, "0 0 0,1 0 0,1 1 0 | 0 0 0,1 1 0,0 1 0"},
      {"polylist of 3 and 4", prim("polylist", "count=\"2\"", std::string(kVertex) + "<vcount>3 4</vcount><p>0 1 2 0 4 5 3</p>"),
       2, 6, "0 0 0,1 0 0,1 1 0 | 0 0 0,2 0 0,2 1 0,0 1 0"},
      {"polylist with a vcount of 0", prim("polylist", "count=\"1\"", std::string(kVertex) + "<vcount>0</vcount><p></p>"), 1,
       0, ""},
      {"tristrip of five", prim("tristrips", "count=\"1\"", std::string(kVertex) + "<p>0 1 2 3 4</p>"), 3, 5,
       "0 0 0,1 0 0,1 1 0 | 0 1 0,1 1 0,1 0 0 | 2 0 0,1 1 0,0 1 0"},
      {"trifan of four", prim("trifans", "count=\"1\"", std::string(kVertex) + "<p>0 1 2 3</p>"), 2, 4,
       "1 1 0,0 0 0,1 0 0 | 0 1 0,0 0 0,1 1 0"},
      {"polygons, one a p list", prim("polygons", "count=\"2\"", std::string(kVertex) + "<p>0 1 2 3</p><p>1 4 5 2</p>"), 2, 6,
       "0 0 0,1 0 0,1 1 0,0 1 0 | 1 0 0,2 0 0,2 1 0,1 1 0"},
      {"polygons with an empty p", prim("polygons", "count=\"1\"", std::string(kVertex) + "<p/>"), 1, 0, ""},
      {"linestrip", prim("linestrips", "count=\"1\"", std::string(kVertex) + "<p>0 1 2 3</p>"), 1, 4,
       "L:0 0 0,1 0 0,1 1 0,0 1 0"},
      {"lines", prim("lines", "count=\"2\"", std::string(kVertex) + "<p>0 1 2 3</p>"), 2, 4, "L:0 0 0,1 0 0 | L:1 1 0,0 1 0"},
      {"kinds are built in their order, not the document's",
       prim("lines", "count=\"1\"", std::string(kVertex) + "<p>4 5</p>") +
           prim("triangles", "count=\"1\"", std::string(kVertex) + "<p>0 1 2</p>"),
       2, 5, "0 0 0,1 0 0,1 1 0 | L:2 0 0,2 1 0"},
  };
  // The cases share one fixture, and the check for a single object holds on each pass only if
  // objects of an earlier read are not counted. An ASSERT that fails ends the whole test, so the
  // cases after it do not run; a failed EXPECT lets them go on.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(read(one_geometry(c.primitives)), nullptr) << ctx.fault;
    ASSERT_EQ(objects().size(), 1u);
    QBObject *o = objects()[0];
    EXPECT_EQ(o->geom.numsurface, c.surfaces);
    EXPECT_EQ(o->geom.numvert, c.vertices);
    EXPECT_EQ(dae_surfaces(o), c.shape);
    EXPECT_EQ(tree_inconsistency(world), "");
    // The exact text matters here: a complaint about a primitive would add a line and fail the
    // case even if the shape came out right.
    EXPECT_EQ(all_lines(), "parsing scene\n");
  }
}

// A read that builds nothing still succeeds. The polylist has no vcount to cut its indices into
// polygons, and a fan of two corners is one short of a triangle. Compare the vcount of 0 above,
// which does make an object, holding one surface without corners.
TEST_F(DaeTest, NothingToBuildGivesNoObject) {
  // The first element is spelled as std::string so that the list has one element type; a bare
  // literal beside the results of prim() would not let it be deduced.
  for (std::string primitives : {std::string(""), prim("polylist", "", std::string(kVertex) + "<p>0 1 2</p>"),
                                 prim("trifans", "", std::string(kVertex) + "<p>0 1</p>")}) {
    SCOPED_TRACE(primitives);
    ASSERT_NE(read(one_geometry(primitives)), nullptr) << ctx.fault;
    EXPECT_EQ(objects().size(), 0u);
  }
}

// Vertices and surfaces are added at the head of their lists.
TEST_F(DaeTest, ListsHoldTheNewestFirst) {
  read(one_geometry(prim("triangles", "count=\"2\"", std::string(kVertex) + "<p>0 1 2 2 1 4</p>")));
  ASSERT_EQ(objects().size(), 1u);
  std::string order;
  // Vertices are made at first use, p0 p1 p2 and then p4, since the second triangle's 2 and 1 are
  // already there. Their x values 0 1 1 2 therefore read backwards from the head.
  for (listitem *l = objects()[0]->geom.vertexlist; l; l = l->next) order += dae_number(((Vertex *)l->data)->x) + " ";
  EXPECT_EQ(order, "2 1 1 0 ");  // p4, p2, p1, p0
  Surface *first = (Surface *)objects()[0]->geom.surfacelist->data;
  // Corners, unlike surfaces, keep the order of the p list. For 2 1 4 the head is p2 with y 1; a
  // reversed list would start at p4, where y is 0.
  EXPECT_EQ(((SVertex *)first->svlist->data)->vertex->y, 1.0f);  // the second triangle starts at p2
}

// The coordinates in "#uv" are the pairs 0 0, 1 0 and 1 1. With inputs at offsets 0, 1 and 2 a
// corner takes three indices, so in the two-set case the first corner, 0 0 2, is position 0 with
// pair 2 of uv1, giving 1 0. The index into the first set is stepped over.
TEST_F(DaeTest, TextureCoordinatesComeFromTheLastTexcoordInput) {
  const std::string normals =
      "<source id=\"nrm\"><float_array>0 0 1</float_array><technique_common><accessor stride=\"3\"/></technique_common></source>";
  const std::string uv1 =
      "<source id=\"uv1\"><float_array>0.5 0.5 0.25 0.75 1 0</float_array><technique_common><accessor stride=\"2\"/></technique_common></source>";
  struct Case {
    const char *what;
    std::string primitives;
    // The index 5 in the missing-source case lies past the three pairs of "#uv", yet the triangle
    // is kept: with no source to look in, the index is not held against it and the corner gets 0
    // 0.
    const char *shape;
  } cases[] = {
      {"VERTEX, NORMAL, TEXCOORD: stride 3, normals ignored",
       normals + prim("triangles", "count=\"1\"",
                      std::string(kVertex) + "<input semantic=\"NORMAL\" source=\"#nrm\" offset=\"1\"/>"
                                             "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"2\" set=\"0\"/>"
                                             "<p>0 0 0 1 0 1 2 0 2</p>"),
       "0 0 0/0 0,1 0 0/1 0,1 1 0/1 1"},
      {"two sets: the second",
       uv1 + prim("triangles", "count=\"1\"",
                  std::string(kVertex) + "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"1\" set=\"0\"/>"
                                         "<input semantic=\"TEXCOORD\" source=\"#uv1\" offset=\"2\" set=\"1\"/>"
                                         "<p>0 0 2 1 1 1 2 2 0</p>"),
       "0 0 0/1 0,1 0 0/0.25 0.75,1 1 0/0.5 0.5"},
      {"VERTEX only: 0 0", prim("triangles", "count=\"1\"", std::string(kVertex) + "<p>0 1 2</p>"),
       "0 0 0/0 0,1 0 0/0 0,1 1 0/0 0"},
      {"a TEXCOORD source the mesh lacks: 0 0",
       prim("triangles", "count=\"1\"",
            std::string(kVertex) + "<input semantic=\"TEXCOORD\" source=\"#elsewhere\" offset=\"1\"/><p>0 5 1 5 2 5</p>"),
       "0 0 0/0 0,1 0 0/0 0,1 1 0/0 0"},
      {"inputs without an offset are at 0",
       prim("triangles", "count=\"1\"",
            "<input semantic=\"VERTEX\" source=\"#g-vtx\"/><input semantic=\"TEXCOORD\" source=\"#uv\"/><p>0 1 2</p>"),
       "0 0 0/0 0,1 0 0/1 0,1 1 0/1 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(read(one_geometry(c.primitives, "0 0 1 0 1 1")), nullptr) << ctx.fault;
    ASSERT_EQ(objects().size(), 1u);
    // The second argument adds "/u v" to each corner. The mesh has its "#uv" source in each case,
    // so 0 0 under VERTEX only shows that a source no input names is not picked up.
    EXPECT_EQ(dae_surfaces(objects()[0], true), c.shape);
  }
}

// A source's stride is its accessor's attribute, else its param count.
TEST_F(DaeTest, StrideFromTheAccessorOrItsParams) {
  // Four params make a stride of 4, so the 9 in the W place is passed over. Read with a stride of
  // 3, the second position would come out as 9 1 0.
  std::string geometry =
      "<geometry id=\"g\"><mesh><source id=\"pos\"><float_array>0 0 0 9  1 0 0 9  1 1 0 9</float_array>"
      "<technique_common><accessor><param name=\"X\"/><param name=\"Y\"/><param name=\"Z\"/><param name=\"W\"/>"
      "</accessor></technique_common></source>"
      "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>"
      "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles>"
      "</mesh></geometry>";
  ASSERT_NE(read(dae_document("<library_geometries>" + geometry + "</library_geometries>" +
                              dae_scene(dae_node("n", dae_instance("g"))))),
            nullptr);
  ASSERT_EQ(objects().size(), 1u);
  EXPECT_EQ(dae_surfaces(objects()[0]), "0 0 0,1 0 0,1 1 0");
}

// Primitives whose corners cannot be decoded are left out, each with one
// console line; the rest of the mesh is built.
TEST_F(DaeTest, UndecodablePrimitivesAreLeftOut) {
  // This line uses p4 and p5, which are valid, and is added after the faulty primitive to show
  // that the mesh is carried on with.
  const std::string good = prim("lines", "count=\"1\"", std::string(kVertex) + "<p>4 5</p>");
  // The limits tested are those of the standard sources: seven positions allow 0 to 6, and three
  // texture pairs allow 0 to 2. Index 65536 is there because cut to 16 bits it would become 0 and
  // pass as valid. Five indices at two a corner leave half a corner over.
  struct Case {
    const char *what;
    std::string geometry;  // "" for the standard one with the primitive
    std::string primitive;
    const char *line;
  } cases[] = {
      {"vertex index past the source", "", prim("triangles", "count=\"1\"", std::string(kVertex) + "<p>0 1 7</p>"),
       "a vertex index is outside its source"},
      {"negative vertex index", "", prim("triangles", "count=\"1\"", std::string(kVertex) + "<p>0 -1 2</p>"),
       "a vertex index is outside its source"},
      {"vertex index 65536", "", prim("triangles", "count=\"1\"", std::string(kVertex) + "<p>0 65536 2</p>"),
       "a vertex index is outside its source"},
      {"texture index past the source", "",
       prim("triangles", "count=\"1\"",
            std::string(kVertex) + "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"1\"/><p>0 0 1 1 2 3</p>"),
       "a texture index is outside its source"},
      {"index list not a whole number of corners", "",
       prim("triangles", "count=\"1\"",
            std::string(kVertex) + "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"1\"/><p>0 0 1 1 2</p>"),
       "not a whole number of corners of 2"},
      {"no VERTEX input", "", prim("triangles", "count=\"1\"", "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"0\"/><p>0 1 2</p>"),
       "it has no VERTEX input"},
      {"negative offset", "",
       prim("triangles", "count=\"1\"",
            std::string(kVertex) + "<input semantic=\"TEXCOORD\" source=\"#uv\" offset=\"-1\"/><p>0 1 2</p>"),
       "negative offset"},
      {"stride 0",
       "<source id=\"pos\"><float_array>0 0 0 1 0 0 1 1 0</float_array><technique_common><accessor stride=\"0\"/>"
       "</technique_common></source><vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>",
       prim("triangles", "count=\"1\"", "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p>"),
       "the POSITION source has no stride"},
      {"a source without an accessor",
       "<source id=\"pos\"><float_array>0 0 0 1 0 0 1 1 0</float_array></source>"
       "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#pos\"/></vertices>",
       prim("triangles", "count=\"1\"", "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p>"),
       "the POSITION source has no stride"},
      {"no vertices element", "<source id=\"pos\"><float_array>0 0 0</float_array></source>",
       prim("triangles", "count=\"1\"", "<input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 0 0</p>"),
       "its mesh has no POSITION source"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    std::string doc;
    if (c.geometry.empty()) {
      doc = one_geometry(c.primitive + good, "0 0 1 0 1 1");
    } else {
      // The good lines use the standard source beside the case's own.
      std::string g = "<geometry id=\"g\"><mesh>" + c.geometry + "</mesh></geometry>";
      // The primitive has to land inside the mesh, behind the sources it refers to, so it goes in
      // just before the closing tag.
      g.insert(g.find("</mesh>"), c.primitive);
      doc = dae_document("<library_geometries>" + g + "</library_geometries>" + dae_scene(dae_node("n", dae_instance("g"))));
    }
    ASSERT_NE(read(doc), nullptr) << ctx.fault;
    // The reason and the words "left out" are counted apart, and each must occur once: the
    // primitive is reported one time, not once for each of its corners.
    EXPECT_EQ(lines_with(c.line), 1) << all_lines();
    EXPECT_EQ(lines_with("left out"), 1) << all_lines();
    if (c.geometry.empty()) {
      ASSERT_EQ(objects().size(), 1u);
      EXPECT_EQ(dae_surfaces(objects()[0]), "L:2 0 0,2 1 0");
    } else {
      // The mesh in this branch holds the refused primitive alone, so there is nothing to make an
      // object from.
      EXPECT_EQ(objects().size(), 0u);
    }
  }
}

// Index lists are 32-bit: a mesh of more than 65,536 positions is read
// whole.
TEST_F(DaeTest, MeshesBeyond65536PositionsAreRight) {
  // The size passes 65,536 by enough that many triangles, not just the last, use indices which do
  // not fit in 16 bits.
  const int n = 70000;
  std::string positions, p;
  // Setting x to the index keeps the positions distinct, so none are merged and the vertex count
  // can be predicted. It also lets a vertex tell which index it came from.
  for (int i = 0; i < n; i++) positions += std::to_string(i) + " " + std::to_string(i % 7) + " 0 ";
  // The loop ends with the triangle 69996 69997 69998, which makes 23333 triangles and leaves
  // position 69999 unused.
  for (int i = 0; i + 2 < n; i += 3) p += std::to_string(i) + " " + std::to_string(i + 1) + " " + std::to_string(i + 2) + " ";
  // The closing triangle reuses positions already seen, so it adds a surface but no vertex. Its
  // first index would turn into 0 if it were cut to 16 bits.
  p += "65536 65537 0";
  std::string doc = one_geometry(prim("triangles", "count=\"" + std::to_string(n / 3 + 1) + "\"",
                                      std::string(kVertex) + "<p>" + p + "</p>"),
                                 "", positions);
  ASSERT_NE(read(doc), nullptr) << ctx.fault;
  ASSERT_EQ(objects().size(), 1u);
  QBObject *o = objects()[0];
  EXPECT_EQ(o->geom.numvert, n - 1);  // the last position is in no triangle
  EXPECT_EQ(o->geom.numsurface, n / 3 + 1);
  // The head of the list is the newest surface, which is the extra triangle. Its first corner must
  // have x 65536 and y 2, as 65536 is 7 * 9362 + 2; a wrapped index would give 0 and 0.
  Surface *last = (Surface *)o->geom.surfacelist->data;
  SVertex *a = (SVertex *)last->svlist->data;
  EXPECT_EQ(a->vertex->x, 65536.0f);
  EXPECT_EQ(a->vertex->y, (float)(65536 % 7));
}

// Elements of a textured material get an object each with its texture;
// everything else shares one untextured object, which comes last.
TEST_F(DaeTest, TexturedElementsGetTheirOwnObjects) {
  // The image is copied before the read because the document names it by bare file name, and the
  // texture is afterwards looked up under its full path.
  std::filesystem::copy_file(image_fixture("rgb.png"), path("wood.png"));
  std::string t = std::string(kVertex);
  // An element's material is a symbol which the instance binds: W to wood and R to red, while
  // "nobody" is bound to nothing. Each material then leads to an effect, and the wood effect to
  // the image.
  std::string doc = dae_document(
      "<library_images><image id=\"wood-image\"><init_from>wood.png</init_from></image></library_images>"
      "<library_effects>" + dae_textured_effect("wood-fx", "wood-image") + dae_effect("red-fx", "lambert", "1 0 0 1") +
          "</library_effects><library_materials>" + dae_material("wood", "wood-fx") + dae_material("red", "red-fx") +
          "</library_materials><library_geometries>" +
          dae_geometry("g", kPositions,
                       prim("triangles", "count=\"1\" material=\"W\"", t + "<p>0 1 2</p>") +
                           prim("triangles", "count=\"1\" material=\"R\"", t + "<p>0 2 3</p>") +
                           prim("triangles", "count=\"1\" material=\"W\"", t + "<p>1 4 5</p>") +
                           prim("lines", "count=\"1\" material=\"W\"", t + "<p>4 5</p>") +
                           prim("lines", "count=\"1\" material=\"nobody\"", t + "<p>0 1</p>")) +
          "</library_geometries>" +
          dae_scene(dae_node("n", dae_instance("g", {{"W", "#wood"}, {"R", "#red"}}))));
  ASSERT_NE(read(doc), nullptr) << ctx.fault;
  int wood = texture_find_by_name(path("wood.png").c_str());
  ASSERT_GE(wood, 0);
  std::vector<QBObject *> o = objects();
  // Two wood triangles make two objects, even though they share a material and a texture. The red
  // triangle and both lines go together into the third.
  ASSERT_EQ(o.size(), 3u);
  for (int i = 0; i < 2; i++) {
    EXPECT_TRUE(qb_object_has_texture(o[i]));
    EXPECT_EQ(qb_object_get_texture_index(o[i]), wood);
    EXPECT_STREQ(o[i]->name, "n");
  }
  EXPECT_EQ(dae_surfaces(o[0]), "0 0 0,1 0 0,1 1 0");
  EXPECT_EQ(dae_surfaces(o[1]), "1 0 0,2 0 0,2 1 0");
  EXPECT_FALSE(qb_object_has_texture(o[2]));
  // The line with symbol W is here too: a line gets no textured object of its own, whatever its
  // material.
  EXPECT_EQ(dae_surfaces(o[2]), "0 0 0,1 1 0,0 1 0 | L:2 0 0,2 1 0 | L:0 0 0,1 0 0");
  // Palette entries are found by the effect's id, not by the id of the material that points to it.
  int wood_index = qb_palette_find_material_by_name("wood-fx"), red = qb_palette_find_material_by_name("red-fx");
  ASSERT_GT(wood_index, 1);
  ASSERT_GT(red, 1);
  EXPECT_EQ(qb_palette_get_material(wood_index)->texture_id, wood);
  EXPECT_EQ(((Surface *)o[0]->geom.surfacelist->data)->col, wood_index);
  // The untextured object: the red triangle, the bound line, the unbound one.
  std::vector<int> cols;
  // The walk starts at the newest surface, so the colours come in reverse of the shape above: the
  // unbound line with 1, the W line with wood's index although its object has no texture, and last
  // the red triangle.
  for (listitem *l = o[2]->geom.surfacelist; l; l = l->next) cols.push_back(((Surface *)l->data)->col);
  EXPECT_EQ(cols, (std::vector<int>{1, wood_index, red}));
}

// Geometry the instances cannot reach.
TEST_F(DaeTest, GeometryThatIsNotThere) {
  std::string g = dae_geometry("g", kPositions, prim("triangles", "count=\"1\"", std::string(kVertex) + "<p>0 1 2</p>"));
  std::string h = dae_geometry("h", kPositions, prim("triangles", "count=\"1\"", std::string(kVertex) + "<p>0 1 2</p>"));
  // Only the first geometry library is searched, so "h" is not found in the second, while "g" in
  // the first is. An id that is not found costs a console error, not the read, which still
  // succeeds without an object.
  struct Case {
    const char *what;
    std::string libraries;
    std::string instance;
    int objects;
    const char *line;
  } cases[] = {
      {"an unknown id", "<library_geometries>" + g + "</library_geometries>", "nope", 0,
       "ERROR: can't find geometry nope in library\n"},
      {"in a second library", "<library_geometries>" + g + "</library_geometries><library_geometries>" + h +
       "</library_geometries>", "h", 0, "ERROR: can't find geometry h in library\n"},
      {"no library at all", "", "g", 0, ""},
      {"a geometry without a mesh", "<library_geometries><geometry id=\"g\"><convex_mesh/></geometry></library_geometries>",
       "g", 0, ""},
      {"the first library's", "<library_geometries>" + g + "</library_geometries><library_geometries>" + h +
       "</library_geometries>", "g", 1, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_NE(read(dae_document(c.libraries + dae_scene(dae_node("n", dae_instance(c.instance))))), nullptr);
    EXPECT_EQ((int)objects().size(), c.objects);
    expect_line(c.line);
  }
}

}  // namespace
