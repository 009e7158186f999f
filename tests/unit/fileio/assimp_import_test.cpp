// Files read through the import library: real test models of many formats
// against the library's own command-line report, and small files that show
// the glue's rules (vertex joining, lines, materials, node structure).
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <cmath>

#include "exchange_fixtures.h"
#include "fileio/assimp/assimp_import.h"
#include "fileio/isolation/import_failure.h"
#include "fileio/textures/missing_textures.h"
#include "image_fixtures.h"
#include "model/parallel.h"
#include "quib/material.h"
#include "quib/palette.h"
#include "quib/texture.h"

namespace {

class AssimpImportTest : public ExchangeTest {
 protected:
  std::string write_text(const std::string &name, const std::string &text) {
    std::string p = path(name);
    std::ofstream(p) << text;
    return p;
  }
};

// What the glue should make of a file, worked out independently from the
// library's raw scene: one polygon object per node with meshes (the meshes
// of these files count as untextured: their textures are not found), or
// per mesh when the root has no children; an object's vertices are its
// points that have no earlier point within 1e-6 on every axis (a plain
// comparison of every pair).
struct Expected {
  int objects = 0;
  int vertices = 0;
};
int distinct_points(const std::vector<aiVector3D> &p) {
  int n = 0;
  for (size_t j = 0; j < p.size(); j++) {
    bool joined = false;
    for (size_t i = 0; i < j && !joined; i++)
      joined = std::fabs(p[i].x - p[j].x) <= 1e-6f && std::fabs(p[i].y - p[j].y) <= 1e-6f &&
               std::fabs(p[i].z - p[j].z) <= 1e-6f;
    if (!joined) n++;
  }
  return n;
}
void expect_node(const aiScene *scene, const aiNode *node, Expected *e) {
  std::vector<aiVector3D> points;
  bool any = false;
  for (unsigned k = 0; k < node->mNumMeshes; k++) {
    const aiMesh *m = scene->mMeshes[node->mMeshes[k]];
    if (!m->mNumFaces) continue;
    any = true;
    points.insert(points.end(), m->mVertices, m->mVertices + m->mNumVertices);
  }
  if (any) e->objects++;
  e->vertices += distinct_points(points);
  for (unsigned k = 0; k < node->mNumChildren; k++) expect_node(scene, node->mChildren[k], e);
}
Expected expected_from_library(const std::string &file) {
  Expected e;
  Assimp::Importer importer;
  const aiScene *scene = importer.ReadFile(file, 0);
  if (!scene || !scene->mRootNode) return e;
  if (scene->mRootNode->mNumChildren) {
    for (unsigned k = 0; k < scene->mRootNode->mNumChildren; k++) expect_node(scene, scene->mRootNode->mChildren[k], &e);
  } else {
    for (unsigned i = 0; i < scene->mNumMeshes; i++) {
      const aiMesh *m = scene->mMeshes[i];
      e.objects++;
      e.vertices += distinct_points(std::vector<aiVector3D>(m->mVertices, m->mVertices + m->mNumVertices));
    }
  }
  return e;
}

// Faces that name fewer different points than a surface needs (two for a
// line, three for a polygon) once the library has joined equal points, as
// the import reads files: these make no surface.
long faces_too_few_corners(const std::string &file) {
  Assimp::Importer importer;
  const aiScene *scene = importer.ReadFile(file, aiProcess_JoinIdenticalVertices | aiProcess_ValidateDataStructure);
  long n = 0;
  if (!scene) return n;
  for (unsigned i = 0; i < scene->mNumMeshes; i++) {
    const aiMesh *m = scene->mMeshes[i];
    for (unsigned f = 0; f < m->mNumFaces; f++) {
      const aiFace &face = m->mFaces[f];
      std::set<unsigned> points(face.mIndices, face.mIndices + face.mNumIndices);
      if (points.size() < (face.mNumIndices == 2 ? 2u : 3u)) n++;
    }
  }
  return n;
}

// One or two files per format family. The face count comes from running
// `assimp info -r` on the file at test time (the library's own tool, no
// post-processing): every face becomes one surface, but for faces that close
// up once equal points are joined.
const char *const kModels[] = {
    "OFF/Cube.off",
    "PLY/cube.ply",
    "PLY/cube_binary.ply",
    "STL/Spider_ascii.stl",
    "STL/Spider_binary.stl",
    "ASE/ThreeCubesGreen.ASE",
    "DXF/PinkEggFromLW.dxf",
    "X/test.x",
    "MS3D/twospheres.ms3d",
    "NFF/NFF/hexahedron.nff",
    "OBJ/box.obj",
    "LWO/LWO2/box_2uv_1unused.lwo",
    "Ogre/TheThing/Mesh.mesh.xml",
    "XGL/cubes_with_alpha.zgl",
    "B3D/WusonBlitz.b3d",
    "MD2/faerie.md2",
    "BLEND/box.blend",
    "AMF/test1.amf",
    "Collada/cube_triangulate.dae",
};

TEST_F(AssimpImportTest, TestModelsMatchTheLibrarysReport) {
  for (const char *model : kModels) {
    SCOPED_TRACE(model);
    std::string file = std::string(ASSIMP_MODELS) + model;
    CommandResult info = run_command("assimp info " + shell_quote(file) + " -r");
    ASSERT_EQ(info.status, 0) << info.output;
    long faces = report_number(info.output, "Faces");
    long raw_vertices = report_number(info.output, "Vertices");
    ASSERT_GT(faces, 0) << info.output;
    Expected e = expected_from_library(file);

    QBObject *loaded = assimp_import_file(file.c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->type, OBJECT_TYPE_WORLD);
    EXPECT_EQ(tree_inconsistency(loaded), "");
    TreeCounts c = counts_of(loaded);
    EXPECT_EQ(c.surfaces, faces - faces_too_few_corners(file));
    EXPECT_EQ(c.polygon_objects, e.objects);
    EXPECT_EQ(c.vertices, e.vertices);
    EXPECT_LE(c.vertices, raw_vertices);
    object_delete(loaded);
  }
}

TEST_F(AssimpImportTest, UnreadableFileGivesNullAndAddsNothing) {
  SharedState before = SharedState::now();
  EXPECT_EQ(assimp_import_file(write_text("bad.off", "OFF\n3 1 0\n0 0\n").c_str()), nullptr);
  EXPECT_EQ(assimp_import_file(path("missing.ply").c_str()), nullptr);
  EXPECT_EQ(before.difference(SharedState::now()), "");
}

// A real model cut short inside its vertex records: the library answers
// faces that name vertices it never read, which make no surface; the file
// is refused as holding no model, not loaded as an empty object.
TEST_F(AssimpImportTest, AFileCutShortInItsVerticesIsRefused) {
  std::ifstream in(std::string(ASSIMP_MODELS) + "PLY/Wuson.ply", std::ios::binary);
  std::string head(3000, '\0');
  in.read(&head[0], (std::streamsize)head.size());
  ASSERT_EQ(in.gcount(), 3000);
  EXPECT_EQ(assimp_import_file(write_text("cut.ply", head).c_str()), nullptr);
}

// Faces with too few different corners to enclose anything make no surface
// (a line needs two, a polygon three; equal points joined on reading count
// once); a file of nothing else is refused with a message that says so.
TEST_F(AssimpImportTest, FacesOfTooFewDifferentCornersMakeNoSurface) {
  struct Case {
    const char *name;
    const char *faces;  // OFF face lines after five points: 3 is 1e-7 from 0, 4 is 5e-7 from it
    int nfaces;
    int surfaces;  // -1: the file is refused
    int corners;
  } cases[] = {
      {"one repeated corner", "3 0 0 0\n", 1, -1, 0},
      {"two different corners", "3 0 1 0\n4 0 1 1 0\n", 2, -1, 0},
      {"one index", "1 2\n", 1, -1, 0},
      {"line with one end twice", "2 1 1\n", 1, -1, 0},
      {"points joined as one", "3 0 3 1\n", 1, -1, 0},
      {"a line is kept", "2 0 1\n", 1, 1, 2},
      {"a repeat among three different is kept", "4 0 1 1 2\n", 1, 1, 4},
      {"only the good faces are kept", "3 0 1 2\n3 2 2 2\n2 1 1\n", 3, 1, 3},
      // Points the import's own joining makes one (1e-6 on every axis).
      {"points the import joins", "3 0 4 1\n", 1, -1, 0},
      {"a line whose ends the import joins", "2 4 0\n", 1, -1, 0},
      {"three different places among four joined corners", "4 0 4 1 2\n", 1, 1, 4},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "OFF\n5 " + std::to_string(c.nfaces) + " 0\n0 0 0\n1 0 0\n0 1 0\n1e-7 0 0\n5e-7 0 0\n" + c.faces;
    take_import_failure();
    QBObject *loaded = assimp_import_file(write_text("few.off", text).c_str());
    if (c.surfaces < 0) {
      EXPECT_EQ(loaded, nullptr);
      EXPECT_NE(take_import_failure().reason.find("fewer than three different corners"), std::string::npos);
      if (loaded) object_delete(loaded);
      continue;
    }
    ASSERT_NE(loaded, nullptr);
    TreeCounts n = counts_of(loaded);
    EXPECT_EQ(n.surfaces, c.surfaces);
    EXPECT_EQ(n.corners, c.corners);
    EXPECT_EQ(tree_inconsistency(loaded), "");
    object_delete(loaded);
  }
}

// The points of the faces left out go with them, unless a surface that was
// made uses them too: they would stay as loose vertices and widen the box
// of the selection. Points 3 and 4 lie far from the good triangle.
TEST_F(AssimpImportTest, PointsOfFacesLeftOutGoWithThem) {
  struct Case {
    const char *name;
    const char *faces;  // OFF face lines after six points
    int nfaces;
    int vertices;
    float box_max;  // the largest coordinate of any vertex
  } cases[] = {
      {"a face of two different far points", "3 0 1 2\n3 3 3 4\n", 2, 3, 1.0f},
      {"a line whose two ends are one far point", "3 0 1 2\n2 4 4\n", 2, 3, 1.0f},
      {"a left-out face shares a point with a good one", "3 0 1 2\n3 2 2 3\n", 2, 3, 1.0f},
      {"a far point of a good face stays", "3 0 1 3\n3 3 3 2\n", 2, 3, 5.0f},
      {"a far point named by both a good and a left-out face", "3 0 1 2\n3 1 2 4\n3 4 4 4\n", 3, 4, 6.0f},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::string text = "OFF\n6 " + std::to_string(c.nfaces) + " 0\n0 0 0\n1 0 0\n0 1 0\n5 5 5\n6 6 6\n-4 -4 -4\n" + c.faces;
    QBObject *loaded = assimp_import_file(write_text("far.off", text).c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(tree_inconsistency(loaded), "");
    ASSERT_EQ(loaded->numchildren, 1);
    QBObject *o = (QBObject *)loaded->children->data;
    EXPECT_EQ(o->geom.numvert, c.vertices);
    float high = -1e30f, low = 1e30f;
    for (listitem *l = o->geom.vertexlist; l; l = l->next) {
      const Vertex *v = (const Vertex *)l->data;
      high = std::max({high, v->x, v->y, v->z});
      low = std::min({low, v->x, v->y, v->z});
    }
    EXPECT_EQ(high, c.box_max);
    EXPECT_EQ(low, 0.0f);
    object_delete(loaded);
  }
}

// A point that no face of the mesh names is kept as the mesh has it, also
// when a face left out is dropped beside it.
TEST_F(AssimpImportTest, APointNoFaceNamesStays) {
  aiMesh mesh;
  mesh.mNumVertices = 5;
  mesh.mVertices = new aiVector3D[5]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {7, 7, 7}, {5, 5, 5}};
  mesh.mNumFaces = 2;
  mesh.mFaces = new aiFace[2];
  const unsigned good[3] = {0, 1, 2}, bad[3] = {4, 4, 4};
  for (unsigned f = 0; f < 2; f++) {
    mesh.mFaces[f].mNumIndices = 3;
    mesh.mFaces[f].mIndices = new unsigned[3];
    std::copy(f ? bad : good, (f ? bad : good) + 3, mesh.mFaces[f].mIndices);
  }
  QBObject *o = qb_new_object();
  assimp_mesh_to_object(&mesh, o);
  EXPECT_EQ(o->geom.numsurface, 1);
  std::set<float> xs;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) xs.insert(((Vertex *)l->data)->x);
  EXPECT_EQ(xs, (std::set<float>{0.0f, 1.0f, 7.0f}));
  EXPECT_EQ(o->geom.numvert, 4);
  object_delete(o);
}

