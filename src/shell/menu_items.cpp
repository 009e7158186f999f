// Menu entries that plug-ins and the file registries add: each is one call of
// an interface procedure with the texts as literal words.
#include "quib/menu.h"

#include "quib/messages.h"
#include "quib/tcl.h"

// Adds menu entries by handing the words of one Tcl command to tcl_call, with a null pointer
// closing the argument list, and returns what tcl_call returns. The general function talks to a
// menu widget by its path; the others call an interface procedure for one particular menu. The
// import variant adds no entry and shows a message instead.
const char *qb_add_menu_item(const char *menu, const char *label, const char *command) {
  return tcl_call(menu, "add", "command", "-label", label, "-command", command, nullptr);
}

// The command is a Tcl script in its own right, so words inside it need their own quoting. The
// exporter registration builds it with Tcl's list command for that reason.
const char *qb_add_export_menu_item(const char *label, const char *command) {
  return tcl_call("add_export_menu_item", label, command, nullptr);
}

const char *qb_add_object_menu_item(const char *label, const char *command, const char *help) {
  return tcl_call("add_object_menu_item", label, command, help, nullptr);
}

const char *qb_add_surface_menu_item(const char *label, const char *command, const char *help) {
  return tcl_call("add_surface_menu_item", label, command, help, nullptr);
}

const char *qb_add_tools_menu_item(const char *label, const char *command, const char *help) {
  return tcl_call("add_tools_menu_item", label, command, help, nullptr);
}

const char *qb_add_vertex_menu_item(const char *label, const char *command, const char *help) {
  return tcl_call("add_vertex_menu_item", label, command, help, nullptr);
}

const char *qb_add_uvtools_menu_item(const char *label, const char *command, const char *help) {
  return tcl_call("add_uvtools_menu_item", label, command, help, nullptr);
}

// Nothing is added to a menu, yet the result is 1, so a plug-in that checks it carries on after
// the user has closed the message.
int qb_add_import_menu_item(const char *label, const char *command) {
  message_dialog(
      "%s",
      "qb_add_import_menu_item has been called from a plugin\n\nthis function is no longer used "
      "and you should get a newer version of the plugin.\nif you are the author of the plugin "
      "then please use qb_register_file_importer(); e.g.:\n    "
      "qb_register_file_importer(\".pf\", \"Point field files\", do_point_load, \"plugin, "
      "version 1.1 by <name>\");\n\n");
  return 1;
}
