/* Menu entries that plug-ins (and the file registries) add to the
 * interface's menus. Each function calls one procedure of the interface
 * scripts with its texts as literal words (quotes, brackets and dollars
 * reach the menu unchanged) and returns the Tcl result text, valid until the
 * next Tcl call. The command of an entry is a Tcl script, usually
 * "quib <command name>"; the help text is shown on the status line while the
 * entry is highlighted. */
#ifndef QUIB_MENU_H
#define QUIB_MENU_H

/* Adds a command entry to the Tk menu widget `menu` (a path such as
 * ".mbar.tools.menu"). */
const char *qb_add_menu_item(const char *menu, const char *label, const char *command);
/* Adds an entry to the File menu's Export submenu. */
const char *qb_add_export_menu_item(const char *label, const char *command);
/* Add an entry to the Object, Surface, Tools or Vertex menu. */
const char *qb_add_object_menu_item(const char *label, const char *command, const char *help);
const char *qb_add_surface_menu_item(const char *label, const char *command, const char *help);
const char *qb_add_tools_menu_item(const char *label, const char *command, const char *help);
const char *qb_add_vertex_menu_item(const char *label, const char *command, const char *help);
/* Adds an entry to the tools of the texture-coordinate editor. */
const char *qb_add_uvtools_menu_item(const char *label, const char *command, const char *help);
/* Obsolete: importers are registered with qb_register_file_importer. Shows a
 * message box saying so, whatever it is given, and returns 1. */
int qb_add_import_menu_item(const char *label, const char *command);

#endif
