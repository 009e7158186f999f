// printf-style formatting into a std::string, for the readers' message lines.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

// Formats `format` with `args` (left usable by the caller) into a string.
inline std::string text_vformat(const char *format, va_list args) {
  va_list copy;
  va_copy(copy, args);
  int n = std::vsnprintf(nullptr, 0, format, copy);
  va_end(copy);
  std::string text(n > 0 ? (size_t)n : 0, '\0');
  if (n > 0) std::vsnprintf(&text[0], (size_t)n + 1, format, args);
  return text;
}
