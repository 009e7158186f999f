// The "VRML1" importer: the parser's node tree rearranged and turned into a
// new world of groups, vertices, surfaces, palette materials and textures.
#ifndef QUIB_FILEIO_VRML1_IMPORT_H
#define QUIB_FILEIO_VRML1_IMPORT_H

#include <stddef.h>

#include <string>
#include <vector>

#include "quib/vrml.h"

struct WrlNode;

// What one import said (the console lines, in order) and why it failed.
struct VrmlImportLog {
  std::vector<std::string> messages;
  std::string failure;  // empty when a world was made
  bool depth_bound_met = false;
};

// The import of a file's text: a new world, or null with log->failure set
// (nothing is added to the palette then). `file_name` only tells the texture
// search where to look. With `echo` the messages also go to the console.
QBObject *vrml1_import_text(const char *data, size_t size, const char *file_name, bool echo, VrmlImportLog *log);

// Moves every transform that follows a shape, and the nodes after it, into a
// new Separator, so that it acts only on the shapes after it (recursively).
void wrl_restructure(WrlNode *node);

// The palette index that primitives and face sets take when no index says
// otherwise: set by every Material node, kept from one import to the next.
int vrml1_current_material();
void vrml1_set_current_material(int index);

#endif
