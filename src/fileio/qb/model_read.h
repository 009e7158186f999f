// Reading model files from bytes in memory (the file readers map the file;
// the fuzz targets pass their input). Each returns the new tree or null, as
// readfile_qb2 and readfile_qb_old2 do; the options can keep a read quiet
// and keep it away from the palette and the texture table.
#ifndef QUIB_FILEIO_MODEL_READ_H
#define QUIB_FILEIO_MODEL_READ_H

#include <cstddef>

#include "fileio/qb/qb_read_common.h"

class QBObject;

// A model file of any version (below 11 the old layout).
QBObject *read_model_bytes(const char *data, size_t size, const char *file_name, const ModelReadOptions &options);
// A model file of the old layout (versions 0 to 10).
QBObject *read_old_model_bytes(const char *data, size_t size, const char *file_name,
                               const ModelReadOptions &options);

#endif
