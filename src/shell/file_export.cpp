// Exporting: running an exporter by id on the world, with or without asking
// for the file name, and saving the world as a model file.
#include <string>

#include "quib/command.h"
#include "quib/file_choosers.h"
#include "quib/file_registry.h"
#include "quib/list.h"
#include "quib/messages.h"
#include "quib/model_file.h"
#include "quib/object.h"
#include "shell/file_commands.h"

// Runs exporters looked up by id, and saves the world as a model file. The interactive path lets
// the exporter's settings step cancel, asks for a file name, and hands over to the direct write,
// which looks the id up again and exports the whole world. That write reports on the status line
// and in the command result. Writing a given object instead returns only success or failure,
// leaving both reports to its caller.
void qb_exporter_select_file(const char *id) {
  file_exporter_t *e = qb_exporter_get_by_name(id);
  if (!e) {
    std::printf("no exporter was found with the id \"%s\".\n", id);
    return;
  }
  if (e->settings && !e->settings()) return;
  std::string title = std::string("Export ") + e->description;
  // A description and suffix pair, closed by two nulls in place of a further pair.
  const char *filters[] = {e->description, e->suffix, nullptr, nullptr};
  // Copied into a string of its own, since the chooser's buffer is overwritten by its next call.
  // An empty name means nothing is exported.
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
  if (!e->write(name, qb_get_world())) {
    display_message("writing of file %s FAILED", name);
    command_result_set("failed");
    return 0;
  }
  display_message("File %s written", name);
  command_result_set("OK");
  return 1;
}

// Any nonzero return from the writer becomes 1; an unknown id gives 0.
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

void command_save_qb(char *name) {
  display_message("Saving Quib file...");
  command_result_append_int(write_qb(name));
}
