/*
 * Reads blank-separated numbers with from_chars, which ignores the locale, through one template
 * for both types.
 */
#include "msh_numbers.h"

#include <cctype>
#include <charconv>
#include <cstring>

namespace {

const char *skip_space(const char *p) {
  while (*p && std::isspace((unsigned char)*p)) p++;
  return p;
}

// from_chars takes no leading '+', which scanf accepts.
const char *skip_plus(const char *p) { return (p[0] == '+' && p[1] != '-' && p[1] != '+') ? p + 1 : p; }

template <typename T>
int scan(const char *text, T *out, int max) {
  const char *p = text;
  const char *end = text + std::strlen(text);
  int n = 0;
  while (n < max) {
    p = skip_plus(skip_space(p));
    T value{};
    auto [next, error] = std::from_chars(p, end, value);
    // A malformed or out-of-range number ends the scan and leaves its slot and the later ones
    // untouched, so callers can preset defaults: "1 x 3" returns 1.
    if (error != std::errc() || next == p) break;
    out[n++] = value;
    p = next;
  }
  return n;
}

}  // namespace

int msh_scan_floats(const char *text, float *out, int max) { return scan(text, out, max); }

int msh_scan_ints(const char *text, int *out, int max) { return scan(text, out, max); }
