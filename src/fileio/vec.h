// Vector files (".vec", ".r2v"): records of two-dimensional polylines.
#ifndef QUIB_FILEIO_VEC_H
#define QUIB_FILEIO_VEC_H

#include <stddef.h>

#include <string>
#include <vector>

#include "quib/exchange_files.h"

// One polyline: x and z of each point, in order.
struct VecRecord {
  std::vector<float> xz;
};

// Parses the records. False with `error` (what and in which record) when
// a count or a coordinate cannot be read; comments ('#' to the line end)
// and blank lines may stand anywhere between records, also at the end.
bool parse_vec(const char *text, size_t size, std::vector<VecRecord> *records, std::string *error);
// One object of open lines in the plane y = 0; points at exactly the same
// position share a vertex, new vertices go to the front of the list.
QBObject *build_vec(const std::vector<VecRecord> &records);

#endif
