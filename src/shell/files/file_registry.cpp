// The importer and exporter registries: registration, lookup by suffix and
// id, the info texts and the commands that list exporters.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <sstream>
#include <string>

#include "fileio/assimp/assimp_import.h"
#include "fileio/exports/kml_export.h"
#include "fileio/studio3ds/lib3ds_io.h"
#include "fileio/exports/opengl_export.h"
#include "fileio/levels/rwx.h"
#include "fileio/exports/stl_export.h"
#include "fileio/tri/tri.h"
#include "quib/command.h"
#include "quib/exchange_files.h"
#include "quib/file_registry.h"
#include "quib/list.h"
#include "quib/menu.h"
#include "quib/model_file.h"
#include "quib/tcl.h"
#include "quib/vrml.h"
#include "shell/files/file_commands.h"

namespace {

// Keeps importers and exporters in two linked lists and answers lookups by suffix or id from them.
// Each list has a tail pointer, so registration appends without walking the list, and the order of
// registration is the order of every search: where several records share a suffix, the first one
// registered is found. Records are registered first; settings functions and replacement functions
// are then attached to a record looked up by suffix.
listitem *importers = nullptr, *importers_tail = nullptr;
listitem *exporters = nullptr, *exporters_tail = nullptr;

// A null text is replaced by the fallback. The result is separate memory: info_text returns it for
// a local string and the callers release it with myfree.
char *copy_text(const char *text, const char *fallback) { return string_copy(text ? text : fallback); }

// Whether one of the blank-separated suffixes of the field equals the
// suffix, ignoring case.
bool field_lists_suffix(const char *field, const char *suffix) {
  // Splitting at blanks makes the comparison work on whole words. The field ".vec .r2v" gives
  // ".vec" and ".r2v", so ".R2V" is found but ".r2" is not. A null or empty field gives no words
  // and therefore no match.
  std::istringstream words(field ? field : "");
  std::string w;
  while (words >> w)
    if (!strcasecmp(w.c_str(), suffix)) return true;
  return false;
}

// Tries the part at each position of the text. In ".vec .r2v" the part ".r2v" matches at offset 5.
// Near the end strncasecmp stops at the terminating zero, so the comparison does not read past the
// text.
bool contains_ignoring_case(const char *text, const char *part) {
  size_t n = std::strlen(part);
  for (const char *p = text; *p; p++)
    if (!strncasecmp(p, part, n)) return true;
  // With an empty text the loop body does not run, so the one match left is an empty part in an
  // empty text.
  return n == 0;
}

// Compares the whole suffix field and returns the first match. Of the two .stl exporters
// registered below, this reaches STLASC and not STLBIN, which has to be looked up by id.
file_exporter_t *exporter_by_suffix(const char *suffix) {
  for (listitem *l = exporters; l; l = l->next) {
    file_exporter_t *e = (file_exporter_t *)l->data;
    if (!strcasecmp(e->suffix, suffix)) return e;
  }
  return nullptr;
}

}  // namespace

// Returns 1 once the record is in the list and 0 if memory for the record or a text is short.
// Duplicates are not looked for: a second record with the same suffix is added behind the first,
// and the single lookup goes on finding the first.
int qb_register_file_importer(const char *id, const char *suffix, const char *description,
                              importer_load_func load, const char *info) {
  file_importer_t *r = (file_importer_t *)myalloc(sizeof(file_importer_t));
  if (!r) return 0;
  r->id = copy_text(id, "");
  r->suffix = copy_text(suffix, "");
  r->description = copy_text(description, "-");
  r->info = copy_text(info, "-");
  r->load = load;
  // Stays null until qb_importer_set_settings_function finds the record by its suffix, so that
  // call has to come after the registration.
  r->settings = nullptr;
  // The record joins the list only with all four texts present. The lookups depend on this, as
  // they pass id and suffix to the string functions without a null test.
  if (!r->id || !r->suffix || !r->description || !r->info) return 0;
  importers_tail = list_add_item_fast(&importers, importers_tail, r);
  return 1;
}

// Works like the importer registration, then also offers the exporter in the export menu. The menu
// command carries the id, not the suffix, because several exporters share one suffix.
int qb_register_file_exporter(const char *id, const char *suffix, const char *description,
                              exporter_write_func write, const char *info) {
  file_exporter_t *r = (file_exporter_t *)myalloc(sizeof(file_exporter_t));
  if (!r) return 0;
  r->id = copy_text(id, "");
  r->suffix = copy_text(suffix, "");
  r->description = copy_text(description, "-");
  r->info = copy_text(info, "-");
  r->write = write;
  r->settings = nullptr;
  if (!r->id || !r->suffix || !r->description || !r->info) return 0;
  debugf("adding file exporter for %s", r->id);
  exporters_tail = list_add_item_fast(&exporters, exporters_tail, r);
  // For STLASC the label reads "STL ASCII ( .stl )...".
  std::string label = std::string(r->description) + " ( " + r->suffix + " )...";
  // Tcl quotes the id as one literal word of the entry's command.
  std::string command = tcl_call("list", "quib", "exporter_select_file", r->id, nullptr);
  // If Tcl could not build the command the menu entry is left out, but the function still returns
  // 1: the record is already in the list and can be found by id or suffix.
  if (!tcl_last_call_failed() && !command.empty())
    qb_add_export_menu_item(label.c_str(), command.c_str());
  return 1;
}

