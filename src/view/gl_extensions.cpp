// Whole-word lookup in the GL extension text.
#include "view/gl_extensions.h"

#include <cstring>

// Compares word by word between spaces, so "GL_ARB_sync" does not match "GL_ARB_sync2"; a null
// list or a null, empty or spaced name gives 0.
int gl_extension_listed(const char *extensions, const char *name) {
  if (!extensions || !name || !*name || std::strchr(name, ' ')) return 0;
  const size_t n = std::strlen(name);
  for (const char *p = extensions; *p;) {
    while (*p == ' ') p++;
    const char *end = p;
    while (*end && *end != ' ') end++;
    if ((size_t)(end - p) == n && std::strncmp(p, name, n) == 0) return 1;
    p = end;
  }
  return 0;
}