// The library's test model whose faces all name one point: refused, not
// loaded as an object of one vertex and two one-corner surfaces.
TEST_F(AssimpImportTest, AFileOfDegenerateFacesIsRefused) {
  take_import_failure();
  EXPECT_EQ(assimp_import_file((std::string(ASSIMP_MODELS) + "OFF/invalid.off").c_str()), nullptr);
  EXPECT_NE(take_import_failure().reason.find("holds no objects"), std::string::npos);
}

// Vertices of one object closer than 1e-6 on every axis are joined; a chain
// of such vertices joins its first, so every face keeps all its corners
// (each face holds one of the close points, so none of them closes up).
TEST_F(AssimpImportTest, CloseVerticesJoinAndChainsKeepEveryCorner) {
  struct Case {
    const char *name;
    float second_x, third_x;
    int vertices;
  } cases[] = {
      {"5e-7 apart", 5e-7f, 1.0f, 4},
      {"2e-6 apart", 2e-6f, 1.0f, 5},
      {"chain of three", 8e-7f, 1.6e-6f, 3},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    char text[512];
    std::snprintf(text, sizeof text,
                  "o thing\nv 0 0 0\nv %.9g 0 0\nv %.9g 0 0\nv 0 1 0\nv 0 0 1\nf 1 4 5\nf 2 5 4\nf 3 4 5\n", c.second_x,
                  c.third_x);
    QBObject *loaded = assimp_import_file(write_text("close.obj", text).c_str());
    ASSERT_NE(loaded, nullptr);
    TreeCounts n = counts_of(loaded);
    EXPECT_EQ(n.vertices, c.vertices);
    EXPECT_EQ(n.surfaces, 3);
    EXPECT_EQ(n.corners, 9);
    EXPECT_EQ(tree_inconsistency(loaded), "");
    object_delete(loaded);
  }
}

