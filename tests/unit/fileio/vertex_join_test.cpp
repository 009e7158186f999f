// Our join of identical vertices against the import library's own step: a
// file read without the step and joined by us (or, where our pass declines,
// by the library's step run afterwards) must give the scene stream, byte
// for byte, that the library gives reading it with the step.
#include <assimp/postprocess.h>
#include <assimp/scene.h>

#include <assimp/Importer.hpp>
#include <filesystem>
#include <fstream>

#include "exchange_fixtures.h"
#include "fileio/assimp/scene_stream.h"
#include "fileio/assimp/vertex_join.h"
#include "fileio/isolation/reader_process.h"
#include "fileio/isolation/reader_protocol.h"

namespace {

// As the reader process reads.
const unsigned kFlags = aiProcess_JoinIdenticalVertices | aiProcess_GenUVCoords | aiProcess_TransformUVCoords |
                        aiProcess_FindInstances | aiProcess_ValidateDataStructure;

std::string stream_joined_by_library(const std::string &file) {
  Assimp::Importer importer;
  const aiScene *scene = importer.ReadFile(file, kFlags);
  return scene && scene->mRootNode ? encode_import_scene(scene) : "refused";
}

// `quick`: whether our pass did the join.
std::string stream_joined_by_us(const std::string &file, bool *quick) {
  Assimp::Importer importer;
  const aiScene *scene = importer.ReadFile(file, kFlags & ~aiProcess_JoinIdenticalVertices);
  *quick = false;
  if (!scene || !scene->mRootNode) return "refused";
  *quick = join_identical_vertices(const_cast<aiScene *>(scene));
  if (!*quick) scene = importer.ApplyPostProcessing(aiProcess_JoinIdenticalVertices);
  return scene && scene->mRootNode ? encode_import_scene(scene) : "refused";
}

// Empty when the streams are the same, else where they first differ (the
// streams themselves are too long to print).
std::string difference(const std::string &ours, const std::string &library) {
  if (ours == library) return "";
  size_t at = 0;
  while (at < ours.size() && at < library.size() && ours[at] == library[at]) at++;
  return "first difference at byte " + std::to_string(at) + " of " + std::to_string(ours.size()) + " (ours) and " +
         std::to_string(library.size()) + " (library)";
}

class VertexJoinTest : public ExchangeTest {
 protected:
  std::string write_text(const std::string &name, const std::string &text) {
    std::string p = path(name);
    std::ofstream(p) << text;
    return p;
  }
};

// Every PLY and OBJ test model, and models of other formats with normals,
// texture coordinates, colours or several meshes.
TEST_F(VertexJoinTest, TestModelsGiveTheLibrarysStream) {
  std::vector<std::string> files;
  for (const char *folder : {"PLY", "OBJ"})
    for (const auto &entry : std::filesystem::directory_iterator(std::string(ASSIMP_MODELS) + folder))
      if (entry.is_regular_file()) files.push_back(entry.path().string());
  for (const char *model : {"Collada/duck.dae", "3DS/fels.3ds", "LWO/LWO2/box_2uv_1unused.lwo", "X/test.x",
                            "MD2/faerie.md2", "BLEND/box.blend", "ASE/ThreeCubesGreen.ASE", "OFF/Cube.off",
                            "STL/Spider_binary.stl", "Ogre/TheThing/Mesh.mesh.xml", "MS3D/twospheres.ms3d"})
    files.push_back(std::string(ASSIMP_MODELS) + model);
  int quick = 0;
  for (const std::string &file : files) {
    SCOPED_TRACE(file);
    bool ours = false;
    EXPECT_EQ(difference(stream_joined_by_us(file, &ours), stream_joined_by_library(file)), "");
    quick += ours;
  }
  // Most of them are joined by our pass, not handed back to the library.
  EXPECT_GT(quick, (int)files.size() / 2);
}

// Small files at the edges of the library's rules, and whether our pass
// takes them (else the library's step runs).
TEST_F(VertexJoinTest, EdgeCasesGiveTheLibrarysStream) {
  struct Case {
    const char *name, *text;
    bool quick;
  } cases[] = {
      {"shared.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv 0 1 0\nf 1 2 3\nf 1 3 4\nf 4 3 2\n", true},
      // The same position with texture coordinates far apart (a seam) and
      // within the library's tolerance (joined by it, not by us).
      {"seam.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 0.5 0\nvt 1 1\nf 1/1 2/2 3/3\nf 1/2 3/3 2/2\n", true},
      {"close_uv.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nvt 0 0\nvt 0.000004 0\nvt 1 1\nf 1/1 2/3 3/3\nf 1/2 3/3 2/3\n",
       false},
      {"normals.obj",
       "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nvn 0 1 0\nf 1//1 2//1 3//1\nf 1//2 3//2 2//2\nf 1//1 3//1 2//1\n", true},
      {"close_normals.obj",
       "v 0 0 0\nv 1 0 0\nv 1 1 0\nvn 0 0 1\nvn 0 0.000001 1\nf 1//1 2//1 3//1\nf 1//2 3//2 2//2\n", false},
      {"colours.obj", "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 1 0 1 1 1\nf 1 2 3\nf 1 3 4\n", true},
      // Two points at one place that differ only in colour, by far: the
      // library joins them (its colours are not compared), so ours may not
      // keep them apart; with texture coordinates far apart they stay apart.
      {"colour_apart.obj", "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 0 0 0 0 1\nf 1 2 3\nf 4 3 2\n", false},
      {"colour_apart.ply",
       "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
       "property uchar red\nproperty uchar green\nproperty uchar blue\n"
       "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
       "0 0 0 255 0 0\n1 0 0 0 255 0\n1 1 0 0 0 255\n0 0 0 0 0 255\n3 0 1 2\n3 3 2 1\n",
       false},
      {"colour_and_seam.obj",
       "v 0 0 0 1 0 0\nv 1 0 0 0 1 0\nv 1 1 0 0 0 1\nv 0 0 0 0 0 1\nvt 0 0\nvt 0.5 0\nvt 1 1\n"
       "f 1/1 2/2 3/3\nf 4/2 3/3 2/2\n",
       true},
      // -0 and 0 are one position to the library.
      {"signed_zero.obj", "v 0 0 0\nv 1 0 0\nv 1 1 0\nv -0 0 0\nf 1 2 3\nf 4 3 2\n", false},
      // Tiny coordinates: positions a few units in the last place apart.
      {"tiny.obj", "v 1e-30 0 0\nv 1 0 0\nv 1 1 0\nv 1.0000001e-30 0 0\nf 1 2 3\nf 4 3 2\n", false},
      {"huge.obj", "v 1e30 0 0\nv 1 0 0\nv 1 1 0\nv 1.0000001e30 0 0\nf 1 2 3\nf 4 3 2\n", true},
      // Places 1e-7 and 4e-6 apart, which the library's search joins (the
      // second further apart than the import's own joining distance).
      {"close_places.obj", "v 0 0 0\nv 3 5 0\nv -2 7 1\nv 1e-07 0 0\nf 1 2 3\nf 4 3 2\n", false},
      {"close_places_far_out.obj",
       "v 5.44644928 8.79039001 3.46127033\nv 15.4464493 8.79039001 3.46127033\nv 5.44644928 18.79039 13.4612703\n"
       "v 5.44644833 8.7903862 3.46126866\nf 1 2 3\nf 4 3 2\n",
       false},
      // A vertex no face uses (the library drops it).
      {"unused.ply",
       "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\nproperty float z\n"
       "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
       "0 0 0\n1 0 0\n7 7 7\n1 1 0\n0 1 0\n3 0 1 3\n3 0 3 4\n",
       false},
      {"indexed.ply",
       "ply\nformat ascii 1.0\nelement vertex 4\nproperty float x\nproperty float y\nproperty float z\n"
       "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
       "0 0 0\n1 0 0\n1 1 0\n0 1 0\n3 0 1 2\n3 0 2 3\n",
       true},
      // The same position given twice in an indexed file.
      {"twice.ply",
       "ply\nformat ascii 1.0\nelement vertex 5\nproperty float x\nproperty float y\nproperty float z\n"
       "element face 2\nproperty list uchar int vertex_indices\nend_header\n"
       "0 0 0\n1 0 0\n1 1 0\n0 1 0\n1 1 0\n3 0 1 2\n3 0 4 3\n",
       true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write_text(c.name, c.text);
    bool ours = false;
    const std::string expected = stream_joined_by_library(file);
    ASSERT_NE(expected, "refused");
    EXPECT_EQ(difference(stream_joined_by_us(file, &ours), expected), "");
    EXPECT_EQ(ours, c.quick);
  }
}

// The reader process answers with the stream the library gives reading
// with its own join, whether it was started for the read or waited for it
// (and read a triangle of its own first).
TEST_F(VertexJoinTest, TheReadersAnswerIsTheLibrarysStream) {
  prepare_reader();
  for (const char *model : {"PLY/cube_uv.ply", "PLY/Wuson.ply", "OBJ/spider.obj", "OBJ/box.obj", "Collada/duck.dae"}) {
    SCOPED_TRACE(model);
    const std::string file = std::string(ASSIMP_MODELS) + model;
    const std::string expected = stream_joined_by_library(file);
    for (int round = 0; round < 2; round++) {
      ReaderResult read = run_reader(READER_JOB_SCENE, file.c_str());
      ASSERT_EQ(read.status, ReaderStatus::Done) << read.reason;
      const std::string answer(reinterpret_cast<const char *>(read.bytes()), read.size());
      EXPECT_EQ(difference(answer, expected), "");
    }
  }
}

}  // namespace
