// The COLLADA 1.4 writer: the scene below a top object as one document with
// materials, effects, images, geometries and a node tree.
#ifndef QUIB_PLUGINS_DAE_WRITER_H
#define QUIB_PLUGINS_DAE_WRITER_H

#include <cstdio>

class QBObject;

// Writes the document for the tree below `top` to an open stream; 1 when
// every byte was written.
int dae_write_document(FILE *out, QBObject *top);

// The exporter callback: writes `file_name` beside the target and renames
// it over it. 1 after writing; 0 with a message box on failure.
int dae_export(const char *file_name, QBObject *top);

#endif
