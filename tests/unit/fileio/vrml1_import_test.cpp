// The VRML 1.0 importer: small files and the world they give (compared with
// a scene built by hand where that shows the outcome best), the bounds and
// faults reported, and real Inventor files read in.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <regex>
#include <set>

#include "exchange_fixtures.h"
#include "fileio/vrml/vrml1_import.h"
#include "fileio/vrml/vrml1_parser.h"
#include "quib/material.h"
#include "quib/palette.h"
#include "quib/texture.h"
#include "quib/vrml.h"

namespace {

// The heading ends in a newline, so whatever a test appends starts on the second line. load() adds
// no heading itself, which lets a test pass text with another heading or none.
const std::string kHead = "#VRML V1.0 ascii\n";

// The importer keeps a current material outside the world it returns, so SetUp puts it at 1 and
// TearDown puts back what was there. Without that, a file read in one test could change the
// materials seen by the next.
class VrmlImportTest : public ExchangeTest {
 protected:
  // Holds the outcome of the latest load() only; said(), count_said() and messages() read from it.
  VrmlImportLog log;
  int saved_material = 1;
  void SetUp() override {
    ExchangeTest::SetUp();
    saved_material = vrml1_current_material();
    // A fixed starting value makes faces without a material of their own come out the same in
    // whatever order the tests run.
    vrml1_set_current_material(1);
  }
  void TearDown() override {
    vrml1_set_current_material(saved_material);
    ExchangeTest::TearDown();
  }
  // Reads the text from memory under the name mem.wrl in the test's directory, without writing
  // such a file. The log is replaced first, so messages of an earlier load cannot satisfy a later
  // expectation. A refused text gives null and a reason in log.failure; a world that does come
  // back has to end in object_delete() or adopt().
  QBObject *load(const std::string &text) {
    log = VrmlImportLog();
    return vrml1_import_text(text.data(), text.size(), path("mem.wrl").c_str(), false, &log);
  }
  // Matches a part of a message, so a test pins down the words that matter and not the whole
  // sentence.
  bool said(const std::string &part) const {
    for (const std::string &m : log.messages)
      if (m.find(part) != std::string::npos) return true;
    return false;
  }
  // Counts messages, not occurrences: a message that holds the part twice still adds one. This is
  // what lets a test require that a fault is reported once for a whole set.
  int count_said(const std::string &part) const {
    int n = 0;
    for (const std::string &m : log.messages) n += m.find(part) != std::string::npos;
    return n;
  }
  std::string messages() const {
    std::string s;
    for (const std::string &m : log.messages) s += m + "\n";
    return s;
  }
  static QBObject *kid(QBObject *o, int k = 0) { return object_get_kid_at(o, k); }
  // Bounds of the object's own vertices.
  static void bounds(QBObject *o, Point3 *lo, Point3 *hi) {
    *lo = {1e30f, 1e30f, 1e30f};
    *hi = {-1e30f, -1e30f, -1e30f};
    // Children are left out, so a parent and its child can be measured apart. An object without
    // vertices leaves lo at 1e30 and hi at -1e30, that is, lo above hi.
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      Vertex *v = (Vertex *)l->data;
      lo->x = std::min(lo->x, v->x), lo->y = std::min(lo->y, v->y), lo->z = std::min(lo->z, v->z);
      hi->x = std::max(hi->x, v->x), hi->y = std::max(hi->y, v->y), hi->z = std::max(hi->z, v->z);
    }
  }
  // Compares floats exactly, so it suits colours that binary floats hold without rounding, such as
  // 0.25 0.5 1. The lowest matching index wins, and -1 means that no entry has the colour.
  static int palette_index_of_diffuse(float r, float g, float b) {
    for (int i = 0; i < qb_get_num_palette(); i++) {
      QBMaterial *m = qb_palette_get_material(i);
      if (m->diffuse[0] == r && m->diffuse[1] == g && m->diffuse[2] == b) return i;
    }
    return -1;
  }
};

// The Separator is left open on purpose: a test appends further nodes, if it wants any, and then
// the closing brace.
const std::string kQuad = kHead +
                          "Separator {\n"
                          "  Material { diffuseColor 0.25 0.5 1 }\n"
                          "  Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
                          "  IndexedFaceSet { coordIndex [ 0, 1, 2, 3, -1 ] }\n";

