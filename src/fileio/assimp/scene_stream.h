// A scene of the general import library in our own binary form: what the
// reader process sends back after the library has read a file, and what the
// program turns back into the library's scene structures for the glue
// (fileio/assimp_import.h). Only what the glue reads travels: materials
// (name, colours, shininess, opacity, diffuse texture), the node tree (names,
// matrices, mesh indices) and the meshes (positions, first texture
// coordinates, faces, material).
#ifndef QUIB_FILEIO_SCENE_STREAM_H
#define QUIB_FILEIO_SCENE_STREAM_H

#include <cstddef>
#include <string>

#include <assimp/scene.h>

#include <memory>
#include <vector>

// Deepest node tree accepted (the glue walks it recursively).
constexpr int kSceneStreamMaxDepth = 512;

// The scene in stream form (in the reader process).
std::string encode_import_scene(const aiScene *scene);
// The length of that stream, and the stream written into a block of exactly
// that length (false when it is not).
size_t import_scene_stream_size(const aiScene *scene);
bool encode_import_scene_into(const aiScene *scene, unsigned char *block, size_t size);
// A scene decoded from a stream: the library's own structures, except that
// the corners of a mesh's faces may lie in one block the scene keeps
// (freed with `delete` as a DecodedScene, never as an aiScene).
struct DecodedScene : aiScene {
  DecodedScene() = default;
  DecodedScene(const DecodedScene &) = delete;
  DecodedScene &operator=(const DecodedScene &) = delete;
  ~DecodedScene();
  // The corners of all the faces of a mesh, in one block.
  struct CornerBlock {
    aiMesh *mesh;
    std::unique_ptr<unsigned[]> corners;
  };
  std::vector<CornerBlock> corner_blocks;
  // Meshes whose positions, and meshes whose face corners, lie in the
  // stream (decoded in place), which the scene keeps while it lives.
  std::vector<aiMesh *> borrowed_vertices, borrowed_faces;
  std::shared_ptr<const void> stream;
};

// A new scene built with the library's own structures, or null with the
// fault in `error` when the bytes are not a whole, consistent stream. Every
// count is checked against the bytes left before anything is allocated.
DecodedScene *decode_import_scene(const unsigned char *data, size_t size, std::string *error);
// The same, with the positions and face corners used where they lie in the
// stream (when aligned) instead of copied: the bytes must not change while
// the scene lives, and `stream` (which may be null) is kept until then. The
// same checks: every corner is still checked against its mesh's vertex
// count where the glue uses it.
DecodedScene *decode_import_scene_in_place(const unsigned char *data, size_t size, std::shared_ptr<const void> stream,
                                           std::string *error);

#endif