TEST_F(AssimpImportTest, TwoIndexFacesBecomeLines) {
  QBObject *loaded = assimp_import_file(
      write_text("lines.obj", "o shape\nv 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nl 1 2\nf 1 2 3 4\n").c_str());
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->numchildren, 1);
  QBObject *o = (QBObject *)loaded->children->data;
  int lines = 0, polygons = 0;
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    Surface *s = (Surface *)l->data;
    if (s->numvert == 2) {
      EXPECT_EQ(s->type, SURFACE_LINE);
      lines++;
    } else {
      EXPECT_EQ(s->type, SURFACE_POLYGON);
      EXPECT_EQ(s->numvert, 4);
      polygons++;
    }
  }
  EXPECT_EQ(lines, 1);
  EXPECT_EQ(polygons, 1);
  object_delete(loaded);
}

// The library's opacity is 1 for opaque; the palette's transparency is 0.
TEST_F(AssimpImportTest, OpacityBecomesTransparency) {
  write_text("m.mtl",
             "newmtl solid\nKd 1 0 0\nd 1.0\n"
             "newmtl glass\nKd 0 0 1\nd 0.25\n");
  QBObject *loaded = assimp_import_file(write_text("m.obj",
                                                   "mtllib m.mtl\no a\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                                   "usemtl solid\nf 1 2 3\no b\nusemtl glass\nf 1 2 4\n")
                                            .c_str());
  ASSERT_NE(loaded, nullptr);
  float transparency_of_red = -1, transparency_of_blue = -1;
  for (QBObject *o : {(QBObject *)loaded->children->data, (QBObject *)loaded->children->next->data}) {
    Surface *s = (Surface *)o->geom.surfacelist->data;
    QBMaterial *m = qb_palette_get_material(s->col);
    ASSERT_NE(m, nullptr);
    if (m->diffuse[0] == 1) transparency_of_red = m->transparency;
    if (m->diffuse[2] == 1) transparency_of_blue = m->transparency;
  }
  EXPECT_FLOAT_EQ(transparency_of_red, 0.0f);
  EXPECT_FLOAT_EQ(transparency_of_blue, 0.75f);
  object_delete(loaded);
}

// A node with two untextured meshes and one textured mesh gives two objects
// of the node's name; a scene whose root has no children gives one object
// per mesh directly under the world.
TEST_F(AssimpImportTest, NodeStructure) {
  std::filesystem::copy_file(std::string(QUIB_FIXTURES) + "/images/rgb.png", path("skin.png"));
  write_text("n.mtl",
             "newmtl red\nKd 1 0 0\nnewmtl green\nKd 0 1 0\nnewmtl skin\nKd 1 1 1\nmap_Kd skin.png\n");
  QBObject *loaded = assimp_import_file(write_text("n.obj",
                                                   "mtllib n.mtl\no thing\nv 0 0 0\nv 1 0 0\nv 0 1 0\nv 0 0 1\n"
                                                   "vt 0 0\nvt 1 0\nvt 0 1\n"
                                                   "usemtl red\nf 1 2 3\nusemtl green\nf 1 2 4\n"
                                                   "usemtl skin\nf 1/1 3/3 4/2\n")
                                            .c_str());
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->numchildren, 2);
  QBObject *textured = (QBObject *)loaded->children->data;
  QBObject *plain = (QBObject *)loaded->children->next->data;
  EXPECT_STREQ(textured->name, "thing");
  EXPECT_STREQ(plain->name, "thing");
  EXPECT_TRUE(textured->has_texture);
  EXPECT_EQ(textured->geom.numsurface, 1);
  EXPECT_FALSE(plain->has_texture);
  EXPECT_EQ(plain->geom.numsurface, 2);
  // The textured corner keeps its texture coordinates.
  Surface *s = (Surface *)textured->geom.surfacelist->data;
  SVertex *second = surface_get_svertex_at(s, 1);
  EXPECT_FLOAT_EQ(second->u, 0.0f);
  EXPECT_FLOAT_EQ(second->v, 1.0f);
  object_delete(loaded);

  loaded = assimp_import_file((std::string(ASSIMP_MODELS) + "OFF/Cube.off").c_str());
  ASSERT_NE(loaded, nullptr);
  ASSERT_EQ(loaded->numchildren, 1);
  QBObject *cube = (QBObject *)loaded->children->data;
  EXPECT_EQ(cube->type, OBJECT_TYPE_POLY);
  EXPECT_EQ(cube->geom.numvert, 8);
  object_delete(loaded);
}

