// Reading the model files' bytes as lines, words and numbers.
#include "fileio/io/text_input.h"

#include <charconv>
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
  const char *p = word;
  while (*p == ' ' || *p == '\t') p++;
  if (*p == '+') p++;
  auto r = std::from_chars(p, p + std::strlen(p), *out);
  if (r.ec == std::errc::invalid_argument) {
    *out = 0;
    return true;
  }
  return r.ec == std::errc();
}

bool parse_c_int(const char *word, long *out) {
  const char *p = word;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int base = 10;
  if (p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
    base = 16;
    p += 2;
  } else if (p[0] == '0' && p[1]) {
    base = 8;
    p++;
  }
  const char *end = p + std::strlen(p);
  if (p == end) return false;
  unsigned long v;
  auto r = std::from_chars(p, end, v, base);
  if (r.ec != std::errc() || r.ptr != end || v > 0x7fffffffUL) return false;
  *out = negative ? -(long)v : (long)v;
  return true;
}

int parse_numbers(const char *p, const char *end, float *out, int max) {
  int n = 0;
  for (;;) {
    while (p < end && (*p == ' ' || *p == '\t')) p++;
    if (n >= max || p >= end || !*p) return n;
    const char *w = p;
    while (p < end && *p && *p != ' ' && *p != '\t') p++;
    const char *q = *w == '+' ? w + 1 : w;
    auto r = std::from_chars(q, p, out[n]);
    if (r.ec != std::errc() || r.ptr != p || q == p) return n;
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
