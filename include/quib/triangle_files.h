/* Triangle files (".tri"): the binary object-separated triangle format
 * (read) and the plain text format of one triangle per line (read and
 * written). */
#ifndef QUIB_TRIANGLE_FILES_H
#define QUIB_TRIANGLE_FILES_H

#include <stdio.h>

class QBObject;

/* Reads a text triangle file: nine numbers (three corners) and a colour
 * 0xRRGGBB per triangle; corners at the same position share a vertex. A new
 * polygon object (the caller's), or null after a message when the file
 * cannot be opened or is malformed (nothing is added then). */
QBObject *qb_import_tri(const char *file_name);
/* Writes the triangles of the object's polygons (larger ones split) as text
 * lines, then those of its children, recursively; surfaces of fewer than
 * three corners are skipped with a console line. Returns 1. */
int write_tri_object(FILE *file, QBObject *object);

#endif
