// Vector files (".vec", ".r2v"): records of two-dimensional polylines.
#ifndef QUIB_FILEIO_VEC_H
#define QUIB_FILEIO_VEC_H

#include <stddef.h>

#include <string>
#include <vector>

#include "quib/exchange_files.h"

// The polylines of a file: x and z of every point in file order, and the
// number of points of each polyline (one flat array keeps a large file to
// a few allocations).
struct VecLines {
  std::vector<float> xz;
  std::vector<size_t> counts;
};

// Parses the records. False with `error` (what and in which record) when
// a count or a coordinate cannot be read; comments ('#' to the line end)
// and blank lines may stand anywhere between records, also at the end.
bool parse_vec(const char *text, size_t size, VecLines *lines, std::string *error);
// One object of open lines in the plane y = 0; points at exactly the same
// position share a vertex, new vertices go to the front of the list.
QBObject *build_vec(const VecLines &lines);

#endif
