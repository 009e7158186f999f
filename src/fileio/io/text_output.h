// Buffered text output of the model writers: numbers in the "C" notation
// whatever the locale, and a save that replaces the target only when the
// whole file was written.
#ifndef QUIB_FILEIO_TEXT_OUTPUT_H
#define QUIB_FILEIO_TEXT_OUTPUT_H

#include <cstdio>
#include <string>

#include "fileio/io/safe_save.h"

// A file written through the save path (fileio/safe_save.h): beside its
// target and renamed over it by commit(). Destroying an uncommitted output
// removes the partial file, so a failed save never touches an earlier file
// of that name.
class SafeOutput {
 public:
  SafeOutput() = default;
  ~SafeOutput();
  SafeOutput(const SafeOutput &) = delete;
  SafeOutput &operator=(const SafeOutput &) = delete;

  // Creates the temporary file; false when the target may not be replaced
  // or the folder cannot take it (error() says why).
  bool open(const char *target);
  // Appending never fails by itself; a failed flush is remembered and
  // reported by ok() and commit().
  void text(const char *s);
  void text(const std::string &s) { append(s.data(), s.size()); }
  void ch(char c);
  void append(const char *data, size_t size);
  // "%g" (six significant digits) and "%f".
  void g(float value);
  void f6(double value);
  void integer(long value);
  // "0x" and upper-case hexadecimal digits.
  void hex(unsigned value);
  // The text between double quotes, backslash and double quote escaped.
  void quoted(const char *s);
  void endl() { ch('\n'); }
  // Three numbers "%g" separated by blanks.
  void g3(float x, float y, float z) {
    g(x);
    ch(' ');
    g(y);
    ch(' ');
    g(z);
  }
  // printf's directives %g, %f, %d, %s and %% with the "C" notation
  // whatever the locale (%g and %f take doubles, as floats reach printf).
  void format(const char *fmt, ...);
  bool ok() const { return save.stream() && !save.failed() && !std::ferror(save.stream()); }
  // Flushes, syncs and renames over the target; false on any failure (the
  // target is then untouched).
  bool commit();
  // The two halves of commit(), for a save of several files that replaces
  // none of them unless all were written: finish() writes the rest, syncs
  // and closes the temporary file, rename_over() then replaces the target.
  bool finish();
  bool rename_over();
  // The open FILE (flushed first), for callers that write through stdio.
  FILE *stream();
  // Why open() or commit() failed, for the message ("" when they did not).
  const char *error() const { return save.error().c_str(); }
  // Whether open() found a file of that name, which a failed save keeps.
  bool replaces_file() const { return save.replaces_file(); }

 private:
  void flush();
  SafeSave save;
  std::string buffer;
};

// "%g" of a float as printf gives it in the "C" locale, into `out` (at least
// 32 characters); returns the length.
int format_g(char *out, float value);

#endif
