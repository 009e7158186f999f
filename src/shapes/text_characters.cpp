// Splitting a text into characters: strict UTF-8 (no overlong forms, no
// surrogates, nothing above U+10FFFF), else bytes.
#include "shapes/text_characters.h"

#include <cstring>

namespace {

// The length of the UTF-8 sequence at s (of n bytes left) and its code
// point, or 0 when it is not a valid sequence.
int decode(const unsigned char *s, size_t n, unsigned *code) {
  const unsigned c = s[0];
  int length;
  unsigned value, least;
  if (c < 0x80) {
    *code = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    length = 2, value = c & 0x1F, least = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3, value = c & 0x0F, least = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4, value = c & 0x07, least = 0x10000;
  } else {
    return 0;
  }
  if (n < (size_t)length) return 0;
  for (int i = 1; i < length; i++) {
    if ((s[i] & 0xC0) != 0x80) return 0;
    value = (value << 6) | (s[i] & 0x3F);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  *code = value;
  return length;
}

}  // namespace

std::vector<TextCharacter> text_characters(const char *text) {
  std::vector<TextCharacter> out;
  if (!text) return out;
  const unsigned char *s = reinterpret_cast<const unsigned char *>(text);
  const size_t n = std::strlen(text);
  for (size_t i = 0; i < n;) {
    unsigned code;
    const int length = decode(s + i, n - i, &code);
    if (!length) {
      // Not UTF-8: the whole text byte by byte.
      out.clear();
      for (size_t k = 0; k < n; k++) out.push_back({s[k], std::string(1, (char)s[k])});
      return out;
    }
    out.push_back({code, std::string(text + i, (size_t)length)});
    i += (size_t)length;
  }
  return out;
}