TEST_F(VrmlImportTest, OneFaceSetMatchesTheSceneBuiltByHand) {
  int palette_before = qb_get_num_palette();
  QBObject *loaded = load(kQuad + "}\n");
  ASSERT_NE(loaded, nullptr) << log.failure;
  EXPECT_EQ(loaded->type, OBJECT_TYPE_WORLD);
  // One Material node used by one face set adds exactly one palette entry.
  EXPECT_EQ(qb_get_num_palette(), palette_before + 1);
  // The index depends on what the palette already held, so it is looked up by colour and then used
  // for the scene built by hand.
  int material = palette_index_of_diffuse(0.25f, 0.5f, 1);
  ASSERT_GE(material, 0);

  QBWorld *expected = qb_new_world();
  QBObject *g = (QBObject *)qb_new_group();
  // The group stands for the Separator; the face set adds its vertices and its face to that group
  // and gets no object of its own.
  object_add_child(expected, g);
  Surface *s = new_surface();
  const float corners[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
  for (const auto &c : corners) {
    Point3 p{c[0], c[1], c[2]};
    surface_add_vertex(s, object_add_new_vertex_head(g, &p), 0, 0);
  }
  // Without a binding the face takes the file's material (as primitives do).
  surface_set_col(s, material);
  object_add_surface_head(g, s);
  // The import works out normals before it returns, so the scene built by hand needs the same pass
  // before the two snapshots are compared.
  object_calc_normals_force(expected);
  // An empty string means no difference; otherwise the text says what differs and shows up in the
  // failure.
  EXPECT_EQ(scene_difference(take_scene_snapshot(loaded), take_scene_snapshot(expected)), "");
  object_delete(expected);
  object_delete(loaded);
}

TEST_F(VrmlImportTest, CubeAfterFaceSetTakesNameVerticesAndMaterial) {
  QBObject *loaded = load(kQuad + "  Cube { }\n}\n");
  ASSERT_NE(loaded, nullptr) << log.failure;
  // Face set and Cube end up in the same object, the first child of the world, because no
  // transform or Separator stands between them.
  QBObject *g = kid(loaded);
  EXPECT_STREQ(g->name, "Cube");
  // The default cube has its corners at -1 and 1 on each axis, and none of them falls on a corner
  // of the quad at z 0, so no vertex is shared and the counts add up to 12.
  EXPECT_EQ(g->geom.numvert, 4 + 8);
  // One quad and the six sides of the cube.
  EXPECT_EQ(g->geom.numsurface, 7);
  int material = palette_index_of_diffuse(0.25f, 0.5f, 1);
  for (listitem *l = g->geom.surfacelist; l; l = l->next) EXPECT_EQ(((Surface *)l->data)->col, material);
  adopt(loaded);
}

TEST_F(VrmlImportTest, TranslationBetweenCubesMovesOnlyTheSecond) {
  QBObject *loaded = load(kHead + "Separator { Cube { } Translation { translation 0 5 0 } Cube { } }");
  ASSERT_NE(loaded, nullptr) << log.failure;
  QBObject *first = kid(loaded);
  ASSERT_EQ(first->numchildren, 1);
  // The Translation makes the importer open a child group for what follows, so the second cube is
  // a child of the first cube's group and not its sibling.
  QBObject *second = kid(first);
  Point3 lo, hi;
  bounds(first, &lo, &hi);
  EXPECT_EQ(lo.y, -1.0f);
  EXPECT_EQ(hi.y, 1.0f);
  bounds(second, &lo, &hi);
  // The cube reaches 1 to each side of its centre, so a move by 5 gives 4 to 6. These are the
  // vertices' own coordinates, which shows that the import works the transform into the points.
  EXPECT_EQ(lo.y, 4.0f);
  EXPECT_EQ(hi.y, 6.0f);
  adopt(loaded);
}

TEST_F(VrmlImportTest, TransformsBeforeAShapeAddUp) {
  // Each row gives the place of the point 1 0 0 after the transforms. The node nearest the shape
  // acts first: in the third row the quarter turn takes the point to 0 1 0, then the translation
  // lifts it to 0 1 3. Transform scales before it moves, 2 0 0 and then 3 2 3. The matrix works on
  // row vectors, so the point picks the first row, 0 1 0, and the last row adds 4 5 6, which gives
  // 4 6 6.
  struct {
    const char *transforms;
    float x, y, z;  // where the point 1 0 0 goes
  } cases[] = {
      {"Translation { translation 1 0 0 } Translation { translation 0 1 0 }", 2, 1, 0},
      {"Rotation { rotation 0 0 1 1.5707963 }", 0, 1, 0},
      // The rotation written first acts last.
      {"Translation { translation 0 0 3 } Rotation { rotation 0 0 1 1.5707963 }", 0, 1, 3},
      {"Scale { scaleFactor 2 3 4 }", 2, 0, 0},
      {"Transform { translation 1 2 3 scaleFactor 2 2 2 }", 3, 2, 3},
      {"MatrixTransform { matrix 0 1 0 0  -1 0 0 0  0 0 1 0  4 5 6 1 }", 4, 6, 6},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.transforms);
    // The face list has no closing -1; the end of the list closes the face.
    QBObject *loaded = load(kHead + "Separator { " + c.transforms +
                            " Coordinate3 { point [ 1 0 0, 2 0 0, 2 1 0 ] } "
                            "IndexedFaceSet { coordIndex [ 0, 1, 2 ] } }");
    ASSERT_NE(loaded, nullptr) << log.failure;
    QBObject *g = kid(loaded);
    ASSERT_EQ(g->geom.numsurface, 1);
    // The first corner of the only face is index 0, the point 1 0 0 that the table follows.
    Vertex *v = surface_get_vertex((Surface *)g->geom.surfacelist->data, 0);
    // A tolerance is needed because 1.5707963 is only close to a quarter turn, so the rotated
    // coordinates are not exactly 0 and 1.
    EXPECT_NEAR(v->x, c.x, 1e-5);
    EXPECT_NEAR(v->y, c.y, 1e-5);
    EXPECT_NEAR(v->z, c.z, 1e-5);
    object_delete(loaded);
  }
}

