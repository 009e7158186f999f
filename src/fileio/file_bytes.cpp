// Reading a whole file into memory.
#include "fileio/file_bytes.h"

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
  // The whole file in one read when its size is known; whatever follows
  // (a file that grew, a pipe) is appended as it comes.
  long size = std::fseek(f, 0, SEEK_END) == 0 ? std::ftell(f) : -1;
  std::rewind(f);
  if (size > 0) {
    bytes->resize((size_t)size);
    bytes->resize(std::fread(bytes->data(), 1, (size_t)size, f));
  }
  unsigned char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) bytes->insert(bytes->end(), chunk, chunk + n);
  bool ok = !std::ferror(f);
  std::fclose(f);
  return ok;
}