// A Quake II model that names no skin takes the image of its own name
// beside it; without one it stays untextured.
TEST_F(AssimpImportTest, UnnamedSkinIsTheImageOfTheModelsName) {
  const std::string md2 = std::string(ASSIMP_MODELS) + "MD2/sydney.md2";
  std::filesystem::copy_file(md2, path("sydney.md2"));
  struct Case {
    const char *image;
    bool textured;
  } cases[] = {{nullptr, false}, {"sydney.bmp", true}};
  for (const Case &c : cases) {
    if (c.image) std::filesystem::copy_file(std::string(ASSIMP_MODELS) + "MD2/sydney.bmp", path(c.image));
    QBObject *loaded = assimp_import_file(path("sydney.md2").c_str());
    ASSERT_NE(loaded, nullptr);
    ASSERT_EQ(loaded->numchildren, 1);
    EXPECT_EQ(((QBObject *)loaded->children->data)->has_texture, c.textured) << (c.image ? c.image : "no image");
    object_delete(loaded);
  }
}

int textured_objects(const QBObject *o) {
  int n = o->has_texture ? 1 : 0;
  for (const listitem *l = o->children; l; l = l->next) n += textured_objects((const QBObject *)l->data);
  return n;
}

// Texture names given as file URLs (relative or absolute, with backslashes
// or percent escapes) find the image they name.
TEST_F(AssimpImportTest, TextureFileUrlsFindTheImage) {
  {
    QBObject *loaded = assimp_import_file((std::string(ASSIMP_MODELS) + "Collada/teapots.DAE").c_str());
    ASSERT_NE(loaded, nullptr);
    EXPECT_GT(textured_objects(loaded), 0) << "teapots.DAE";
    object_delete(loaded);
  }
}

