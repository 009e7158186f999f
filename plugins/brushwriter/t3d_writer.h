// The T3D brush text: one brush per object that has triangles, each
// triangle a polygon with its origin (first corner), surface normal, fixed
// texture axes and three vertices, numbers as "%+f", coordinates as in the
// scene. The text is written beside the target and renamed over it.
#ifndef QUIB_PLUGINS_T3D_WRITER_H
#define QUIB_PLUGINS_T3D_WRITER_H

#include <cstdio>
#include <string>

class QBObject;
struct Surface;

// Appends one polygon block for a triangle.
void t3d_write_polygon(std::string &out, Surface *triangle);
// Writes the brushes of the object and its descendants, in tree order,
// naming each object on the console; the text goes out in pieces of about
// a megabyte. False when the stream reports a write error.
bool t3d_write_object(FILE *out, QBObject *object);
// The exporter: 1 when written, 0 after a message box.
int t3d_write_file(const char *file_name, QBObject *top);

#endif
