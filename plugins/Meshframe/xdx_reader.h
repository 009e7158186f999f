// Reading ".x" text files: frames become groups, meshes polygon objects
// (positions and faces only; materials, normals and texture coordinates are
// skipped). Nothing in the program calls this reader yet.
//
// The reader works on bytes in memory and builds a private tree. A token of
// the wrong kind ends the block it is in (what was built so far stays); a
// fault that would give a wrong scene (a face naming a vertex the mesh lacks,
// a transform that sends a point to infinity, nesting beyond a fixed depth,
// a count larger than the input left) ends the whole read with nothing.
#ifndef QUIB_PLUGINS_XDX_READER_H
#define QUIB_PLUGINS_XDX_READER_H

#include <cstddef>

class QBObject;

// What the 16-byte header says.
enum XdxHeaderKind {
  XDX_HEADER_TEXT,        // "xof " and "txt ": readable
  XDX_HEADER_NOT_X,       // not an X file
  XDX_HEADER_BINARY,      // "bin "
  XDX_HEADER_TEXT_ZIP,    // "tzip"
  XDX_HEADER_BINARY_ZIP,  // "bzip"
  XDX_HEADER_UNKNOWN,     // any other format
};

// The deepest frame nesting read.
enum { XDX_MAX_DEPTH = 256 };

// The header's kind, silently.
XdxHeaderKind xdx_header_kind(const char *data, size_t size);
// The header check: 1 for a text file; else 0 after a message box saying
// what the file is.
int xdx_check_header(const char *data, size_t size);

// Parses the text after the header into a new world whose children are
// what the file's top level holds. Null when a fault ends the whole read;
// `complete` (may be null) tells whether every block parsed.
QBObject *xdx_read_text(const char *data, size_t size, bool *complete);

#endif