// An X3D texture given as a list of URLs is the first of them found beside
// the model (the library runs the list together); when none is found, the
// first name is the one the user is told of.
TEST_F(AssimpImportTest, ATextureListTakesTheFirstNameFound) {
  const std::string model = path("hello.x3d");
  std::filesystem::copy_file(std::string(ASSIMP_MODELS) + "X3D/HelloX3dTrademark.x3d", model);
  struct Case {
    const char *image;  // put beside the model
    bool textured;
  } cases[] = {{nullptr, false}, {"earth-topo.gif", true}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.image ? c.image : "no image");
    if (c.image) std::filesystem::copy_file(image_fixture("rgb.gif"), path(c.image));
    start_noting_missing_textures();
    QBObject *loaded = assimp_import_file(model.c_str());
    std::vector<std::string> missing = take_missing_textures();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(textured_objects(loaded) > 0, c.textured);
    if (!c.textured) {
      EXPECT_EQ(missing, std::vector<std::string>{"earth-topo.png"});
    }
    object_delete(loaded);
    if (c.image) std::filesystem::remove(path(c.image));
  }
}

// A name of the list written with backslashes ("maps\\earth.png") is
// looked for with slashes, as every other texture name is: the first name
// of the list is taken when its file is there, not a later one.
TEST_F(AssimpImportTest, ATextureListNameWithBackslashesIsFound) {
  std::ifstream in(std::string(ASSIMP_MODELS) + "X3D/HelloX3dTrademark.x3d");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t from = text.find("url='");
  ASSERT_NE(from, std::string::npos);
  const size_t to = text.find('\'', from + 5);
  text.replace(from, to + 1 - from, "url='\"maps\\earth.png\" \"earth-topo.gif\"'");
  const std::string model = write_text("list.x3d", text);
  std::filesystem::create_directory(path("maps"));
  std::filesystem::copy_file(image_fixture("rgb.png"), path("maps/earth.png"));
  std::filesystem::copy_file(image_fixture("rgb.gif"), path("earth-topo.gif"));
  QBObject *loaded = assimp_import_file(model.c_str());
  ASSERT_NE(loaded, nullptr);
  std::vector<const QBObject *> textured;
  std::vector<const QBObject *> todo{loaded};
  while (!todo.empty()) {
    const QBObject *o = todo.back();
    todo.pop_back();
    if (o->has_texture) textured.push_back(o);
    for (const listitem *l = o->children; l; l = l->next) todo.push_back((const QBObject *)l->data);
  }
  ASSERT_FALSE(textured.empty());
  for (const QBObject *o : textured) {
    const char *name = texture_id_to_name(o->texture_index);
    ASSERT_NE(name, nullptr);
    EXPECT_NE(std::string(name).find("maps/earth.png"), std::string::npos) << name;
  }
  object_delete(loaded);
}