// The suffix goes through the two-step lookup of qb_get_file_importer_by_suffix, so one suffix out
// of a longer field is enough to name the record.
int qb_importer_set_settings_function(const char *suffix, file_settings_func settings) {
  file_importer_t *r = qb_get_file_importer_by_suffix(suffix);
  if (!r) {
    std::printf("qb_importer_set_settings_function: unknown suffix %s\n", suffix);
    return 0;
  }
  r->settings = settings;
  return 1;
}

// Changes the load function in place. The id, texts, settings function and position in the list
// stay, so lookups find the same record as before.
int qb_replace_importer_function(const char *suffix, importer_load_func load) {
  file_importer_t *r = qb_get_file_importer_by_suffix(suffix);
  if (!r) {
    std::printf("qb_replace_importer_function: unknown suffix %s\n", suffix);
    return 0;
  }
  r->load = load;
  return 1;
}

// Unlike the importer version this prints nothing for an unknown suffix, and it needs the whole
// suffix field to match, not a part of it.
int qb_exporter_set_settings_function(const char *suffix, file_settings_func settings) {
  file_exporter_t *r = exporter_by_suffix(suffix);
  if (!r) return 0;
  r->settings = settings;
  return 1;
}

int qb_replace_exporter_function(const char *suffix, exporter_write_func write) {
  file_exporter_t *r = exporter_by_suffix(suffix);
  if (!r) return 0;
  r->write = write;
  return 1;
}

// The program's own formats. Importers and exporters of other formats are
// registered here as their readers and writers are built.
void qb_register_internal_file_importers(void) {
  qb_register_file_importer("3DS", ".3ds", "3D Studio", do_lib3ds_load, "internal, version 1.3, by Velmor");
  qb_register_file_importer("QB", ".qb", "Quib", qb_import_qb, "internal, version 1.1, by Velmor");
  qb_register_file_importer("QUAKEBSP", ".bsp", "Quake3 BSP", qb_import_quake3bsp, "internal, version 1.11, by Velmor");
  qb_register_file_importer("RWX", ".rwx", "Renderware", qb_import_rwx, "internal, version 1.0, by Velmor");
  qb_register_file_importer("TRI", ".tri", "Alias/Triangle", qb_import_aliastri, "internal, version 1.1, by Velmor");
  // One record serves two suffixes. A single lookup for ".r2v" fails the whole-field comparison
  // and is answered by the second pass of qb_get_file_importer_by_suffix.
  qb_register_file_importer("VEC", ".vec .r2v", "Vector", qb_import_vector, "internal, version 1.0, by Velmor");
  qb_register_file_importer("VRML1", ".wrl", "VRML 1.0", qb_import_vrml, "internal, version 1.23, by Velmor");
  // Called last, so a record that it appends with a suffix already used above is met after the
  // program's own one.
  register_assimp_file_handlers();
}

void qb_register_internal_file_exporters(void) {
  qb_register_file_exporter("3DS", ".3ds", "3D Studio", lib3ds_export, "internal, version 1.3, by Velmor");
  qb_register_file_exporter("DIVE", ".vr", "Dive", write_dive, "internal, V1.1, by Velmor");
  qb_register_file_exporter("DVS", ".dvs", "DVS", write_dvs, "internal, Version 1.1, by Velmor");
  // The first of four exporters here with the suffix .wrl, so a lookup by suffix gets this one.
  // VRML1, VRML2 and VRML2PROTO are told apart by id through qb_exporter_get_by_name.
  qb_register_file_exporter("INVENTOR", ".wrl", "Inventor", write_inventor, "internal, version 1.3, by Velmor");
  register_kml_export();
  qb_register_file_exporter("MASSIVE", ".massive", "Massive", write_massive, "internal, version 1.1, by Velmor");
  qb_register_file_exporter("OPENGLDL", ".cxx", "OpenGL Display List", write_opengldl,
                            "internal, version 1.0, by Velmor");
  qb_register_file_exporter("POV", ".pov", "Povray", write_POV, "internal, version 1.41, by Velmor");
  qb_register_file_exporter("QUAKEMD2", ".md2", "Quake MD2", write_md2, "Quake MD2 file exporter 1.0 by Velmor");
  qb_register_file_exporter("RENDERMAN", ".rib", "Renderman", write_renderman, "internal, version 1.1, by Velmor");
  qb_register_file_exporter("STLASC", ".stl", "STL ASCII", write_stl_ascii, "internal, version 1.0, by Velmor");
  qb_register_file_exporter("STLBIN", ".stl", "STL Binary", write_stl_binary, "internal, version 1.0, by Velmor");
  qb_register_file_exporter("TRI", ".tri", "Triangle", write_tri, "internal, version 1.0, by Velmor");
  qb_register_file_exporter("VRML1", ".wrl", "VRML 1", write_vrml1, "internal, version 1.3, by Velmor");
  qb_register_file_exporter("VRML2", ".wrl", "VRML 2", write_vrml2, "internal, version 1.22, by Velmor");
  qb_register_file_exporter("VRML2PROTO", ".wrl", "VRML 2 Proto", write_vrml2_proto,
                            "internal, version 1.22, by Velmor");
}

