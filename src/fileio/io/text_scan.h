// Reading numbers and words from text in memory the way the C library's
// formatted input reads them ("%d", "%f", "%s": white space skipped first, a
// number taken from the longest prefix that is one), in the "C" notation
// whatever the locale, never past the end of the text.
#ifndef QUIB_FILEIO_TEXT_SCAN_H
#define QUIB_FILEIO_TEXT_SCAN_H

#include <stddef.h>

#include <charconv>
#include <string>

class TextScan {
 public:
  TextScan(const char *text, size_t size) : p_(text), end_(text + size) {}
  bool at_end() const { return p_ >= end_; }
  // The next character, or -1 at the end.
  int peek() const { return p_ < end_ ? (unsigned char)*p_ : -1; }
  void advance() {
    if (p_ < end_) p_++;
  }
  void skip_space() {
    while (p_ < end_ && is_space(*p_)) p_++;
  }
  // Past the next line end (or to the end of the text).
  void skip_line() {
    while (p_ < end_ && *p_ != '\n') p_++;
    if (p_ < end_) p_++;
  }
  // "%s": the next run of non-blank characters; empty at the end.
  std::string word() {
    skip_space();
    const char *start = p_;
    while (p_ < end_ && !is_space(*p_)) p_++;
    return std::string(start, (size_t)(p_ - start));
  }
  // "%f"; false (nothing taken) when no number starts here.
  bool number(float *out) {
    skip_space();
    const char *q = p_;
    if (q < end_ && *q == '+') q++;
    auto r = std::from_chars(q, end_, *out);
    if (r.ec == std::errc::result_out_of_range) {
      // Beyond a float: the C library gives infinity or zero, as a double
      // narrowed to float does.
      double wide = 0;
      std::from_chars(q, end_, wide);
      *out = (float)wide;
    } else if (r.ec != std::errc()) {
      return false;
    }
    p_ = r.ptr;
    return true;
  }
  // "%d"; false (nothing taken) when no integer starts here or it overflows.
  bool number(int *out) {
    skip_space();
    const char *q = p_;
    if (q < end_ && *q == '+' && q + 1 < end_ && *(q + 1) != '-') q++;
    auto r = std::from_chars(q, end_, *out);
    if (r.ec != std::errc()) return false;
    p_ = r.ptr;
    return true;
  }

 private:
  static bool is_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }
  const char *p_, *end_;
};

#endif
