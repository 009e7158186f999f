// The STL exporters: the triangles of the model in STL's text and binary
// forms.
#ifndef QUIB_FILEIO_STL_EXPORT_H
#define QUIB_FILEIO_STL_EXPORT_H

class QBObject;

// The binary header's first bytes (then a zero byte and blanks to 80).
extern const char *const kStlBinaryHeader;

// Write the triangles of `top` and all its descendants (polygons
// triangulated, lines left out); with the preference stl_swap_yz a corner
// (x, y, z) is written as (x, -z, y). The binary form is little-endian on
// every host. 1, or 0 after a message box when the file cannot be written
// (an earlier file of that name is then kept).
int write_stl_ascii(const char *file_name, QBObject *top);
int write_stl_binary(const char *file_name, QBObject *top);

#endif
