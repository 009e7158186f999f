// Textures a model file names that could not be found or read while it was
// imported: the import tells the user of them once it is done (the console
// line each search prints is easy to miss).
#ifndef QUIB_FILEIO_MISSING_TEXTURES_H
#define QUIB_FILEIO_MISSING_TEXTURES_H

#include <string>
#include <vector>

// Notes a texture name that was not found or could not be read (each name
// once).
void note_missing_texture(const char *name);
// A later search found it after all (under another spelling).
void forget_missing_texture(const char *name);
// The names noted since the last call, in the order met; forgets them.
std::vector<std::string> take_missing_textures(void);

#endif
