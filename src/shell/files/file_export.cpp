// Exporting: running an exporter by id on the world or on copies of the
// selection, with or without asking for the file name, and saving the world
// or the selection as a model file.
#include <string>

#include "fileio/exports/written_files.h"
#include "quib/clipboard.h"
#include "quib/command.h"
#include "quib/hierarchy.h"
#include "quib/file_choosers.h"
#include "quib/file_registry.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/model_file.h"
#include "quib/object.h"
#include "shell/files/file_commands.h"

void qb_exporter_select_file(const char *id) {
  file_exporter_t *e = qb_exporter_get_by_name(id);
  if (!e) {
    std::printf("no exporter was found with the id \"%s\".\n", id);
    return;
  }
  if (e->settings && !e->settings()) return;
  std::string title = std::string("Export ") + e->description;
  const char *filters[] = {e->description, e->suffix, nullptr, nullptr};
  std::string name = qb_get_export_filename_with_suffix(title.c_str(), filters, e->suffix);
  if (!name.empty()) qb_exporter_write_file(id, name.c_str());
}

int qb_exporter_write_file(const char *id, const char *name) {
  debugf("exporter_write_file %s %s", id, name);
  file_exporter_t *e = qb_exporter_get_by_name(id);
  if (!e) {
    std::printf("no exporter was found with the id \"%s\".\n", id);
    command_result_set("no exporter with that id");
    return 0;
  }
  take_written_message(name);  // what an earlier write noted
  if (!e->write(name, qb_get_world())) {
    take_written_message(name);
    display_message("writing of file %s FAILED", name);
    command_result_set("failed");
    return 0;
  }
  display_message("%s", take_written_message(name).c_str());
  command_result_set("OK");
  return 1;
}

int qb_exporter_write_object_to_file(const char *name, const char *id, QBObject *top) {
  debugf("exporter_write_object_to_file %s %s", name, id);
  file_exporter_t *e = qb_exporter_get_by_name(id);
  if (!e) {
    std::printf("no exporter was found with the id \"%s\".\n", id);
    return 0;
  }
  return e->write(name, top) ? 1 : 0;
}

void command_exporter_select_file(char *id) { qb_exporter_select_file(id); }
void command_exporter_write_file(char *id, char *name) { qb_exporter_write_file(id, name); }

// The writer said why in its message box; the status line must not go on
// saying that the save runs.
static int report_save(const char *name, int ok) {
  if (!ok) display_message("could not save %s", name);
  return ok;
}

void command_save_qb(char *name) {
  display_message("Saving Quib file...");
  command_result_append_int(report_save(name, write_qb(name)));
}

// Writes a new world holding copies of the selection with the writer, then
// deletes the world with the copies. 1 when the writer succeeded.
template <typename Write>
static int write_selection_copies(Write write) {
  QBWorld *top = qb_new_world();
  if (!top) return 0;
  listitem *copies = clone_selected(0);
  object_add_children(top, copies);
  list_free(&copies);
  int ok = write(static_cast<QBObject *>(top));
  object_delete(top);
  return ok;
}

void command_save_selection_qb(char *name) {
  display_message("Saving Quib file...");
  command_result_append_int(
      report_save(name, write_selection_copies([name](QBObject *top) { return write_qb_object(name, top); })));
}

void command_export_selection(char *id, char *name) {
  display_message("Exporting file...");
  take_written_message(name);  // what an earlier write noted
  int ok = write_selection_copies(
      [id, name](QBObject *top) { return qb_exporter_write_object_to_file(name, id, top); });
  std::string written = take_written_message(name);
  if (ok) {
    display_message("%s", written.c_str());
    command_result_set("OK");
  } else {
    display_message("writing of file %s FAILED", name);
    command_result_set("failed");
  }
}