TEST_F(VrmlImportTest, FaceSetsShareCornersAtTheSamePosition) {
  QBObject *loaded = load(kHead +
                          "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0, 2 0 0 ] }"
                          " IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] }"
                          " IndexedFaceSet { coordIndex [ 1, 4, 2, -1, 0, 2, 3 ] } }");
  ASSERT_NE(loaded, nullptr) << log.failure;
  QBObject *g = kid(loaded);
  // The three faces have nine corners but name only five positions. Sharing inside each set alone
  // would give 3 + 5 = 8 vertices, so 5 shows that the second set finds the vertices of the first.
  EXPECT_EQ(g->geom.numvert, 5);
  EXPECT_EQ(g->geom.numsurface, 3);  // the last face closes at the end of the list
  adopt(loaded);
}

TEST_F(VrmlImportTest, PerFaceIndexedBindingPicksTheFileMaterials) {
  // The three faces name materials 1, 0 and 7 of a list of two, so the file covers a swapped order
  // as well as an index past the end.
  QBObject *loaded = load(kHead +
                          "Separator { Material { diffuseColor [ 1 0 0, 0 1 0 ] }"
                          " MaterialBinding { value PER_FACE_INDEXED }"
                          " Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }"
                          " IndexedFaceSet { coordIndex [ 0, 1, 2, -1, 0, 2, 3, -1, 0, 3, 1, -1 ]"
                          " materialIndex [ 1, 0, 7 ] } }");
  ASSERT_NE(loaded, nullptr) << log.failure;
  QBObject *g = kid(loaded);
  std::vector<int> cols;  // in file order (the list holds the last face first)
  // Inserting at the front turns the list round, so cols[0] belongs to the first face of the file.
  for (listitem *l = g->geom.surfacelist; l; l = l->next) cols.insert(cols.begin(), ((Surface *)l->data)->col);
  // Has to be an ASSERT, since the lines below index cols without looking at its size.
  ASSERT_EQ(cols.size(), 3u);
  EXPECT_EQ(qb_palette_get_material(cols[0])->diffuse[1], 1.0f);  // the second material: green
  EXPECT_EQ(qb_palette_get_material(cols[1])->diffuse[0], 1.0f);  // the first: red
  // A material index past the list does not drop the face; it falls back to palette entry 0.
  EXPECT_EQ(cols[2], 0);                                          // 7 is past the list
  adopt(loaded);
}

