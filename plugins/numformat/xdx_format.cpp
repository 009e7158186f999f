/*
 * Turns floats into short text, either in general notation with six significant digits or in plain
 * decimals without an exponent. xdx_format_float_to takes the notation from its caller;
 * xdx_format_float uses the one last set by xdx_set_number_format. The latter answers from twenty
 * buffers used in turn, so its text holds only until the twentieth call after it.
 */
#include "xdx_format.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

int general(char *out, float value) {
  auto r = std::to_chars(out, out + XDX_NUMBER_MAX - 1, (double)value, std::chars_format::general, 6);
  *r.ptr = 0;
  return (int)(r.ptr - out);
}

int fixed_notation(char *out, float value, int places) {
  // "% .5e": sign, six digits and the decimal exponent, correctly rounded.
  char e[32];
  auto r = std::to_chars(e, e + sizeof e - 1, (double)value, std::chars_format::scientific, 5);
  *r.ptr = 0;
  const char *q = e;
  bool negative = *q == '-';
  if (negative) q++;
  char digits[6] = {q[0], q[2], q[3], q[4], q[5], q[6]};
  int exponent = std::atoi(q + 8);
  int limit = places > 0 ? places : 9999;

  char *p = out;
  if (negative) *p++ = '-';
  if (exponent < -limit) {
    std::memcpy(p, "0.0", 3);
    p += 3;
  } else if (exponent < 0) {
    *p++ = '0';
    *p++ = '.';
    int zeros = -exponent - 1;
    p = std::fill_n(p, zeros, '0');
    // Surplus digits are cut, not rounded: 0.126 with 2 places gives "0.12".
    int n = std::min(6, limit - zeros);
    p = std::copy_n(digits, n, p);
  } else {
    // 1234.5 has digits 123450 and exponent 3: four go before the point, "50" after it, and
    // trimming leaves "1234.5".
    int whole = std::min(exponent + 1, 6);
    p = std::copy_n(digits, whole, p);
    if (exponent + 1 > 6) p = std::fill_n(p, exponent + 1 - 6, '0');  // at most 33 for a float
    *p++ = '.';
    if (exponent < 5)
      p = std::copy_n(digits + whole, std::min(5 - exponent, limit), p);
    else
      *p++ = '0';
  }
  // Trailing zeros go; one stays right after the point.
  while (p - out >= 2 && p[-1] == '0' && p[-2] != '.') p--;
  *p = 0;
  return (int)(p - out);
}

char ring[20][XDX_NUMBER_MAX];
int ring_next = 0;
int current_fixed = 1, current_places = 6;

}  // namespace

int xdx_format_float_to(char *out, float value, int fixed, int places) {
  int n = (fixed && std::isfinite(value)) ? fixed_notation(out, value, places) : general(out, value);
  // A small negative value can lose all its digits, as -0.001 does with 2 places; the sign then
  // goes too.
  if (std::strcmp(out, "-0.0") == 0) n = (int)(std::strcpy(out, "0.0"), 3);
  return n;
}

void xdx_set_number_format(int fixed, int places) {
  current_fixed = fixed;
  current_places = places;
}

const char *xdx_format_float(float value) {
  char *out = ring[ring_next];
  ring_next = (ring_next + 1) % 20;
  xdx_format_float_to(out, value, current_fixed, current_places);
  return out;
}
