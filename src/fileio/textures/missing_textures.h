// Textures a model file names that could not be found or read while it was
// imported: the import tells the user of them once it is done (the console
// line each search prints is easy to miss).
#ifndef QUIB_FILEIO_MISSING_TEXTURES_H
#define QUIB_FILEIO_MISSING_TEXTURES_H

#include <string>
#include <vector>

// From now until the next take, missing textures are noted (an import
// starts it); outside an import nothing is noted.
void start_noting_missing_textures(void);
// Notes a texture name that was not found or could not be read (each name
// once, at most a few hundred).
void note_missing_texture(const char *name);
// A later search found it after all (under another spelling).
void forget_missing_texture(const char *name);
// The names noted since the start, in the order met; forgets them and
// stops noting.
std::vector<std::string> take_missing_textures(void);

#endif