TEST_F(VrmlImportTest, EmptyMaterialFieldTakesItsDefault) {
  // Diffuse has a value while the other two lists are present but empty, which is not the same as
  // being left out: the importer finds the field and has no first value to take.
  QBObject *loaded = load(kHead + "Separator { Material { diffuseColor [ 0 0 1 ] ambientColor [ ] shininess [ ] } }");
  ASSERT_NE(loaded, nullptr) << log.failure;
  // The file has no shape to ask for its colour, but its material is still the current one after
  // the load, so it can be reached through that.
  QBMaterial *m = qb_palette_get_material(vrml1_current_material());
  EXPECT_EQ(m->diffuse[2], 1.0f);
  EXPECT_EQ(m->ambient[0], 0.2f);
  // The file's shininess runs from 0 to 1 and the palette's is 128 times that, so the default 0.2
  // becomes 25.6.
  EXPECT_NEAR(m->shininess, 0.2f * 128, 1e-4);
  object_delete(loaded);
}

TEST_F(VrmlImportTest, RefusedFilesAddNothing) {
  // The second text has a complete Material before it breaks off, so a palette entry made too
  // early would show up as a difference.
  struct {
    const char *label;
    std::string text;
    const char *failure;
  } cases[] = {
      {"top cube", kHead + "Cube { }", "the top node is a Cube"},
      {"end inside node", kHead + "Separator { Material { diffuseColor 1 0 0 } Cube {", "Unexpected end of file"},
      {"empty", "", "Unexpected end of file"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    // Taken afresh for each case, so a difference is put down to the text that caused it.
    SharedState before = SharedState::now();
    EXPECT_EQ(load(c.text), nullptr);
    EXPECT_NE(log.failure.find(c.failure), std::string::npos) << log.failure;
    EXPECT_EQ(before.difference(SharedState::now()), "");
  }
}

TEST_F(VrmlImportTest, BadIndicesSkipCornersAndReportOncePerSet) {
  // Only -1 ends a face. With three points, 9 and -7 are both bad and are skipped, which leaves 0,
  // 1, 2 for the first face. Texture indices go by position in coordIndex, and skipped corners
  // still use up their place: the corner with index 2 stands at entry 4 and so takes texture index
  // 5, which is past the two texture points. Had the skipped corners not counted, it would have
  // taken entry 2 and a u of 1.
  QBObject *loaded = load(kHead +
                          "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] }"
                          " TextureCoordinate2 { point [ 0.5 0.5, 1 1 ] }"
                          " IndexedFaceSet { coordIndex [ 0, 9, 1, -7, 2, -1, 2, 1, 0, -1 ]"
                          " textureCoordIndex [ 1, 1, 1, 1, 5 ] } }");
  ASSERT_NE(loaded, nullptr) << log.failure;
  QBObject *g = kid(loaded);
  ASSERT_EQ(g->geom.numsurface, 2);
  // The list holds the last face first, so the first face of the file is the second entry.
  Surface *first = (Surface *)g->geom.surfacelist->next->data;
  EXPECT_EQ(first->numvert, 3);
  SVertex *c0 = (SVertex *)first->svlist->data;
  // Entry 0 names texture point 1, which is 1 1.
  EXPECT_EQ(c0->u, 1.0f);
  SVertex *c2 = (SVertex *)first->svlist->next->next->data;  // index entry 4 names texture point 5
  // A bad texture index keeps the corner and leaves its coordinate at 0.
  EXPECT_EQ(c2->u, 0.0f);
  // Two indices are bad, but the set reports them in a single message.
  EXPECT_EQ(count_said("outside the 3 points"), 1) << messages();
  EXPECT_EQ(count_said("textureCoordIndex entry"), 1) << messages();
  adopt(loaded);
}

TEST_F(VrmlImportTest, FaceTooLongForASurfaceIsSkipped) {
  // The 70000 corners cycle through three valid points, so no index is bad and only the length of
  // the face can be refused. The small triangle behind it shows that reading goes on with the next
  // face.
  std::string text = kHead + "Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] } IndexedFaceSet { coordIndex [";
  for (int i = 0; i < 70000; i++) text += i % 3 == 0 ? "0," : i % 3 == 1 ? "1," : "2,";
  text += "-1, 0, 1, 2, -1 ] } }";
  QBObject *loaded = load(text);
  ASSERT_NE(loaded, nullptr) << log.failure;
  // Only the triangle is left; the long face is dropped whole and not cut short.
  EXPECT_EQ(kid(loaded)->geom.numsurface, 1);
  EXPECT_TRUE(said("more than a surface can hold")) << messages();
  adopt(loaded);
}

TEST_F(VrmlImportTest, PrimitivesAndLines) {
  QBObject *loaded = load(kHead +
                          "Separator { DEF Ball Separator { Sphere { radius 2 } }"
                          " Separator { Cylinder { radius 1 height 4 } }"
                          " Separator { Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 0 ] }"
                          "   IndexedLineSet { coordIndex [ 0, 1, 2, -1 ] } } }");
  ASSERT_NE(loaded, nullptr) << log.failure;
  QBObject *top = kid(loaded);
  // Each inner Separator becomes a child of its own, in file order, so the shapes do not share a
  // group here.
  ASSERT_EQ(top->numchildren, 3);
  // The primitive renames the group; the DEF name was given first.
  EXPECT_STREQ(kid(top, 0)->name, "Sphere");
  EXPECT_STREQ(kid(top, 1)->name, "Cylinder");
  Point3 lo, hi;
  bounds(kid(top, 1), &lo, &hi);
  // A cylinder stands along y, so its height is the extent of y.
  EXPECT_NEAR(hi.y - lo.y, 4, 1e-5);
  QBObject *lines = kid(top, 2);
  // One run of indices up to -1 makes one surface, however many points it joins: here three points
  // and two segments.
  ASSERT_EQ(lines->geom.numsurface, 1);
  EXPECT_EQ(((Surface *)lines->geom.surfacelist->data)->type, SURFACE_LINE);
  adopt(loaded);
}

// Shapes are built without normals and the import works every normal out
// once at the end: each surface and corner normal of shapes in nested,
// transformed groups (several in one group, a face set beside them) is the
// one a fresh pass over the loaded scene gives.
TEST_F(VrmlImportTest, ShapesInGroupsGetTheirNormals) {
  QBObject *loaded = load(kHead +
                          "Separator { Rotation { rotation 0 0 1 0.5 } Sphere { radius 2 } Cube { width 3 }"
                          " Separator { Translation { translation 1 2 3 } Scale { scaleFactor 1 2 0.5 }"
                          "   Cylinder { radius 1 height 4 } Sphere { }"
                          "   Separator { Cube { } Coordinate3 { point [ 0 0 0, 1 0 0, 1 1 1 ] }"
                          "     IndexedFaceSet { coordIndex [ 0, 1, 2, -1 ] } } } }");
  ASSERT_NE(loaded, nullptr) << log.failure;
  std::vector<Point3> as_loaded, fresh;
  // Walks the tree in a fixed order, each face before its corners and each object before its
  // children, so the same index means the same normal in both lists.
  auto normals = [&](std::vector<Point3> &out) {
    // A std::function, because the lambda has to call itself for the children.
    std::function<void(QBObject *)> walk = [&](QBObject *o) {
      for (listitem *l = o->geom.surfacelist; l; l = l->next) {
        Surface *f = (Surface *)l->data;
        out.push_back(f->normal);
        for (listitem *c = f->svlist; c; c = c->next) out.push_back(((SVertex *)c->data)->normal);
      }
      for (listitem *k = o->children; k; k = k->next) walk((QBObject *)k->data);
    };
    walk(loaded);
  };
  normals(as_loaded);
  // Makes sure that there is something to compare: two empty lists would agree as well.
  ASSERT_GT(as_loaded.size(), 300u);
  // Works the normals out again in place, after the first list was copied, so both lists come from
  // the same vertices.
  object_calc_normals_force(loaded);
  normals(fresh);
  ASSERT_EQ(as_loaded.size(), fresh.size());
  for (size_t i = 0; i < fresh.size(); i++) {
    // Compared exactly, not within a tolerance, since the same calculation on the same vertices
    // gives the same floats.
    EXPECT_EQ(as_loaded[i].x, fresh[i].x) << i;
    EXPECT_EQ(as_loaded[i].y, fresh[i].y) << i;
    EXPECT_EQ(as_loaded[i].z, fresh[i].z) << i;
  }
  adopt(loaded);
}

// A world with materials, a texture, open and closed lines and a hierarchy,
// written as VRML 1.0 and Inventor and read again.
class VrmlRoundTrip : public VrmlImportTest, public testing::WithParamInterface<int> {};

// What must survive writing and reading, in a form that does not depend on the order of objects,
// faces or vertices. Colours are kept in place of palette indices because a material that is read
// back may get another index.
struct Summary {
  // line_surfaces counts whatever is not a polygon, so open and closed lines are not told apart.
  int vertices = 0, surfaces = 0, line_surfaces = 0;
  std::vector<std::vector<float>> positions;  // sorted
  std::set<std::vector<float>> colours;
  bool textured = false;
  std::vector<float> uvs;  // sorted
};

// Adds an object and all its children to the summary. The sorting comes after the children, so
// when the outermost call returns, the lists are sorted over the whole tree.
void summarise(QBObject *o, Summary *s) {
  s->vertices += o->geom.numvert;
  s->surfaces += o->geom.numsurface;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    s->positions.push_back({v->x, v->y, v->z});
  }
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *f = (Surface *)l->data;
    if (f->type != SURFACE_POLYGON) s->line_surfaces++;
    QBMaterial *m = qb_palette_get_material(f->col);
    s->colours.insert({m->diffuse[0], m->diffuse[1], m->diffuse[2]});
    // Texture coordinates are collected only where they have a meaning, on polygons of textured
    // objects; the others are not compared.
    if (o->has_texture && f->type == SURFACE_POLYGON)
      for (listitem *c = f->svlist; c; c = c->next) {
        s->uvs.push_back(((SVertex *)c->data)->u);
        s->uvs.push_back(((SVertex *)c->data)->v);
      }
  }
  if (o->has_texture) s->textured = true;
  for (listitem *k = o->children; k; k = k->next) summarise((QBObject *)k->data, s);
  std::sort(s->positions.begin(), s->positions.end());
  std::sort(s->uvs.begin(), s->uvs.end());
}

