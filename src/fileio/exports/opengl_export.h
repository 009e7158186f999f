// The OpenGL source exporter: C++ code that draws the model with OpenGL.
#ifndef QUIB_FILEIO_OPENGL_EXPORT_H
#define QUIB_FILEIO_OPENGL_EXPORT_H

class QBObject;

// Writes every palette material and the triangles of the visible, unlocked
// objects of the whole world (`top` is not used) as C++ source with a
// function that compiles them into a display list. 1, or 0 after a message
// box when the file cannot be written (an earlier file is then kept).
int write_opengldl(const char *file_name, QBObject *top);

#endif
