// Reading the GL extension text.
#ifndef QUIB_VIEW_GL_EXTENSIONS_H
#define QUIB_VIEW_GL_EXTENSIONS_H

// 1 when `name` is one of the blank-separated words of `extensions` (whole
// words only); 0 for a null or empty text or name.
int gl_extension_listed(const char *extensions, const char *name);

#endif
