// Texture names given as file URLs, as COLLADA files write them: "file:",
// "file://" or "file:///" before a path that may be relative to the model,
// written with backslashes, or hold percent escapes.
#ifndef QUIB_FILEIO_TEXTURE_URL_H
#define QUIB_FILEIO_TEXTURE_URL_H

#include <string>

// The path a texture name stands for: a "file:" scheme taken off (with
// "//" before a relative path, as in "file://..\maps\a.jpg"; "file:///"
// keeps one slash), percent escapes decoded (an escape of the NUL byte is
// kept as written) and backslashes turned to slashes. Other names only get
// their backslashes turned.
std::string texture_url_path(const std::string &name);

// The full name of the existing file for a texture a COLLADA model names:
// the texture search's answer for the name as written; else the URL's path
// as it stands (relative to the model's folder, ".." included); else the
// search's answer for that path. Null when none is found; the text lasts
// until the next call.
const char *search_texture_url(const char *model_file, const char *texture_name);

// The texture search's answer with backslashes turned to slashes in both
// names, as a texture is loaded. Null when none is found.
const char *search_texture_unbackslashed(const char *model_file, const char *texture_name);

#endif