TEST_P(VrmlRoundTrip, CountsPositionsMaterialsAndTextureComeBack) {
  int red = qb_palette_append_material(qb_new_material_rgb(0xFF0000));
  int blue = qb_palette_append_material(qb_new_material_rgb(0x0000FF));
  QBObject *group = (QBObject *)qb_new_group();
  // The quotes and the line break would end a string or a line early if the writer put them in the
  // file as they are.
  qb_object_set_name(group, "group \"one\"\nsecond line");
  object_add_child(world, group);
  QBObject *cube = add_cube("cube");
  object_set_col_index(cube, red);
  // One face differs from the rest of the cube, so the file has to carry materials per face and
  // not one for the shape.
  surface_set_col((Surface *)cube->geom.surfacelist->data, blue);
  // The cube moves from the world into the group, which gives the tree a shape below the top
  // level.
  object_remove_child_nocleanup(world, cube);
  object_add_child(group, cube);
  QBObject *tris = add_triangles(world, "tris", {5, 0, 0, 6, 0, 0, 6, 1, 0, 5, 2, 0, 6, 2, 0, 6, 3, 0}, blue);
  // The picture has to lie beside scene.wrl, because the texture is looked up by its bare name
  // from the scene's path.
  std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/images/grey.png", path("grey.png"));
  if (qb_get_num_textures() > QB_MAX_OBJECT_TEXTURE_ID) GTEST_SKIP() << "texture table full";
  ASSERT_EQ(search_and_set_texture(tris, path("scene.wrl").c_str(), "grey.png"), 1);
  // The six corners get u from 0.125 to 0.75 and v from 0.875 down to 0.25. They all differ, so a
  // mixed-up corner shows, and as multiples of an eighth they are exact in binary and in decimal
  // text.
  float uv = 0;
  for (listitem *l = tris->geom.surfacelist; l; l = l->next)
    for (listitem *c = ((Surface *)l->data)->svlist; c; c = c->next) {
      ((SVertex *)c->data)->u = uv += 0.125f;
      ((SVertex *)c->data)->v = 1 - uv;
    }
  QBObject *lines = qb_new_object();
  qb_object_set_name(lines, "lines");
  object_add_child(group, lines);
  Point3 pts[4] = {{0, 4, 0}, {1, 4, 0}, {1, 5, 0}, {0, 5, 1}};
  Vertex *v[4];
  for (int i = 0; i < 4; i++) v[i] = object_add_new_vertex(lines, &pts[i]);
  Surface *open = new_surface(), *closed = new_surface();
  // Vertex v[1] belongs to both lines, so the vertex count only comes back right if the import
  // shares it again.
  surface_add_vertex(open, v[0], 0, 0), surface_add_vertex(open, v[1], 0, 0);
  surface_add_vertex(closed, v[1], 0, 0), surface_add_vertex(closed, v[2], 0, 0),
      surface_add_vertex(closed, v[3], 0, 0);
  surface_set_type(open, SURFACE_LINE);
  surface_set_type(closed, SURFACE_CLOSED_LINE);
  object_add_surface(lines, open);
  object_add_surface(lines, closed);
  object_calc_normals_force(world);
  Summary before;
  // Taken before the writer runs, so a change the writer made to the scene could not hide in both
  // summaries.
  summarise(world, &before);

  // Parameter 0 writes VRML 1.0 and 1 writes Inventor; both are read by the same importer.
  int (*writer)(const char *, QBObject *) = GetParam() ? write_inventor : write_vrml1;
  ASSERT_EQ(writer(path("scene.wrl").c_str(), world), 1);
  std::string text = read_bytes(path("scene.wrl"));
  // With a start position of 0, rfind can match only at the beginning, so this asks whether the
  // text starts with the heading.
  EXPECT_EQ(text.rfind(GetParam() ? "#Inventor V2.1 ascii\n" : "#VRML V1.0 ascii\n", 0), 0u);

  QBObject *loaded = qb_import_vrml(path("scene.wrl").c_str());
  ASSERT_NE(loaded, nullptr);
  Summary after;
  summarise(loaded, &after);
  EXPECT_EQ(after.vertices, before.vertices);
  EXPECT_EQ(after.surfaces, before.surfaces);
  EXPECT_EQ(after.line_surfaces, before.line_surfaces);
  EXPECT_EQ(after.positions, before.positions);
  EXPECT_EQ(after.colours, before.colours);
  EXPECT_TRUE(after.textured);
  EXPECT_EQ(after.uvs, before.uvs);
  object_delete(loaded);
}

