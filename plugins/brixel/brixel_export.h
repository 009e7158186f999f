// Writing the scene as one brick-model file of triangles and lines, each
// palette material written as the colour code that matches it best.
#ifndef QUIB_PLUGINS_BRIXEL_EXPORT_H
#define QUIB_PLUGINS_BRIXEL_EXPORT_H

#include <cstdio>

class QBObject;

// Writes the header (naming `file_name` and the program's `version` text)
// and the tree below `top` to an open stream; 1 when every byte was written.
int brixel_write(FILE *out, QBObject *top, const char *file_name, const char *version);

// The exporter callback: writes beside the target and renames over it. 1
// after writing; 0 for a missing name or, with a message box, a file that
// cannot be written.
int ldr_export(const char *file_name, QBObject *top);

#endif
