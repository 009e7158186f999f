// The console lines a reader prints about the file it reads (faults it
// skips, chunks it ignores, debug traces), through one object that a caller
// can silence: the fuzz targets read thousands of files a second.
#ifndef QUIB_FILEIO_READ_NOTES_H
#define QUIB_FILEIO_READ_NOTES_H

#include <cstdarg>
#include <cstdio>

class ReadNotes {
 public:
  explicit ReadNotes(bool quiet = false) : quiet_(quiet) {}
  bool quiet() const { return quiet_; }
  // A line on standard output.
  void out(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    if (quiet_) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
  }
  // A line on the error stream.
  void err(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    if (quiet_) return;
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
  }

 private:
  bool quiet_;
};

#endif