INSTANTIATE_TEST_SUITE_P(Formats, VrmlRoundTrip, testing::Values(0, 1),
                         [](const testing::TestParamInfo<int> &i) { return i.param ? "Inventor" : "Vrml1"; });

// Real Inventor files from Debian's inventor-data, made ascii by ivcat: the
// world holds as many faces as the files' -1-terminated coordIndex runs.
int count_face_runs(const std::string &text) {
  // The lazy part may not cross a closing brace, which keeps a match inside one node: a set
  // without a coordIndex cannot borrow the list of the next one. Group 1 is the text between the
  // brackets.
  static const std::regex set(R"(IndexedFaceSet\s*\{[^}]*?coordIndex\s*\[([^\]]*)\])");
  int runs = 0;
  for (auto m = std::sregex_iterator(text.begin(), text.end(), set); m != std::sregex_iterator(); ++m) {
    std::string list = (*m)[1];
    // A list such as 0, 1, 2, -1, 0, 2, 3, -1 counts as two runs. A last run without its -1 is not
    // counted.
    for (size_t at = list.find("-1"); at != std::string::npos; at = list.find("-1", at + 1)) runs++;
  }
  return runs;
}

TEST_F(VrmlImportTest, RealInventorFilesImport) {
  const std::string models = "/usr/share/inventor/data/models/";
  if (!std::filesystem::exists(models) || run_command("command -v ivcat").status != 0)
    GTEST_SKIP() << "inventor-data or ivcat missing";
  // For files marked false only the groups are looked at, since the number of their faces cannot
  // be predicted from the text.
  struct {
    const char *file;
    bool faces;  // VRML 1.0 face sets (the others use Inventor-only nodes)
  } files[] = {{"bird.iv", true},        {"chair.iv", true},         {"chess/pawn.iv", false},
               {"chess/king.iv", false}, {"food/apple.iv", false},   {"food/banana.iv", false}};
  for (const auto &f : files) {
    SCOPED_TRACE(f.file);
    std::string ascii = path("model.iv");
    CommandResult cat = run_command("ivcat -o " + shell_quote(ascii) + " " + shell_quote(models + f.file));
    ASSERT_EQ(cat.status, 0) << cat.output;
    std::string text = read_bytes(ascii);
    QBObject *loaded = load(text);
    ASSERT_NE(loaded, nullptr) << log.failure;
    TreeCounts counts = counts_of(loaded);
    EXPECT_GT(counts.groups, 0);
    if (f.faces) {
      // Without this, no faces in the world and no runs found in the text would agree at 0.
      EXPECT_GT(counts.surfaces, 0);
      EXPECT_EQ(counts.surfaces, count_face_runs(text));
    }
    object_delete(loaded);
  }
}

