// Buffered reading of the model files.
#include "fileio/text_input.h"

#include <sys/stat.h>

#include <charconv>
#include <cstring>

// Reads a file through one growing buffer and parses the numbers found in it. The unread bytes lie
// between `pos` and `end`, and `consumed` counts those already dropped in front, which together
// give the position in the file. Line, word and character reads share this state and the line
// count, so they can be mixed freely. A read that runs out calls fill, which may move the buffer;
// a line returned by next_line is therefore good only until the next read.
static const size_t chunk = 1 << 18;

TextInput::~TextInput() {
  if (file) std::fclose(file);
}

bool TextInput::open(const char *name) {
  file = std::fopen(name, "rb");
  if (!file) return false;
  struct stat st;
  // Pipes, devices and folders are refused: remaining and check_count need a true file size.
  if (fstat(fileno(file), &st) != 0 || !S_ISREG(st.st_mode)) {
    std::fclose(file);
    file = nullptr;
    return false;
  }
  file_size = (long)st.st_size;
  // The extra byte leaves room for the zero next_line puts behind a last line that has no line
  // end.
  buf.resize(chunk + 1);
  return true;
}

// Moves the unread bytes to the front and reads more behind them; the
// buffer grows only for a line longer than it. False when nothing was added.
bool TextInput::fill() {
  if (eof || !file) return false;
  if (pos > 0) {
    std::memmove(buf.data(), buf.data() + pos, end - pos);
    consumed += (long)pos;
    end -= pos;
    pos = 0;
  }
  // With the unread bytes already at the front, a full buffer means one line fills it. Doubling
  // makes room, and the read below again leaves the last byte free.
  if (end + 1 >= buf.size()) buf.resize(buf.size() * 2);
  size_t got = std::fread(buf.data() + end, 1, buf.size() - 1 - end, file);
  if (got == 0) {
    eof = true;
    return false;
  }
  end += got;
  return true;
}

char *TextInput::next_line() {
  size_t scan = pos;
  for (;;) {
    char *nl = (char *)std::memchr(buf.data() + scan, '\n', end - scan);
    if (nl) {
      char *start = buf.data() + pos;
      *nl = '\0';
      if (nl > start && nl[-1] == '\r') nl[-1] = '\0';
      pos = (size_t)(nl - buf.data()) + 1;
      line_no++;
      return start;
    }
    // These bytes hold no line end, so the search goes on behind them and a long line is not
    // scanned again from its start.
    size_t had = end - pos;
    if (!fill()) break;
    scan = had;  // fill moved the unread bytes to the front
  }
  // A file that ends in a line end gives no extra empty line here.
  if (pos >= end) return nullptr;
  char *start = buf.data() + pos;
  buf[end] = '\0';
  if (end > pos && buf[end - 1] == '\r') buf[end - 1] = '\0';
  pos = end;
  line_no++;
  return start;
}

int TextInput::peek() {
  if (pos >= end && !fill()) return -1;
  // The cast keeps a byte of 0xFF apart from the -1 that means the end.
  return (unsigned char)buf[pos];
}

int TextInput::get() {
  int c = peek();
  if (c < 0) return -1;
  pos++;
  if (c == '\n') line_no++;
  return c;
}

void TextInput::skip_space() {
  for (int c = peek(); c == ' ' || c == '\t' || c == '\r' || c == '\n'; c = peek()) get();
}

std::string TextInput::word() {
  skip_space();
  std::string w;
  // The blank or line end after the word stays unread, so the line count still names the word's
  // line and rest_of_line stops where it should.
  for (int c = peek(); c >= 0 && c != ' ' && c != '\t' && c != '\r' && c != '\n'; c = peek())
    w.push_back((char)get());
  return w;
}

std::string TextInput::rest_of_line() {
  std::string s;
  for (int c = get(); c >= 0 && c != '\n'; c = get()) s.push_back((char)c);
  if (!s.empty() && s.back() == '\r') s.pop_back();
  return s;
}

void TextInput::fail(const std::string &what) const { throw ModelFileError{line_no, what}; }

// `min_bytes` must not be 0. Example: with 9 bytes left, "1 2 3 4 5" holds five items of 2 bytes,
// as (9 + 1) / 2 = 5; a count of 6 is refused.
void TextInput::check_count(long count, long min_bytes, const char *what) const {
  if (count < 0) fail(std::string(what) + " " + std::to_string(count) + " is negative");
  // Every item takes at least min_bytes; the last may lack its line end.
  if (count > 0x7fffffffL || count > (remaining() + 1) / min_bytes)
    fail(std::string(what) + " " + std::to_string(count) +
         " is more than the rest of the file can hold");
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
  // No digits counts as success with 0; only overflow is a failure, and then `out` is not written.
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
    // A lone "0" is not octal but falls through to decimal. "0x1F" gives 31, "010" gives 8, and
    // "08" fails because 8 is no octal digit.
    p += 2;
  } else if (p[0] == '0' && p[1]) {
    base = 8;
    p++;
  }
  const char *end = p + std::strlen(p);
  if (p == end) return false;
  unsigned long v;
  auto r = std::from_chars(p, end, v, base);
  // The digits are parsed without a sign and limited to 2147483647, so the negation below cannot
  // overflow; "-2147483648" is refused. A second sign, as in "--5", fails too.
  if (r.ec != std::errc() || r.ptr != end || v > 0x7fffffffUL) return false;
  *out = negative ? -(long)v : (long)v;
  return true;
}
