#include "fixed_format.h"

#include <charconv>
#include <cmath>

void append_fixed6(std::string &out, double value, bool sign) {
  char b[400];  // room for the largest double in fixed notation
  auto r = std::to_chars(b, b + sizeof b, value, std::chars_format::fixed, 6);
  if (std::isnan(value)) r = std::to_chars(b, b + sizeof b, value);  // "nan" or "-nan"
  if (sign && b[0] != '-') out.push_back('+');
  out.append(b, r.ptr - b);
}
