// Whole files read into memory, for the decoders that work on bytes.
#ifndef QUIB_FILEIO_FILE_BYTES_H
#define QUIB_FILEIO_FILE_BYTES_H

#include <vector>

/* The file's bytes; empty when it cannot be opened. */
std::vector<unsigned char> read_file_bytes(const char *file_name);

#endif
