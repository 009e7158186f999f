// Importing files: the importer chosen by suffix, falling through to the
// next one, and the loaded tree added to the world as one undo step; and
// opening a model file, whose tree replaces the scene.
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/isolation/import_failure.h"
#include "fileio/textures/missing_textures.h"
#include "fileio/textures/texture_table.h"
#include "model/feedback.h"
#include "model/palette.h"
#include "model/undo/undo_stack.h"
#include "quib/command.h"
#include "quib/file_choosers.h"
#include "quib/file_registry.h"
#include "quib/hierarchy.h"
#include "quib/messages.h"
#include "quib/model_file.h"
#include "quib/object.h"
#include "quib/palette.h"
#include "quib/pref_values.h"
#include "quib/selection.h"
#include "quib/texture.h"
#include "quib/view.h"
#include "quib/undo_steps.h"
#include "shell/files/file_commands.h"
#include "shell/message_boxes.h"
#include "view/view_commands.h"
#include "shell/object_commands.h"

// One message naming the file and the reason, unless an importer showed
// one of its own or the user cancelled.
static void report_failed_import(const char *name, const char *suffix, bool already_told) {
  ImportFailure failure = take_import_failure();
  if (failure.cancelled) {
    display_message("loading of %s was cancelled", name);
    return;
  }
  display_message("could not import %s", name);
  if (already_told) return;
  std::string reason = failure.reason;
  struct stat st;
  if (stat(name, &st) != 0) reason = "the file does not exist";
  else if (S_ISDIR(st.st_mode)) reason = "it is a folder";
  else if (st.st_size == 0) reason = "the file is empty";
  else if (reason.empty()) reason = std::string("no importer for ") + suffix + " files could read it";
  message_dialog("Could not import the file '%s':\n%s", name, reason.c_str());
}

QBObject *qb_import_file(const char *name) {
  const char *dot = std::strrchr(name, '.');
  const char *slash = std::strrchr(name, '/');
  if (!dot) {
    message_dialog("import file: I need a filename with a suffix (e.g. file.qb) - got '%s'", name);
    display_message("could not import %s", name);
    return nullptr;
  }
  listitem *found = (slash && slash > dot) ? nullptr : qb_get_file_importers_by_suffix(dot);
  if (!found) {
    std::string known = "Quib can import these files:\n";
    for (listitem *l = qb_get_file_importers(); l; l = l->next) {
      file_importer_t *r = (file_importer_t *)l->data;
      known += std::string(r->suffix) + " (" + r->description + ")\n";
    }
    message_dialog("Sorry, there is no geometry importer for %s files\n%s\nFurther importers come as plug-ins.",
                   slash && slash > dot ? "such" : dot, known.c_str());
    display_message("could not import %s", name);
    return nullptr;
  }
  take_import_failure();  // what an earlier import left
  start_noting_missing_textures();
  const int boxes_before = message_box_count();
  QBObject *top = nullptr;
  bool settings_cancelled = false;
  // Several rows may share one reader (the import library serves ".nff",
  // ".mdl" and ".x3d" twice): the same reader on the same file gives the
  // same answer, so it is asked once.
  std::vector<importer_load_func> tried;
  for (listitem *l = found; l && !top; l = l->next) {
    file_importer_t *r = (file_importer_t *)l->data;
    if (r->settings && !r->settings()) {
      settings_cancelled = true;
      break;
    }
    if (std::find(tried.begin(), tried.end(), r->load) != tried.end()) continue;
    tried.push_back(r->load);
    // A reader that fails may have added materials to the palette or
    // textures to the texture table before it met the fault: they go
    // again, so that a failed open or import leaves the tables as they were.
    const int palette_before = qb_get_num_palette();
    const int textures_before = qb_get_num_textures();
    top = r->load(name);
    if (!top) {
      palette_truncate(palette_before);
      texture_table_truncate(textures_before);
    }
    if (top || import_was_cancelled()) break;
    bool more = false;
    for (listitem *n = l->next; n && !more; n = n->next)
      more = std::find(tried.begin(), tried.end(), ((file_importer_t *)n->data)->load) == tried.end();
    if (more) display_message("trying next import for %s", dot);
  }
  list_free(&found);
  if (!top) take_missing_textures();  // a failed read says why, not this
  if (settings_cancelled)
    display_message("loading of %s was cancelled", name);
  else if (!top)
    report_failed_import(name, dot, message_box_count() != boxes_before);
  return top;
}

