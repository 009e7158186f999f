// Files read through the general import library (Assimp): its importers'
// registration and the glue that turns the scene it reads into objects,
// palette materials and textures.
#ifndef QUIB_FILEIO_ASSIMP_IMPORT_H
#define QUIB_FILEIO_ASSIMP_IMPORT_H

#include <vector>

class QBObject;
struct aiMesh;
struct aiNode;
struct aiScene;

// Two vertices whose x, y and z each differ by at most this are joined.
constexpr float kAssimpMergeTolerance = 1e-6f;

// Registers the importers of the formats the library serves (after the
// built-in ones); the result of the last registration.
int register_assimp_file_handlers(void);
// The importer function of every format the library serves: new world, or
// null after the messages (the next importer of the suffix then tries).
QBObject *assimp_import_file(const char *file_name);
// Reads the file (in the reader process) and builds a new world of its
// objects (null when the file cannot be read or yields no object; the
// reason is noted for the import message). The palette and the texture
// table gain the file's materials and textures.
QBObject *assimp_build_world(const char *file_name);
// The glue proper: a new world of the scene's objects, or null when it
// yields none. `file_name` is where textures are searched from.
QBObject *assimp_scene_to_world(const aiScene *scene, const char *file_name);
// Adds the objects of the node's subtree below `parent` (textured meshes one
// object each, the others one object together, children in a group);
// returns how many objects it added directly to `parent`.
int assimp_node_to_objects(const aiNode *node, QBObject *parent, const aiScene *scene);
// Fills the object with the mesh's vertices (close ones joined) and faces.
QBObject *assimp_mesh_to_object(const aiMesh *mesh, QBObject *object);
// The same for several meshes together (joined across meshes); no texture.
QBObject *assimp_meshes_to_object(const std::vector<const aiMesh *> &meshes, QBObject *object);
// Prints the node's matrix and translation on the console.
void assimp_print_node_matrix(const aiNode *node);

#endif
