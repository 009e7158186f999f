// A 3D Studio file as lib3ds read it, in our own binary form: what the
// reader process sends back, and what the program turns back into lib3ds
// structures for the 3DS importer (fileio/lib3ds_io.h). Only what the
// importer reads travels: materials, meshes (matrix, points, texture
// coordinates, faces) and the tree of object nodes with their evaluated
// matrices.
#ifndef QUIB_FILEIO_STUDIO_STREAM_H
#define QUIB_FILEIO_STUDIO_STREAM_H

#include <cstddef>
#include <string>

struct Lib3dsFile;
struct Lib3dsNode;

// An object node with one key each for rotation (identity), position
// (origin) and scale (one), as the 3DS writer and the node fix-up make.
Lib3dsNode *new_keyed_node(void);
// In the reader process, after loading: evaluates the keyframer at frame 0
// and gives a file without object nodes one node per mesh (evaluated too).
void prepare_3ds_file(Lib3dsFile *file);
// The file in stream form.
std::string encode_3ds_file(Lib3dsFile *file);
// A new lib3ds file (freed with lib3ds_file_free), or null with the fault in
// `error`. Counts are checked against the bytes left before allocation;
// face corners are not checked against the points here (the importer does).
Lib3dsFile *decode_3ds_file(const unsigned char *data, size_t size, std::string *error);

#endif