// The textures the file names that were not found or could not be read,
// on the status line once the file is in (each search also prints its
// name on the console).
static void report_missing_textures(const char *name) {
  std::vector<std::string> missing = take_missing_textures();
  if (missing.empty()) return;
  const char *slash = std::strrchr(name, '/');
  std::string names;
  const size_t shown = std::min<size_t>(missing.size(), 3);
  for (size_t i = 0; i < shown; i++) names += (i ? ", " : "") + missing[i];
  if (missing.size() > shown) names += " and " + std::to_string(missing.size() - shown) + " more";
  display_message("%s loaded; %d texture%s not found: %s", slash ? slash + 1 : name, (int)missing.size(),
                  missing.size() == 1 ? "" : "s", names.c_str());
}

// Adds a loaded tree to the world as the undo step "load file" (a loaded
// world gives its children); 0 when the step was refused and the tree freed.
static int world_add_loaded(QBObject *top) {
  // The step clears the selection itself, after recording it for its undo.
  if (top->type == OBJECT_TYPE_WORLD) {
    listitem *kids = list_clone(top->children);
    objectlist_remove_from_parent(kids);
    object_free(top);
    if (kids && !add_undoable_world_add_objectlist("load file", kids)) {
      // Refused (another step is running): the loaded objects are nobody's.
      objectlist_free(&kids);
      return 0;
    }
    // (Selecting the loaded objects measured the selection's box; a walk
    // over a big model's vertices is not made twice.)
    if (!kids) find_bounding_box();
    list_free(&kids);
  } else if (!add_undoable_world_add_object("load file", top)) {
    object_free(top);
    return 0;
  }
  // The loaded objects are the selection now.
  // Fitted without drawing: the redraw below draws every view once.
  if (prefs_fit_view_after_load) fit_selected_all_undrawn();
  model_feedback.redraw_all();
  display_status();
  return 1;
}

int qb_world_import_file(const char *name) {
  const int palette_before = qb_get_num_palette();
  const int textures_before = qb_get_num_textures();
  QBObject *top = qb_import_file(name);
  if (!top) return 0;
  if (world_add_loaded(top)) {
    report_missing_textures(name);
    return 1;
  }
  // The step was refused and the tree freed: what it brought goes too.
  take_missing_textures();
  palette_truncate(palette_before);
  texture_table_truncate(textures_before);
  return 0;
}

// The file is read before anything of the scene is touched: a file that
// cannot be read leaves the scene, its selection, its undo history and its
// unsaved state as they were. Only a tree that was read clears the scene
// and takes its place.
int qb_world_open_file(const char *name) {
  // While an operation runs (its progress lets the interface run), the
  // scene is its: it is neither cleared nor replaced.
  if (undo_step_running()) {
    display_message("could not open %s: another operation is running", name);
    return 0;
  }
  display_message("Loading Quib file...");
  QBObject *top = qb_import_file(name);
  if (!top) return 0;
  command_clear_all();
  if (!world_add_loaded(top)) {
    take_missing_textures();
    return 0;
  }
  report_missing_textures(name);
  return 1;
}

const char *qb_file_select_import_name(const char *title) {
  std::string all;
  for (listitem *l = qb_get_file_importers(); l; l = l->next)
    all += std::string(((file_importer_t *)l->data)->suffix) + " ";
  std::vector<const char *> filters = {"Geometry files", all.c_str()};
  for (listitem *l = qb_get_file_importers(); l; l = l->next) {
    file_importer_t *r = (file_importer_t *)l->data;
    filters.push_back(r->description);
    filters.push_back(r->suffix);
  }
  filters.push_back("All files");
  filters.push_back("*");
  filters.push_back(nullptr);
  filters.push_back(nullptr);
  return qb_get_import_filename(title, filters.data());
}

void qb_file_select_import(const char *title) {
  std::string name = qb_file_select_import_name(title);
  if (!name.empty()) qb_world_import_file(name.c_str());
}

void command_load_file(char *name) { command_result_append_int(qb_world_import_file(name)); }

void command_load_file_select(char *title) { qb_file_select_import(title); }

void command_open_qb(char *name) { command_result_append_int(qb_world_open_file(name)); }

void register_file_commands(void) {
  qb_add_command_full("open_qb", QB_COMMAND_FUNC(command_open_qb), 1, "s", "<filename>",
                      "replace the scene by a model file; a file that cannot be read leaves the scene as it was");
}

void command_load_qb(char *name) {
  clear_selection();
  display_message("Loading Quib file...");
  command_result_append_int(qb_world_import_file(name));
}
