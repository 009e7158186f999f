// Heap texts shared with plug-ins, and the unique-name helper.
#include <cstdio>
#include <cstring>
#include <string>

#include "quib/list.h"

char *string_copy(const char *text) {
  if (!text) return nullptr;
  size_t n = std::strlen(text);
  char *s = (char *)myalloc((int)n + 1);
  if (s) std::memcpy(s, text, n + 1);
  return s;
}

// The joined text is complete before the old one is freed, so text may point into *string.
// Pointers to the old text are dead afterwards.
char *string_append_string(char **string, const char *text) {
  if (!text) text = "";
  if (!*string) return *string = string_copy(text);
  size_t a = std::strlen(*string), b = std::strlen(text);
  char *s = (char *)myalloc((int)(a + b + 1));
  std::memcpy(s, *string, a);
  std::memcpy(s + a, text, b + 1);
  myfree(*string);
  return *string = s;
}

// Frees the old text first, so text must not point into it. A null text leaves *string null.
char *string_set_value(char **string, const char *text) {
  if (*string) myfree(*string);
  *string = text ? string_copy(text) : nullptr;
  return *string;
}

// Returns a pointer into text, dot included, not a copy: "model.obj" gives ".obj".
char *string_get_suffix(const char *text) {
  if (!text || std::strlen(text) < 2) return nullptr;
  return (char *)std::strrchr(text, '.');
}

char *qb_backslash_string(char *text) {
  for (char *p = text; p && *p; p++)
    if (*p == '/') *p = '\\';
  return text;
}

char *qb_unbackslash_string(char *text) {
  for (char *p = text; p && *p; p++)
    if (*p == '\\') *p = '/';
  return text;
}

char *qb_remove_whitespace_string(char *text) {
  for (char *p = text; p && *p; p++)
    if (*p == ' ') *p = '_';
  return text;
}

// The array ends at a null in a name position; a null second half counts as empty. The pair
// "Text", "*.txt" becomes "{ { Text} { *.txt} } ".
char *qb_filter_array_to_string(const char **pairs) {
  if (!pairs || !pairs[0]) return nullptr;
  std::string s;
  for (int i = 0; pairs[i]; i += 2) {
    s += "{ { ";
    s += pairs[i];
    s += "} { ";
    s += pairs[i + 1] ? pairs[i + 1] : "";
    s += "} } ";
  }
  return string_copy(s.c_str());
}

// The result lives in a static buffer that the next call overwrites. With "Cube" and "Cube1" taken
// and start 1, the answer is "Cube2".
char *qb_list_get_unique_object_name(const char *base, int start, listitem *names) {
  static char buffer[256];
  std::snprintf(buffer, sizeof buffer, "%s", base);
  if (list_index_string(names, buffer) < 0) return buffer;
  for (int n = start;; n++) {
    std::snprintf(buffer, sizeof buffer, "%s%d", base, n);
    if (list_index_string(names, buffer) < 0) return buffer;
  }
}
