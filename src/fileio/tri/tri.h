// Triangle files: the importer and exporter functions of "TRI", and the
// parsers of the two formats over bytes (also the fuzz targets' entry).
#ifndef QUIB_FILEIO_TRI_H
#define QUIB_FILEIO_TRI_H

#include <stddef.h>

#include <string>
#include <vector>

#include "quib/triangle_files.h"

// The binary format's magic number (bytes 00 01 E1 BA).
constexpr unsigned kAliasTriMagic = 0x0001E1BA;
// The binary reader's buffer: a file of this many triangles or more is refused.
constexpr int kAliasMaxTriangles = 2048;
// Object and texture names are kept up to this many characters.
constexpr int kAliasMaxName = 255;
// The binary parser's errors that the reader reports with texts of their own.
constexpr const char *kAliasWrongMagic = "not a Alias object separated triangle file, magic number is wrong.";
constexpr const char *kAliasTooMany = "too many triangles; increase MAXTRIANGLES";

// One corner of a binary triangle record.
struct AliasCorner {
  float normal[3];
  float position[3];
  float colour[3];  // 0..255
  float u, v;
};
struct AliasTriangle {
  AliasCorner corner[3];
};

// One triangle of the text format.
struct TextTriangle {
  float corner[3][3];
  bool has_colour;
  unsigned long colour;  // 0xRRGGBB
};

// The importer function of "TRI": the binary reader when the file starts
// with the magic number, else qb_import_tri.
QBObject *qb_import_aliastri(const char *file_name);
// The exporter function of "TRI": the triangles of every child of `top` (not
// of `top` itself). 1, or 0 after a message box when the file cannot be
// written (an earlier file of that name is then kept).
int write_tri(const char *file_name, QBObject *top);

// Parses the binary format. True with the triangles of all objects, or false
// with `error` saying what is wrong (bad magic, a count beyond the buffer, a
// negative count, a file that ends inside an item).
bool parse_alias_triangles(const unsigned char *data, size_t size, std::vector<AliasTriangle> *out,
                           std::string *error);
// Parses the text format. True with the triangles, or false with `error`
// naming the line and the fault.
bool parse_text_triangles(const char *text, size_t size, std::vector<TextTriangle> *out, std::string *error);

#endif
