// Reading the model files' bytes as lines, words and numbers.
#include "fileio/io/text_input.h"

#include <charconv>
#include <cstdint>
#include <cstring>

size_t line_at(const char *data, size_t size, size_t position, Line *line) {
  const char *b = data + position;
  const char *nl = (const char *)std::memchr(b, '\n', size - position);
  const char *e = nl ? nl : data + size;
  size_t next = nl ? (size_t)(nl - data) + 1 : size;
  if (e > b && e[-1] == '\r') e--;
  line->begin = b;
  line->end = e;
  return next;
}

size_t line_start_at_or_after(const char *data, size_t size, size_t position) {
  if (position == 0 || position >= size) return position < size ? position : size;
  if (data[position - 1] == '\n') return position;
  const char *nl = (const char *)std::memchr(data + position, '\n', size - position);
  return nl ? (size_t)(nl - data) + 1 : size;
}

bool TextInput::next(Line *line) {
  if (pos_ >= size_) return false;
  pos_ = line_at(data_, size_, pos_, line);
  line_++;
  return true;
}

char *TextInput::next_line() {
  Line l;
  if (!next(&l)) return nullptr;
  const char *nul = (const char *)std::memchr(l.begin, '\0', (size_t)(l.end - l.begin));
  copy_.assign(l.begin, nul ? nul : l.end);
  return &copy_[0];
}

int TextInput::get() {
  if (pos_ >= size_) return -1;
  int c = (unsigned char)data_[pos_++];
  if (c == '\n') line_++;
  return c;
}

void TextInput::skip_space() {
  for (int c = peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = peek()) get();
}

std::string TextInput::word() {
  skip_space();
  size_t b = pos_;
  while (pos_ < size_) {
    char c = data_[pos_];
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') break;
    pos_++;
  }
  return std::string(data_ + b, pos_ - b);
}

std::string TextInput::rest_of_line() {
  std::string s;
  for (int c = get(); c >= 0 && c != '\n'; c = get()) s.push_back((char)c);
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

void TextInput::fail(const std::string &what) const { throw ModelFileError{line_, what}; }

void TextInput::check_count(long count, long min_bytes, const char *what) const {
  if (count < 0) fail(std::string(what) + " " + std::to_string(count) + " is negative");
  // Every item takes at least min_bytes; the last may lack its line end.
  if (count > 0x7fffffffL || count > (remaining() + 1) / min_bytes)
    fail(std::string(what) + " " + std::to_string(count) + " is more than the rest of the file can hold");
}

bool parse_float(const char *word, float *out) {
  const char *end = word + std::strlen(word);
  const char *p = word;
  if (*p == '+') p++;  // from_chars takes no plus sign; scanf does
  auto r = std::from_chars(p, end, *out);
  return r.ec == std::errc() && r.ptr == end && p != end;
}

bool parse_int(const char *word, long *out) {
  const char *end = word + std::strlen(word);
  const char *p = word;
  if (*p == '+') p++;
  auto r = std::from_chars(p, end, *out);
  return r.ec == std::errc() && r.ptr == end && p != end;
}

bool parse_leading_int(const char *word, long *out) {
  while (*word == ' ' || *word == '\t') word++;
  return parse_leading_int(word, word + std::strlen(word), out);
}

bool parse_leading_int(const char *p, const char *end, long *out) {
  if (p < end && *p == '+') p++;
  auto r = std::from_chars(p, end, *out);
  if (r.ec == std::errc::invalid_argument) {
    *out = 0;
    return true;
  }
  return r.ec == std::errc();
}

bool parse_c_int(const char *word, long *out) { return parse_c_int(word, word + std::strlen(word), out); }

bool parse_c_int(const char *p, const char *end, long *out) {
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  int base = 10;
  if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (end - p >= 2 && p[0] == '0') {
    base = 8;
    p++;
  }
  if (p == end) return false;
  unsigned long v;
  auto r = std::from_chars(p, end, v, base);
  if (r.ec != std::errc() || r.ptr != end || v > 0x7fffffffUL) return false;
  *out = negative ? -(long)v : (long)v;
  return true;
}

namespace {

const float kPowersOfTen[] = {1e0f, 1e1f, 1e2f, 1e3f, 1e4f, 1e5f, 1e6f, 1e7f, 1e8f, 1e9f, 1e10f};

bool ends_word(char c) { return c == ' ' || c == '\t' || c == '\0'; }

// Reads a plain decimal ("-12.375") from p up to the first character that
// is not part of one. When the digits make a whole number of at most 2^24
// with at most ten of them after the point, the number is that whole float
// divided by an exact power of ten: one correctly rounded division, the very
// value from_chars gives. Returns where it stopped, or null when the number
// is not of that kind.
inline const char *quick_decimal(const char *p, const char *end, float *out) {
  bool negative = p < end && *p == '-';
  if (negative) p++;
  uint64_t whole = 0;
  int digits = 0, after_point = 0;
  bool point = false;
  for (; p < end; p++) {
    unsigned d = (unsigned)(unsigned char)*p - '0';
    if (d < 10) {
      if (++digits > 18) return nullptr;
      whole = whole * 10 + d;
      after_point += point;
    } else if (*p == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (digits == 0 || whole > (1u << 24) || after_point > 10) return nullptr;
  float v = (float)whole;
  if (after_point) v /= kPowersOfTen[after_point];
  *out = negative ? -v : v;
  return p;
}

}  // namespace

bool word_to_float(const char *begin, const char *end, float *out) {
  const char *p = quick_decimal(begin, end, out);
  if (p == end) return true;
  auto r = std::from_chars(begin, end, *out);
  return r.ec == std::errc() && r.ptr == end && begin != end;
}

int parse_numbers(const char *p, const char *end, float *out, int max) {
  int n = 0;
  for (;;) {
    while (p < end && (*p == ' ' || *p == '\t')) p++;
    if (n >= max || p >= end || !*p) return n;
    const char *q = *p == '+' ? p + 1 : p;
    // A plain decimal is read as the word is found; anything else, once the
    // word's end is known, by from_chars.
    const char *stop = quick_decimal(q, end, &out[n]);
    if (stop && (stop == end || ends_word(*stop))) {
      p = stop;
    } else {
      p = q;
      while (p < end && !ends_word(*p)) p++;
      auto r = std::from_chars(q, p, out[n]);
      if (r.ec != std::errc() || r.ptr != p || q == p) return n;
    }
    n++;
  }
}

float lenient_float(const char *word) {
  const char *p = word;
  if (*p == '+') p++;
  float value = 0;
  auto r = std::from_chars(p, p + std::strlen(p), value);
  return r.ec == std::errc() ? value : 0.0f;
}
