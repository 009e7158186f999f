// Input of the model readers: a file read through one buffer as lines, as
// words or as raw characters, with the line count and the bytes left, and
// numbers parsed in the "C" notation whatever the locale.
#ifndef QUIB_FILEIO_TEXT_INPUT_H
#define QUIB_FILEIO_TEXT_INPUT_H

#include <cstdio>
#include <string>
#include <vector>

// A fault that makes the whole file unreadable: where it is and what it is.
struct ModelFileError {
  int line;
  std::string what;
};

class TextInput {
 public:
  TextInput() = default;
  ~TextInput();
  TextInput(const TextInput &) = delete;
  TextInput &operator=(const TextInput &) = delete;

  bool open(const char *name);
  // Next line without its line end (LF, CR LF), zero-terminated and
  // writable until the next read; null at the end of the file. Counts it.
  char *next_line();
  // Next character, or -1 at the end of the file (line ends are counted).
  int get();
  // Next character without taking it, or -1.
  int peek();
  // Skips blanks, tabs and line ends.
  void skip_space();
  // Next blank-separated word (skipping white space); empty at the end.
  std::string word();
  // The rest of the current line (the line end is taken, not returned).
  std::string rest_of_line();

  int line() const { return line_no; }
  long size() const { return file_size; }
  long position() const { return consumed + (long)pos; }
  long remaining() const { return file_size - position(); }
  // Throws a ModelFileError at the current line.
  [[noreturn]] void fail(const std::string &what) const;
  // Throws unless `count` items of at least `min_bytes` each fit in what is
  // left of the file; `what` names the count in the message.
  void check_count(long count, long min_bytes, const char *what) const;

 private:
  bool fill();
  FILE *file = nullptr;
  std::vector<char> buf;
  size_t pos = 0, end = 0;
  long consumed = 0;  // bytes dropped from the front of the buffer
  long file_size = 0;
  int line_no = 0;
  bool eof = false;
};

// Parses a whole word as a number; false when it is not one (or overflows).
bool parse_float(const char *word, float *out);
bool parse_int(const char *word, long *out);
// The leading decimal integer of a word, as the C library's atoi reads it
// ("12abc" is 12, a word without digits 0); false on overflow.
bool parse_leading_int(const char *word, long *out);
// An integer in C notation: "0x" hexadecimal, leading 0 octal, else decimal.
bool parse_c_int(const char *word, long *out);

#endif
