// What the VRML 1.0 / Inventor and the VRML 2.0 writers share: an object's
// surfaces split into polygons and lines, the index and per-corner lists
// both formats write the same way, and texts made safe for quotes and
// comments.
#ifndef QUIB_FILEIO_VRML_WRITE_COMMON_H
#define QUIB_FILEIO_VRML_WRITE_COMMON_H

#include <string>
#include <vector>

#include "fileio/io/text_output.h"

class QBObject;
struct Surface;

// An object's polygons and lines (open and closed), each in reverse
// surface-list order.
struct VrmlSurfaceSplit {
  std::vector<Surface *> polygons, lines;
};
VrmlSurfaceSplit vrml_split_surfaces(QBObject *object);

// The console line announcing an export, naming the preferences in force.
void vrml_announce(void);

// Every vertex of the object "%g %g %g", separated by ",\n" (numbers the
// vertices by list position for vrml_write_coord_index).
void vrml_write_points(SafeOutput &out, QBObject *object);
// For each surface the list position of each corner's vertex "%d, " (the
// first once more for a closed line) and "-1"; surfaces separated by
// `between`; then "]".
void vrml_write_coord_index(SafeOutput &out, const std::vector<Surface *> &surfaces, const char *between);
// The corners numbered from 0 in writing order ("%d, "), "-1" after each
// surface, ",\n" between surfaces, "]\n" at the end.
void vrml_write_corner_numbers(SafeOutput &out, const std::vector<Surface *> &surfaces);
// Every corner's normal (its own on a smooth surface, else the surface's):
// "%g %g %g", ", " within a surface and ",\n" between surfaces.
void vrml_write_normals(SafeOutput &out, const std::vector<Surface *> &surfaces);
// Every corner's texture coordinates times the scale: "%g %g", separated by
// ", ", a newline after each surface's last corner.
void vrml_write_texture_points(SafeOutput &out, const std::vector<Surface *> &surfaces, float su, float sv);

// The texture name to write for the object (search_texture_save from the
// exported file's name), or empty when the object has no texture.
std::string vrml_texture_name(QBObject *object, const char *file_name);
// The text with line breaks turned into blanks (for "#" comments).
std::string vrml_comment_text(const char *text);
// The palette's material at the index; null (quietly) outside the palette.
class QBMaterial;
QBMaterial *vrml_material(int index);

// "Creating the file failed" / "writing it failed": a message box naming
// the file and the save path's reason; returns 0.
int vrml_write_failed(const char *file_name, const SafeOutput &out, bool opening);

#endif
