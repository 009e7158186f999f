// A file's bytes in memory for reading: mapped when it is a regular file,
// read otherwise (pipes, devices); the bytes stay valid while the object
// lives.
#ifndef QUIB_FILEIO_MAPPED_FILE_H
#define QUIB_FILEIO_MAPPED_FILE_H

#include <cstddef>
#include <vector>

class MappedFile {
 public:
  MappedFile() = default;
  ~MappedFile();
  MappedFile(const MappedFile &) = delete;
  MappedFile &operator=(const MappedFile &) = delete;

  // False when the file cannot be opened or read (or is a folder).
  bool open(const char *name);
  const char *data() const { return data_; }
  size_t size() const { return size_; }
  // The pages of [begin, end) are not needed any more (they may be dropped
  // from memory; reading them again reads the file again).
  void done_with(size_t begin, size_t end);

 private:
  const char *data_ = "";
  size_t size_ = 0;
  bool mapped_ = false;
  std::vector<char> copy_;
};

#endif
