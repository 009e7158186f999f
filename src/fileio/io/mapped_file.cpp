// Mapping model files for reading.
#include "fileio/io/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

// Maps a non-empty regular file read-only, or reads into a buffer what cannot be mapped; both
// leave the same pointer and size, and only a mapping is unmapped or has pages dropped.
MappedFile::~MappedFile() {
  if (mapped_) munmap((void *)data_, size_);
}

bool MappedFile::open(const char *name) {
  int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  // mmap refuses a zero length, so an empty file takes the read loop below.
  if (S_ISREG(st.st_mode) && st.st_size > 0) {
    void *p = mmap(nullptr, (size_t)st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (p != MAP_FAILED) {
      madvise(p, (size_t)st.st_size, MADV_WILLNEED);
      data_ = (const char *)p;
      size_ = (size_t)st.st_size;
      mapped_ = true;
      ::close(fd);
      // The mapping outlives its closed descriptor.
      return true;
    }
  }
  // Not mappable: read it.
  char chunk[65536];
  ssize_t n;
  while ((n = ::read(fd, chunk, sizeof chunk)) > 0) copy_.insert(copy_.end(), chunk, chunk + n);
  ::close(fd);
  if (n < 0) return false;
  data_ = copy_.empty() ? "" : copy_.data();
  size_ = copy_.size();
  return true;
}

void MappedFile::done_with(size_t begin, size_t end) {
  if (!mapped_) return;
  long page = sysconf(_SC_PAGESIZE);
  // Begin rounds up and end down, sparing pages shared with bytes outside the range: with
  // 4096-byte pages, 5000 to 13000 drops 8192 to 12288.
  size_t b = (begin + (size_t)page - 1) / (size_t)page * (size_t)page;
  size_t e = end / (size_t)page * (size_t)page;
  if (e > b) madvise((char *)data_ + b, e - b, MADV_DONTNEED);
}
