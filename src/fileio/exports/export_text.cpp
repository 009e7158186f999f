// Locale-independent number texts for the exchange-format writers.
#include "fileio/exports/export_text.h"

#include <charconv>

// Formats numbers with std::to_chars, which ignores the locale, so the decimal sign stays a point.
const char *const kQuibWebAddress = "https://quib.example.org/";

void append_fixed(std::string *out, double value, int digits) {
  // The largest double has 309 digits before the point; with sign and point, up to 89 decimals
  // fit.
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, digits);
  out->append(buf, (size_t)(r.ptr - buf));
}

std::string format_fixed(double value, int digits) {
  std::string s;
  append_fixed(&s, value, digits);
  return s;
}
