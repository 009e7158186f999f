// Reading a whole file into memory.
#include "fileio/io/file_bytes.h"

#include <sys/stat.h>

#include <cstdio>

std::vector<unsigned char> read_file_bytes(const char *file_name) {
  std::vector<unsigned char> bytes;
  read_whole_file(file_name, &bytes);
  return bytes;
}

bool read_whole_file(const char *file_name, std::vector<unsigned char> *bytes) {
  bytes->clear();
  FILE *f = std::fopen(file_name, "rb");
  if (!f) return false;
  // A regular file is read straight into one buffer of its size; the rest
  // (a file that grew, or one of unknown size) in chunks.
  struct stat st;
  if (fstat(fileno(f), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    bytes->resize((size_t)st.st_size);
    bytes->resize(std::fread(bytes->data(), 1, bytes->size(), f));
  }
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}
