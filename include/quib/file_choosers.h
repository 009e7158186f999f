/* File choosers: the interface scripts ask the user for a file name. Filter
 * lists are arrays of (description, pattern) pairs ended by a null entry.
 * Each chooser returns its own copy of the answer (empty when the user
 * cancelled), valid until that chooser is used again. */
#ifndef QUIB_FILE_CHOOSERS_H
#define QUIB_FILE_CHOOSERS_H

/* Asks for an image file to open as a texture (script get_opentexturename). */
const char *qb_get_open_texturefilename(const char *title, const char **filters);

#endif
