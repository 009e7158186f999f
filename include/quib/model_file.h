/* The program's own model files (".qb"): the reader of the current format
 * (versions 11 and 12) and of the old format (versions 0 to 10), and the
 * writers.
 *
 * Readers return a new object tree that is not in the scene; the caller owns
 * it. A reader either returns the whole tree or, for a file it cannot read
 * (missing, not a model file, malformed, truncated), shows one message naming
 * the file, the line and the fault and returns null; the palette and the
 * texture table are then as they were. Numbers are read and written in the
 * "C" notation whatever the locale.
 *
 * Writers write beside the target and rename the finished file over it, so a
 * failed write leaves an earlier file of that name as it was; they report
 * their failures in a message box themselves. One read or write runs at a
 * time (main thread). */
#ifndef QUIB_MODEL_FILE_H
#define QUIB_MODEL_FILE_H

#include <stdio.h>

#include "quib/list.h"

class QBObject;

/* Highest version of the format this program reads and writes. */
enum { QB_FILE_VERSION_MAX = 12 };

/* Reads a model file of any version (files below version 11 go to
 * readfile_qb_old2). New top object (usually a world), or null after the
 * message. A file that was read becomes the current model file. */
QBObject *readfile_qb2(const char *file_name);
/* The importer function of "QB": readfile_qb2. */
QBObject *qb_import_qb(const char *file_name);
/* Reads a file of the old format (versions 0 to 10); as readfile_qb2. */
QBObject *readfile_qb_old2(const char *file_name);

/* Remembers the file as the current model file (texture names are written
 * relative to its folder) and writes the whole world with write_qb_object.
 * 1 when written, 0 after the failure was shown. */
int write_qb(const char *file_name);
/* Writes the tree under the object as a model file: version 12 when the
 * preference export_quib_version_c is on, else 11. 1 on success, 0 on
 * failure (shown in a message box; an earlier file of that name stays). */
int write_qb_object(const char *file_name, QBObject *top);
/* Writes the world in the version-10 layout (no material table: each
 * surface is written with its colours). 1, or 0 when it cannot be written. */
int write_qb_old(const char *file_name);
/* Creates an empty file; 1, or 0 when it cannot be created. */
int write_SKELETON(const char *file_name);

/* The text between double quotes with each backslash and double quote
 * escaped, as model files store names. Returns 1. */
int output_string(FILE *file, const char *text);
/* Adds the material index of every surface of the object and its
 * descendants to the list (integers as items, each once), sorted ascending. */
void qb_collect_materials(QBObject *object, listitem **list);
/* The packed colour with its lowest and third-lowest bytes exchanged and the
 * highest byte cleared. */
long reverse_rgb(long colour);

/* The model file read or written last: full name, folder and bare name
 * (empty before the first). The texts stay the module's. */
const char *qb_model_file_name(void);
const char *qb_model_file_folder(void);
const char *qb_model_file_bare_name(void);

#endif
