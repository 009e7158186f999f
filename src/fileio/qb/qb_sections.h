// The bulk of a model file, an object's vertex lines and surface blocks,
// read over the cores.
//
// The bytes of a section are cut into pieces at line starts; each piece is
// read by one thread into a record store of its own, taking only lines the
// model reader would take without a word (plain vertex lines; surface blocks
// of SURF, mat and refs lines with corners in range). A piece of surface
// blocks starts at its first SURF line. The pieces are then joined in file
// order, each only when it starts exactly where the one before it stopped,
// so the object gets the very records, in the very order, the reader would
// have made line by line. Where a piece meets anything else (a fault, an
// unusual line, the end of the section sooner than thought), reading stops
// there and the caller's line-by-line reader goes on from that line, with
// its messages at their line numbers.
#ifndef QUIB_FILEIO_QB_SECTIONS_H
#define QUIB_FILEIO_QB_SECTIONS_H

#include <cstddef>
#include <vector>

#include "fileio/io/text_input.h"
#include "quib/object.h"

// When a section is read over the cores: at least `min_items` vertices or
// surfaces, pieces of at least `min_piece_bytes`. Tests lower both so that
// small files take the same road as big ones.
struct SectionOptions {
  long min_items = 16384;
  size_t min_piece_bytes = 256 * 1024;
  long items_in_pieces = 0;  // vertices and surfaces read by the threads so far
};
SectionOptions &qb_section_options(void);

// Reads up to `count` vertex lines from the input's position into the
// object (appended after `*tail`, which is updated, and to `made`); the
// input is left after them. Returns how many were read: 0 when the section
// is better read line by line, fewer than `count` where a line is not a
// plain vertex line.
long read_vertex_lines(TextInput &in, QBObject *object, long count, listitem **tail, std::vector<Vertex *> *made);

// Reads up to `count` surface blocks in the same way; corners name the
// vertices by their index in `vertices`; `materials` is the number of file
// materials (a block's "mat" must be below it).
long read_surface_blocks(TextInput &in, QBObject *object, long count, const std::vector<Vertex *> &vertices,
                         int materials, listitem **tail, std::vector<Surface *> *made);

#endif
