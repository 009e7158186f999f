/* Importers and exporters: the registries of file formats the program reads
 * and writes (built-in ones first, then those plug-ins register), choosing an
 * importer by file suffix, importing into the world as one undo step, and
 * running exporters by id.
 *
 * The registries own their records and copies of every text; records live
 * until the program ends. Lists and texts returned by the lookup functions
 * are new: the caller frees them (list_free, myfree). */
#ifndef QUIB_FILE_REGISTRY_H
#define QUIB_FILE_REGISTRY_H

#include "quib/list.h"

class QBObject;

/* Reads a file: a new top object (a world whose children are taken over, or
 * one object), or null to let the next importer for the suffix try. */
typedef QBObject *(*importer_load_func)(const char *file_name);
/* Writes the tree under the top object; nonzero on success. */
typedef int (*exporter_write_func)(const char *file_name, QBObject *top);
/* Runs before an import or export (settings dialog); 0 cancels it. */
typedef int (*file_settings_func)(void);

struct file_importer_t {
  char *id;          /* short upper-case identifier, e.g. "QB" */
  char *suffix;      /* ".qb"; may list several separated by blanks */
  char *description; /* "-" when none was given */
  char *info;        /* version and origin; "-" when none was given */
  importer_load_func load;
  file_settings_func settings; /* or null */
};

struct file_exporter_t {
  char *id;          /* used by commands and menu entries */
  char *suffix;      /* one suffix with its dot */
  char *description;
  char *info;
  exporter_write_func write;
  file_settings_func settings;
};

/* Tells the registry that the user cancelled the import in progress (an
 * importer's own dialog): no further importer is tried and no failure
 * message is shown. */
void note_import_cancelled(void);

/* ---- Registration ---- */

/* Appends an importer (texts copied; null description or info become "-");
 * 1, or 0 when memory runs out. */
int qb_register_file_importer(const char *id, const char *suffix, const char *description,
                              importer_load_func load, const char *info);
/* Appends an exporter and adds its entry to the Export menu
 * ("<description> ( <suffix> )..." running exporter_select_file <id>). */
int qb_register_file_exporter(const char *id, const char *suffix, const char *description,
                              exporter_write_func write, const char *info);
/* Set the settings function, or replace the load function, of the importer
 * qb_get_file_importer_by_suffix finds; 1, or 0 with a console line. */
int qb_importer_set_settings_function(const char *suffix, file_settings_func settings);
int qb_replace_importer_function(const char *suffix, importer_load_func load);
/* The same for the first exporter whose suffix equals the given one
 * (ignoring case); 1, or 0 when none matches. */
int qb_exporter_set_settings_function(const char *suffix, file_settings_func settings);
int qb_replace_exporter_function(const char *suffix, exporter_write_func write);
/* Registers the program's own importers and exporters (start-up, once). */
void qb_register_internal_file_importers(void);
void qb_register_internal_file_exporters(void);

/* ---- Lookup ---- */

/* New list of every importer, in registration order, one of whose suffixes
 * equals the suffix ignoring case; null when none. */
listitem *qb_get_file_importers_by_suffix(const char *suffix);
/* The first importer whose whole suffix field equals the suffix (ignoring
 * case), else the first whose field contains it; null when none. */
file_importer_t *qb_get_file_importer_by_suffix(const char *suffix);
/* The exporter with exactly that id, or null. */
file_exporter_t *qb_exporter_get_by_name(const char *id);
/* The registries themselves, in registration order (do not change them). */
listitem *qb_get_file_importers(void);
listitem *qb_get_file_exporters(void);
/* 1 when the name's suffix (from its last '.') has an importer, else 0. */
int qb_is_filename_recognized_geometry(const char *name);
/* New texts: "Importers:" / "Exporters:", an empty line, then per record
 * its suffix, two tabs, description, three tabs, info and a newline. */
char *qb_get_all_importer_info(void);
char *qb_get_all_exporter_info(void);

/* ---- Import ---- */

/* Loads a file with the importers for its suffix, in order; the new top
 * object or null (reported). The world is not changed. */
QBObject *qb_import_file(const char *name);
/* Imports and adds the result to the world as the undo step "load file";
 * 1, or 0 when nothing was loaded (the world is then unchanged). */
int qb_world_import_file(const char *name);
/* Asks for a geometry file offering every importer's suffixes; the
 * chooser's answer (empty when cancelled), the chooser's text. */
const char *qb_file_select_import_name(const char *title);
/* Asks and, when answered, imports the file into the world. */
void qb_file_select_import(const char *title);

/* ---- Export ---- */

/* Asks for a file name for the exporter and writes the world with it. */
void qb_exporter_select_file(const char *id);
/* Writes the world with the exporter; 1 on success (status "File %s
 * written", result "OK"), else 0 (result "failed" or "no exporter with that
 * id"). */
int qb_exporter_write_file(const char *id, const char *name);
/* The same for a given top object, without status messages. */
int qb_exporter_write_object_to_file(const char *name, const char *id, QBObject *top);

#endif
