/* File choosers: the interface scripts ask the user for a file name. Filter
 * lists are arrays of (description, pattern) pairs ended by a null entry.
 * Each chooser returns its own copy of the answer (empty when the user
 * cancelled), valid until that chooser is used again. */
#ifndef QUIB_FILE_CHOOSERS_H
#define QUIB_FILE_CHOOSERS_H

/* Asks for an image file to open as a texture (script get_opentexturename). */
const char *qb_get_open_texturefilename(const char *title, const char **filters);

/* Asks for a file to write (script get_exportfilename), the save box
 * starting on the first filter; with a suffix, that suffix is the default. */
const char *qb_get_export_filename(const char *title, const char **filters);
const char *qb_get_export_filename_with_suffix(const char *title, const char **filters,
                                               const char *suffix);
/* The same as qb_get_export_filename. */
const char *qb_get_save_filename(const char *title, const char **filters);
/* Asks for a folder (script get_exportfolder). */
const char *qb_get_export_folder(const char *title);
/* Asks for a geometry file to import (script get_importfilename). */
const char *qb_get_import_filename(const char *title, const char **filters);
/* Asks for a model file to open (script get_loadfilename). */
const char *qb_get_load_filename(const char *title, const char **filters);

#endif