// A node's matrix places its object: the vertices end up in world
// coordinates (a child node's matrix applies after its parent's).
TEST_F(AssimpImportTest, NodeTransformsGiveWorldCoordinates) {
  const char *dae =
      "<?xml version=\"1.0\"?>\n"
      "<COLLADA xmlns=\"http://www.collada.org/2005/11/COLLADASchema\" version=\"1.4.1\">\n"
      "<asset><unit meter=\"1\"/><up_axis>Y_UP</up_axis></asset>\n"
      "<library_geometries><geometry id=\"g\"><mesh>\n"
      "<source id=\"p\"><float_array id=\"pa\" count=\"9\">0 0 0 1 0 0 0 1 0</float_array>\n"
      "<technique_common><accessor source=\"#pa\" count=\"3\" stride=\"3\"><param name=\"X\" type=\"float\"/>"
      "<param name=\"Y\" type=\"float\"/><param name=\"Z\" type=\"float\"/></accessor></technique_common></source>\n"
      "<vertices id=\"v\"><input semantic=\"POSITION\" source=\"#p\"/></vertices>\n"
      "<triangles count=\"1\"><input semantic=\"VERTEX\" source=\"#v\" offset=\"0\"/><p>0 1 2</p></triangles>\n"
      "</mesh></geometry></library_geometries>\n"
      "<library_visual_scenes><visual_scene id=\"s\">\n"
      "<node id=\"outer\" name=\"outer\"><translate>10 0 0</translate><rotate>0 0 1 90</rotate>\n"
      "<node id=\"inner\" name=\"inner\"><translate>0 5 0</translate><instance_geometry url=\"#g\"/></node>\n"
      "</node>\n"
      "</visual_scene></library_visual_scenes>\n"
      "<scene><instance_visual_scene url=\"#s\"/></scene>\n"
      "</COLLADA>\n";
  QBObject *loaded = assimp_import_file(write_text("placed.dae", dae).c_str());
  ASSERT_NE(loaded, nullptr);
  // Find the polygon object and the vertex standing for the mesh's (1, 0, 0).
  QBObject *o = loaded;
  while (o->type != OBJECT_TYPE_POLY && o->children) o = (QBObject *)o->children->data;
  ASSERT_EQ(o->type, OBJECT_TYPE_POLY);
  ASSERT_EQ(o->geom.numvert, 3);
  // inner: (x, y + 5); outer: rotate 90 degrees about z, then x + 10.
  // (0,0,0) -> (0,5) -> (-5,0) -> (5,0); (1,0,0) -> (1,5) -> (-5,1) -> (5,1).
  std::set<std::pair<int, int>> got;
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    Vertex *v = (Vertex *)l->data;
    got.insert({(int)std::lround(v->x * 1000), (int)std::lround(v->y * 1000)});
    EXPECT_NEAR(v->z, 0, 1e-5);
  }
  std::set<std::pair<int, int>> want = {{5000, 0}, {5000, 1000}, {4000, 0}};
  EXPECT_EQ(got, want);
  object_delete(loaded);
}

}  // namespace

