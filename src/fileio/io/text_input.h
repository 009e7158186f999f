// Input of the model readers: a file's bytes in memory read as lines, as
// words or as raw characters, with the line count and the bytes left, and
// numbers parsed in the "C" notation whatever the locale.
//
// Lines end at LF; a CR before the LF (or at the end of the file) is not
// part of the line; a last line without LF is a line. A NUL byte ends a
// line's text for every parser here, as it ends a C string.
#ifndef QUIB_FILEIO_TEXT_INPUT_H
#define QUIB_FILEIO_TEXT_INPUT_H

#include <cstddef>
#include <string>

// A fault that makes the whole file unreadable: where it is and what it is.
struct ModelFileError {
  int line;
  std::string what;
};

// The text of one line, without its line end: [begin, end).
struct Line {
  const char *begin, *end;
};

class TextInput {
 public:
  TextInput(const char *data, size_t size) : data_(data), size_(size) {}

  // Next line, counted; false at the end of the bytes.
  bool next(Line *line);
  // Next line as a writable text (cut at a NUL byte) valid until the next
  // read; null at the end. Counts it.
  char *next_line();
  // Next character, or -1 at the end (line ends are counted).
  int get();
  // Next character without taking it, or -1.
  int peek() const { return pos_ < size_ ? (unsigned char)data_[pos_] : -1; }
  // Skips blanks, tabs and line ends.
  void skip_space();
  // Next word up to white space (skipping white space first); empty at the end.
  std::string word();
  // The rest of the current line (the line end is taken, not returned).
  std::string rest_of_line();

  int line() const { return line_; }
  long size() const { return (long)size_; }
  long position() const { return (long)pos_; }
  long remaining() const { return (long)(size_ - pos_); }
  const char *data() const { return data_; }
  // Moves to a position whose line count is known (after a part of the
  // bytes was read elsewhere).
  void seek(size_t position, int line) {
    pos_ = position;
    line_ = line;
  }
  // Throws a ModelFileError at the current line.
  [[noreturn]] void fail(const std::string &what) const;
  // Throws unless `count` items of at least `min_bytes` each fit in what is
  // left; `what` names the count in the message.
  void check_count(long count, long min_bytes, const char *what) const;

 private:
  const char *data_;
  size_t size_;
  size_t pos_ = 0;
  int line_ = 0;
  std::string copy_;
};

// Where the first line that starts at or after `position` starts (the
// position itself when a line starts there).
size_t line_start_at_or_after(const char *data, size_t size, size_t position);
// Reads the line starting at `position` into `line`; returns where the next
// one starts.
size_t line_at(const char *data, size_t size, size_t position, Line *line);

// Parses a whole word as a number; false when it is not one (or overflows).
bool parse_float(const char *word, float *out);
bool parse_int(const char *word, long *out);
// The leading decimal integer of a word, as the C library's atoi reads it
// ("12abc" is 12, a word without digits 0); false on overflow.
bool parse_leading_int(const char *word, long *out);
// The same for the text [begin, end) (no blanks skipped).
bool parse_leading_int(const char *begin, const char *end, long *out);
// An integer in C notation: "0x" hexadecimal, leading 0 octal, else decimal.
bool parse_c_int(const char *word, long *out);
bool parse_c_int(const char *begin, const char *end, long *out);
// The whole of [begin, end) as a number, as std::from_chars reads it (no
// leading plus sign); false when it is not one or is out of range.
bool word_to_float(const char *begin, const char *end, float *out);
// Up to `max` numbers from the blank-separated words of [begin, end)
// (stopping at the first word that is not a number, or at a NUL byte);
// returns how many.
int parse_numbers(const char *begin, const char *end, float *out, int max);
inline int parse_numbers(const char *text, float *out, int max) {
  const char *end = text;
  while (*end) end++;
  return parse_numbers(text, end, out, max);
}
// A word as a float the way the C library's atof reads it: the leading
// number, 0 when there is none.
float lenient_float(const char *word);

#endif
