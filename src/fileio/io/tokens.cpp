// Splitting a line into blank-separated, optionally quoted tokens.
#include "quib/tokens.h"

static bool is_separator(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

int qb_get_tokens(char *line, int *count, char **tokens, int max) {
  int n = 0;
  char *p = line;
  for (;;) {
    while (*p && is_separator(*p)) p++;
    if (!*p) break;
    if (n == max) {
      *count = max;
      return -1;
    }
    if (*p == '"') {
      // Quoted: unescape in place, writing behind the reading position.
      char *start = ++p, *out = p;
      while (*p && *p != '"') {
        if (*p == '\\' && p[1]) p++;
        *out++ = *p++;
      }
      bool closed = *p == '"';
      if (closed) p++;
      *out = '\0';  // never past the closing quote, so the rest stays intact
      tokens[n++] = start;
      if (!closed) break;
    } else {
      tokens[n++] = p;
      while (*p && !is_separator(*p)) p++;
      if (*p) *p++ = '\0';
    }
  }
  *count = n;
  return n;
}
