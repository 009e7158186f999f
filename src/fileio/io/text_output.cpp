// Buffered, locale-independent text output written beside its target.
#include "fileio/io/text_output.h"

#include <charconv>
#include <cstdarg>
#include <cstdlib>
#include <cstring>

// Text gathers in one memory buffer and goes to the temporary file's stream in blocks of about 1
// MiB. The number writers convert with to_chars into a local array and pass the result to
// append(), so the locale plays no part. Write errors are not returned where they occur: they stay
// on the stream, where ok() and commit() find them. Callers open first, append, then call
// commit(), or finish() followed by rename_over().
static const size_t flush_size = 1 << 20;

int format_g(char *out, float value) {
  // to_chars with the general format and a precision is printf's "%.6g" in
  // the "C" locale, whatever locale the interface has set.
  auto r = std::to_chars(out, out + 31, value, std::chars_format::general, 6);
  *r.ptr = '\0';
  return (int)(r.ptr - out);
}

SafeOutput::~SafeOutput() = default;

bool SafeOutput::open(const char *target) {
  // Text left from an earlier use must not reach the new file.
  buffer.clear();
  if (!save.open(target)) return false;
  buffer.reserve(flush_size + 4096);
  return true;
}

void SafeOutput::flush() {
  // After an error the text is dropped, not kept, so the buffer stays bounded while a writer
  // carries on.
  if (!buffer.empty() && ok()) std::fwrite(buffer.data(), 1, buffer.size(), save.stream());
  buffer.clear();
}

void SafeOutput::append(const char *data, size_t size) {
  buffer.append(data, size);
  if (buffer.size() >= flush_size) flush();
}

void SafeOutput::text(const char *s) { append(s, std::strlen(s)); }

void SafeOutput::ch(char c) {
  buffer.push_back(c);
  if (buffer.size() >= flush_size) flush();
}

void SafeOutput::g(float value) {
  char tmp[32];
  append(tmp, (size_t)format_g(tmp, value));
}

void SafeOutput::f6(double value) {
  // The largest double has 309 digits before the point; with sign, point and six decimals that is
  // 317 characters.
  char tmp[400];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, value, std::chars_format::fixed, 6);
  append(tmp, (size_t)(r.ptr - tmp));
}

void SafeOutput::integer(long value) {
  char tmp[24];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, value);
  append(tmp, (size_t)(r.ptr - tmp));
}

void SafeOutput::hex(unsigned value) {
  char tmp[16];
  auto r = std::to_chars(tmp, tmp + sizeof tmp, value, 16);
  text("0x");
  // to_chars gives lower-case digits and no prefix: 255 comes as "ff" and is written "0xFF".
  for (char *p = tmp; p < r.ptr; p++)
    if (*p >= 'a' && *p <= 'f') *p = (char)(*p - 'a' + 'A');
  append(tmp, (size_t)(r.ptr - tmp));
}

void SafeOutput::quoted(const char *s) {
  ch('"');
  for (const char *p = s ? s : ""; *p; p++) {
    if (*p == '\\' || *p == '"') ch('\\');
    ch(*p);
  }
  ch('"');
}

FILE *SafeOutput::stream() {
  // Buffered text goes first, so what the caller then writes directly lands after it.
  flush();
  return save.stream();
}

bool SafeOutput::commit() {
  flush();
  return save.commit();
}

bool SafeOutput::finish() {
  flush();
  return save.finish();
}

bool SafeOutput::rename_over() { return save.rename_over(); }

void SafeOutput::format(const char *fmt, ...) {
  va_list args;
  va_start(args, fmt);
  const char *run = fmt;
  for (const char *p = fmt; *p; p++) {
    if (*p != '%') continue;
    append(run, (size_t)(p - run));
    char tmp[400];
    switch (*++p) {
      case 'g': {
        auto r = std::to_chars(tmp, tmp + sizeof tmp, va_arg(args, double), std::chars_format::general, 6);
        append(tmp, (size_t)(r.ptr - tmp));
        break;
      }
      case 'f':
        f6(va_arg(args, double));
        break;
      case 'd':
        integer(va_arg(args, int));
        break;
      case 's': {
        const char *s = va_arg(args, const char *);
        text(s ? s : "");
        break;
      }
      case '%':
        ch('%');
        break;
      // Widths and length modifiers end here too: "%5d" comes out as "%5d" and takes no argument.
      default:  // not one of ours: written as it stands
        ch('%');
        // A lone % at the end: returning here keeps the loop from stepping past the terminator.
        if (!*p) {
          va_end(args);
          return;
        }
        ch(*p);
    }
    run = p + 1;
  }
  append(run, std::strlen(run));
  va_end(args);
}