// Builds a new list in registration order, or null if nothing matches. The caller frees the list,
// as qb_is_filename_recognized_geometry does, but its data pointers are the registry's own records
// and must stay alive.
listitem *qb_get_file_importers_by_suffix(const char *suffix) {
  listitem *found = nullptr, *tail = nullptr;
  for (listitem *l = importers; l; l = l->next) {
    file_importer_t *r = (file_importer_t *)l->data;
    if (field_lists_suffix(r->suffix, suffix)) tail = list_add_item_fast(&found, tail, r);
  }
  return found;
}

// The first pass wants the whole suffix field, the second accepts a part of it. Two separate
// passes are needed so that an exact match late in the list still wins over an earlier record that
// merely contains the text. ".3ds" is settled in the first pass, ".r2v" in the second.
file_importer_t *qb_get_file_importer_by_suffix(const char *suffix) {
  for (listitem *l = importers; l; l = l->next) {
    file_importer_t *r = (file_importer_t *)l->data;
    if (!strcasecmp(r->suffix, suffix)) return r;
  }
  for (listitem *l = importers; l; l = l->next) {
    file_importer_t *r = (file_importer_t *)l->data;
    if (contains_ignoring_case(r->suffix, suffix)) return r;
  }
  return nullptr;
}

// The comparison minds case, unlike the suffix lookups: "STLBIN" is found, "stlbin" is not.
file_exporter_t *qb_exporter_get_by_name(const char *id) {
  for (listitem *l = exporters; l; l = l->next) {
    file_exporter_t *r = (file_exporter_t *)l->data;
    if (!std::strcmp(r->id, id)) return r;
  }
  return nullptr;
}

// This is the head of the registry's own list, not a copy as in qb_get_file_importers_by_suffix,
// so the caller must not free it.
listitem *qb_get_file_importers(void) { return importers; }
listitem *qb_get_file_exporters(void) { return exporters; }

int qb_is_filename_recognized_geometry(const char *name) {
  // The last dot counts and stays in the suffix: "scene.old.WRL" gives ".WRL", which matches
  // ".wrl". A null name is treated as empty and, like a name without a dot, is not recognized.
  const char *dot = std::strrchr(name ? name : "", '.');
  if (!dot) return 0;
  listitem *found = qb_get_file_importers_by_suffix(dot);
  int known = found != nullptr;
  list_free(&found);
  return known;
}

// The list holds untyped pointers, so the importer flag decides which record type they are cast to
// and has to fit the list passed in. The caller owns the returned text and frees it with myfree.
static char *info_text(const char *heading, listitem *records, bool importer) {
  std::string text = std::string(heading) + "\n\n";
  for (listitem *l = records; l; l = l->next) {
    const char *suffix, *description, *info;
    if (importer) {
      file_importer_t *r = (file_importer_t *)l->data;
      suffix = r->suffix, description = r->description, info = r->info;
    } else {
      file_exporter_t *r = (file_exporter_t *)l->data;
      suffix = r->suffix, description = r->description, info = r->info;
    }
    text += std::string(suffix) + "\t\t" + description + "\t\t\t" + info + "\n";
  }
  return copy_text(text.c_str(), "");
}

char *qb_get_all_importer_info(void) { return info_text("Importers:", importers, true); }
char *qb_get_all_exporter_info(void) { return info_text("Exporters:", exporters, false); }

// ---- Commands ----

void command_file_is_recognized_geometry(char *name) {
  command_result_append_string(qb_is_filename_recognized_geometry(name) ? "yes" : "no");
}

void command_get_importer_info(void) {
  char *t = qb_get_all_importer_info();
  command_result_append_string(t ? t : "");
  myfree(t);
}

void command_get_exporter_info(void) {
  char *t = qb_get_all_exporter_info();
  command_result_append_string(t ? t : "");
  myfree(t);
}

// Puts each text in double quotes with a blank after it, so that the result reads as a Tcl list.
// Ids come out as "3DS"; descriptions and suffixes have a blank after the opening quote, as in "
// .3ds", and a script receives that blank as part of the element.
static void list_exporter_field(int field) {
  for (listitem *l = exporters; l; l = l->next) {
    file_exporter_t *r = (file_exporter_t *)l->data;
    const char *text = field == 0 ? r->id : field == 1 ? r->description : r->suffix;
    command_result_append_string(field == 0 ? "\"" : "\" ");
    command_result_append_string(text);
    command_result_append_string("\" ");
  }
}

void command_exporters_get_names(void) { list_exporter_field(0); }
void command_exporters_get_descs(void) { list_exporter_field(1); }
void command_exporters_get_suffixes(void) { list_exporter_field(2); }
