// Whole files read into memory, for the decoders that work on bytes.
#ifndef QUIB_FILEIO_FILE_BYTES_H
#define QUIB_FILEIO_FILE_BYTES_H

#include <vector>

/* The file's bytes; empty when it cannot be opened. */
std::vector<unsigned char> read_file_bytes(const char *file_name);
/* The file's bytes into `bytes`; false when it cannot be opened or a read
 * fails (an empty file is read: true, no bytes). */
bool read_whole_file(const char *file_name, std::vector<unsigned char> *bytes);

#endif