namespace {

// Everything of an imported tree that the build could get wrong, in list
// order: per object its vertex positions, then per surface its type,
// material and corners (vertex position, texture coordinates, normal).
std::vector<float> flattened(QBObject *o) {
  std::vector<float> out;
  out.push_back((float)o->numchildren);
  for (listitem *l = o->geom.vertexlist; l; l = l->next) {
    const Vertex *v = (const Vertex *)l->data;
    out.insert(out.end(), {v->x, v->y, v->z});
  }
  for (listitem *l = o->geom.surfacelist; l; l = l->next) {
    const Surface *s = (const Surface *)l->data;
    out.insert(out.end(), {(float)s->type, (float)s->col, (float)s->numvert});
    for (listitem *c = s->svlist; c; c = c->next) {
      const SVertex *k = (const SVertex *)c->data;
      out.insert(out.end(), {k->vertex->x, k->vertex->y, k->vertex->z, k->u, k->v, k->normal.x, k->normal.y,
                             k->normal.z});
    }
  }
  for (listitem *l = o->children; l; l = l->next) {
    std::vector<float> kid = flattened((QBObject *)l->data);
    out.insert(out.end(), kid.begin(), kid.end());
  }
  return out;
}

}  // namespace

// An import big enough to be built side by side (two materials, so two
// meshes in one object, lines among the faces) gives the same tree, list
// order included, as the same import built on one thread.
TEST_F(AssimpImportTest, BigImportIsTheSameSideBySideAsOnOneThread) {
  write_text("two.mtl", "newmtl red\nKd 1 0 0\nnewmtl blue\nKd 0 0 1\n");
  std::string text = "mtllib two.mtl\no grid\n";
  const int n = 185;
  for (int j = 0; j <= n; j++)
    for (int i = 0; i <= n; i++)
      text += "v " + std::to_string(i) + " " + std::to_string((i * 7 + j * 3) % 5) + " " + std::to_string(j) + "\n";
  for (int half = 0; half < 2; half++) {
    text += half ? "usemtl blue\n" : "usemtl red\n";
    for (int j = half * n / 2; j < (half ? n : n / 2); j++)
      for (int i = 0; i < n; i++) {
        const int a = j * (n + 1) + i + 1, b = a + 1, c = a + n + 2, d = a + n + 1;
        text += "f " + std::to_string(a) + " " + std::to_string(b) + " " + std::to_string(c) + "\n";
        text += "f " + std::to_string(a) + " " + std::to_string(c) + " " + std::to_string(d) + "\n";
        if (i == j) text += "l " + std::to_string(a) + " " + std::to_string(d) + "\n";
      }
  }
  const std::string file = write_text("big.obj", text);
  qb_set_worker_count(1);
  QBObject *one = assimp_import_file(file.c_str());
  qb_set_worker_count(4);
  QBObject *many = assimp_import_file(file.c_str());
  qb_set_worker_count(0);
  ASSERT_NE(one, nullptr);
  ASSERT_NE(many, nullptr);
  EXPECT_GE(counts_of(one).surfaces, 2 * n * n);
  EXPECT_EQ(tree_inconsistency(many), "");
  EXPECT_TRUE(flattened(one) == flattened(many));
  object_delete(one);
  object_delete(many);
}