// The two VRML 2.0 files of assimp-testmodels are not VRML 1.0: refused or
// read with messages, never a crash.
TEST_F(VrmlImportTest, Vrml2FilesAreRefusedOrReadWithMessages) {
  for (const char *name : {"WRL/Wuson.wrl", "WRL/MotionCaptureROM.WRL"}) {
    SCOPED_TRACE(name);
    std::string file = std::string(ASSIMP_MODELS) + name;
    if (!std::filesystem::exists(file)) GTEST_SKIP() << "assimp-testmodels missing";
    std::string text = read_bytes(file);
    QBObject *loaded = load(text);
    // Holds for both outcomes: a refusal has to leave a message, and so has a world that was read
    // in part.
    EXPECT_FALSE(log.messages.empty());
    if (loaded) object_delete(loaded);
  }
}

// A file of another heading that gives no shape (a VRML 2.0 file, whose
// shapes a VRML 1.0 reader does not know) is refused with a message that
// says why, and adds nothing, instead of loading as empty groups. A VRML 1.0
// file of empty groups, or a file of another heading whose shapes are read,
// still loads.
TEST_F(VrmlImportTest, AFileOfAnotherHeadingAndNoShapeIsRefused) {
  struct {
    const char *label;
    std::string text;
    bool refused;
  } cases[] = {
      {"VRML 2.0", "#VRML V2.0 utf8\nGroup { children [ Shape { geometry Box { } } ] }\n", true},
      {"VRML 1.0 empty groups", kHead + "Separator { Group { } Separator { } }\n", false},
      {"another heading with a cube", "#VRML V2.0 utf8\nSeparator { Cube { } }\n", false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.label);
    // This goes through a real file because qb_import_vrml takes a path. It returns no log, so its
    // messages are captured as it reports them.
    write_bytes(path("noshape.wrl"), c.text);
    // Taken after the file is written and before the import, so only the import can cause a
    // difference.
    SharedState before = SharedState::now();
    std::string messages;
    QBObject *top = read_capturing(qb_import_vrml, path("noshape.wrl"), &messages);
    EXPECT_EQ(top == nullptr, c.refused);
    if (top) {
      object_delete(top);
      continue;
    }
    // The message has to give both the reason and the file's name.
    EXPECT_NE(messages.find("not a VRML 1.0 file"), std::string::npos) << messages;
    EXPECT_NE(messages.find("noshape.wrl"), std::string::npos) << messages;
    EXPECT_EQ(before.difference(SharedState::now()), "");
  }
}

TEST_F(VrmlImportTest, MissingFileFailsWithItsName) {
  std::string messages;
  QBObject *top = read_capturing(qb_import_vrml, path("none.wrl"), &messages);
  EXPECT_EQ(top, nullptr);
  EXPECT_NE(messages.find("none.wrl"), std::string::npos) << messages;
  EXPECT_NE(messages.find("Could not open file"), std::string::npos) << messages;
}

TEST_F(VrmlImportTest, DeepFileImportsWithAWarning) {
  std::string text = kHead;
  // 1500 levels are well past the bound of 1000, and the Cube at the bottom lies beyond it. The
  // levels above still make a world, and as the heading is VRML 1.0, the lack of a shape does not
  // refuse it.
  for (int i = 0; i < 1500; i++) text += "Separator { ";
  text += "Cube { } ";
  for (int i = 0; i < 1500; i++) text += "} ";
  write_bytes(path("deep.wrl"), text);
  std::string messages;
  QBObject *top = read_capturing(qb_import_vrml, path("deep.wrl"), &messages);
  ASSERT_NE(top, nullptr);
  EXPECT_NE(messages.find("deeper than 1000 levels"), std::string::npos) << messages;
  object_delete(top);
}

}  // namespace
